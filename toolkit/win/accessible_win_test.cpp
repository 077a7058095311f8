// The window's accessible object at the toolkit's level: oleacc is loaded only when the first
// WM_GETOBJECT arrives (this exe does not link it), only OBJID_CLIENT is answered, the children
// follow the layout's state, and the object is disconnected when its window goes.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/win/toolkit_test_util.h"
#include "testing/testsupport/accessible_query_win.h"
#include "testing/testsupport/window_query_win.h"

namespace {

using qv::test::Narrow;
using qv::test::TestWnd;
using qv::test::WindowHolder;
constexpr auto NameOf = qv::test::AccessibleNameOf;
constexpr auto StateOf = qv::test::AccessibleStateOf;
constexpr auto Child = qv::test::AccessibleChild;
constexpr auto DefaultActionOf = qv::test::AccessibleDefaultActionOf;

// The client object through the window's own answer to WM_GETOBJECT, unmarshalled with the
// oleacc that the window loaded.
IAccessible* ClientObjectOf(HWND hwnd) {
  LRESULT lres = SendMessageW(hwnd, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
  HMODULE oleacc = GetModuleHandleW(L"oleacc.dll");
  if (lres <= 0 || !oleacc) return nullptr;
  using ObjectFromLresultFn = HRESULT(WINAPI*)(LRESULT, REFIID, WPARAM, void**);
  auto fromLresult =
      reinterpret_cast<ObjectFromLresultFn>(reinterpret_cast<void*>(GetProcAddress(oleacc, "ObjectFromLresult")));
  IAccessible* acc = nullptr;
  if (!fromLresult || FAILED(fromLresult(lres, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&acc))))
    return nullptr;
  return acc;
}

// The WinEvents of this process's windows on their client objects, recorded by an out-of-context
// hook (delivered while this thread takes its messages).
struct WinEvent {
  DWORD event;
  LONG child;
};
HWND g_watched = nullptr;
std::vector<WinEvent> g_events;
void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (hwnd == g_watched && object == OBJID_CLIENT) g_events.push_back(WinEvent{event, child});
}
// The child ids of the recorded events of that kind, in order, as text ("(none)": none).
std::string EventChildren(DWORD event) {
  std::string s;
  for (const WinEvent& e : g_events)
    if (e.event == event) s += (s.empty() ? "" : ",") + std::to_string(e.child);
  return s.empty() ? "(none)" : s;
}

std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : L"(null)"; }

// A text property of a child through one of IAccessible's getters, "(none)" for S_FALSE.
template <typename Getter>
std::wstring TextOf(IAccessible* acc, Getter getter, long id) {
  BSTR b = nullptr;
  HRESULT hr = (acc->*getter)(Child(id), &b);
  std::wstring s = hr == S_OK ? Text(b) : hr == S_FALSE ? L"(none)" : L"error";
  SysFreeString(b);
  return s;
}

// The other apartment's side: a proxy of the window's object, asked once, then again after the
// window has gone.
struct ProxyCalls {
  HWND hwnd;
  HANDLE asked, gone, done;
  HRESULT first = E_FAIL, after = E_FAIL;
  long count = -1;
};
DWORD WINAPI CallThroughAProxy(void* p) {
  auto* s = static_cast<ProxyCalls*>(p);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // (This exe does not link oleacc: the first test sees it loaded only by the window.)
  using FromWindowFn = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  auto fromWindow = reinterpret_cast<FromWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"oleacc.dll"), "AccessibleObjectFromWindow")));
  IAccessible* acc = nullptr;
  if (fromWindow &&
      SUCCEEDED(fromWindow(s->hwnd, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&acc))) && acc) {
    s->first = acc->get_accChildCount(&s->count);
    SetEvent(s->asked);
    WaitForSingleObject(s->gone, 10000);
    long count = -1;
    s->after = acc->get_accChildCount(&count);
    acc->Release();
  }
  SetEvent(s->asked);
  CoUninitialize();
  SetEvent(s->done);
  return 0;
}

class AccessibleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    qv::test::EnsureArchive();
  }
  void TearDown() override { OleUninitialize(); }
};

TEST_F(AccessibleWindow, OleaccComesWithTheFirstQuestionAndOnlyTheClientIsAnswered) {
  EXPECT_EQ(GetModuleHandleW(L"oleacc.dll"), nullptr) << "loaded before any window was asked";
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(), nullptr);
  qv::test::PumpToolkit(50);
  EXPECT_EQ(GetModuleHandleW(L"oleacc.dll"), nullptr) << "a window nobody asks loads nothing";
  EXPECT_EQ(SendMessageW(h.hwnd, WM_GETOBJECT, 0, LPARAM(OBJID_WINDOW)), 0) << "the window object is the system's";
  IAccessible* acc = ClientObjectOf(h.hwnd);
  ASSERT_NE(acc, nullptr);
  EXPECT_NE(GetModuleHandleW(L"oleacc.dll"), nullptr);
  long count = 0;
  EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
  // title (text), minimise, maximise, restore (hidden by the window base), close; "body" is a
  // plain control and no child.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(NameOf(acc, 1), L"Title");
  EXPECT_EQ(NameOf(acc, 2), L"最小化");
  EXPECT_EQ(NameOf(acc, 3), L"(none)") << "no text, tooltip or program name";
  EXPECT_TRUE(StateOf(acc, 4) & STATE_SYSTEM_INVISIBLE) << std::hex << StateOf(acc, 4);
  EXPECT_FALSE(StateOf(acc, 3) & STATE_SYSTEM_INVISIBLE) << std::hex << StateOf(acc, 3);
  // The maximise button disabled by the program: unavailable, and it offers no press (one would
  // do nothing); nor does the hidden restore button.
  h.wnd->MaxBtn()->SetEnabled(false);
  EXPECT_TRUE(StateOf(acc, 3) & STATE_SYSTEM_UNAVAILABLE) << std::hex << StateOf(acc, 3);
  EXPECT_EQ(DefaultActionOf(acc, 3), L"(none)");
  EXPECT_EQ(acc->accDoDefaultAction(Child(3)), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(DefaultActionOf(acc, 4), L"(none)");
  EXPECT_EQ(acc->accDoDefaultAction(Child(4)), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(acc->accDoDefaultAction(Child(1)), DISP_E_MEMBERNOTFOUND) << "a label has no default action";
  EXPECT_EQ(DefaultActionOf(acc, 5), L"按下");
  qv::test::PumpToolkit(50);
  EXPECT_TRUE(h.wnd->clicks.empty()) << "a disabled button was pressed";
  // The close button's press is its click, after the call has returned.
  EXPECT_EQ(acc->accDoDefaultAction(Child(5)), S_OK);
  EXPECT_TRUE(h.wnd->clicks.empty()) << "pressed inside the screen reader's call";
  qv::test::PumpToolkit(50);
  ASSERT_EQ(h.wnd->clicks.size(), 1u);
  EXPECT_EQ(h.wnd->clicks[0], L"btn_sys_close");
  acc->Release();
}

// A hidden window's children are invisible, a disabled window's (its box is up) unavailable, and
// neither can be focused or pressed; the window itself is unavailable while disabled. Inside a
// modal loop of the window's own (a menu, which leaves it enabled) its buttons offer no press.
TEST_F(AccessibleWindow, AHiddenOrDisabledWindowsChildrenAreInvisibleOrUnavailableAndCannotBePressed) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(), nullptr);
  IAccessible* acc = ClientObjectOf(h.hwnd);
  ASSERT_NE(acc, nullptr);
  const long close = 5, minimise = 2;  // basic.xml's children: title, minimise, maximise, restore, close
  auto check = [&](LONG childBits, LONG selfBits) {
    for (long id : {minimise, close}) {
      SCOPED_TRACE("child " + std::to_string(id));
      const LONG state = StateOf(acc, id);
      EXPECT_EQ(state & childBits, childBits) << std::hex << state;
      EXPECT_FALSE(state & STATE_SYSTEM_FOCUSABLE) << std::hex << state;
      EXPECT_EQ(DefaultActionOf(acc, id), L"(none)");
      EXPECT_EQ(acc->accDoDefaultAction(Child(id)), DISP_E_MEMBERNOTFOUND);
      EXPECT_EQ(acc->accSelect(SELFLAG_TAKEFOCUS, Child(id)), S_FALSE) << "focus refused";
    }
    const LONG self = StateOf(acc, CHILDID_SELF);
    EXPECT_EQ(self & selfBits, selfBits) << std::hex << self;
  };
  {
    SCOPED_TRACE("hidden");
    ::ShowWindow(h.hwnd, SW_HIDE);
    check(STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);
    ::ShowWindow(h.hwnd, SW_SHOWNA);
  }
  {
    SCOPED_TRACE("disabled");
    EnableWindow(h.hwnd, FALSE);
    check(STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_UNAVAILABLE);
    EXPECT_FALSE(StateOf(acc, CHILDID_SELF) & STATE_SYSTEM_FOCUSABLE);
    EnableWindow(h.hwnd, TRUE);
  }
  {
    SCOPED_TRACE("inside a modal loop of its own");
    h.wnd->RunModalLoop([&] {
      EXPECT_EQ(DefaultActionOf(acc, close), L"(none)");
      EXPECT_EQ(acc->accDoDefaultAction(Child(close)), DISP_E_MEMBERNOTFOUND);
    });
  }
  qv::test::PumpToolkit(50);
  EXPECT_TRUE(h.wnd->clicks.empty()) << "a refused press was carried out";
  // Shown and enabled again: everything as before.
  EXPECT_FALSE(StateOf(acc, close) & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE))
      << std::hex << StateOf(acc, close);
  EXPECT_TRUE(StateOf(acc, close) & STATE_SYSTEM_FOCUSABLE);
  EXPECT_FALSE(StateOf(acc, CHILDID_SELF) & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(DefaultActionOf(acc, minimise), L"按下");
  acc->Release();
}

TEST_F(AccessibleWindow, TheObjectIsDisconnectedWhenTheWindowGoes) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(), nullptr);
  IAccessible* acc = ClientObjectOf(h.hwnd);
  ASSERT_NE(acc, nullptr);
  IAccessible* again = ClientObjectOf(h.hwnd);
  EXPECT_EQ(again, acc) << "one object per window";
  if (again) again->Release();
  DestroyWindow(h.hwnd);
  long count = -1;
  EXPECT_EQ(acc->get_accChildCount(&count), RPC_E_DISCONNECTED);
  BSTR name = nullptr;
  EXPECT_EQ(acc->get_accName(Child(1), &name), RPC_E_DISCONNECTED);
  EXPECT_EQ(acc->accDoDefaultAction(Child(5)), RPC_E_DISCONNECTED);
  EXPECT_EQ(acc->Release(), 0u) << "the window kept no reference";
}

TEST_F(AccessibleWindow, StateAndLocationEventsFollowTheButtonsAndTheLayout) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(), nullptr);
  qv::test::PumpToolkit(50);
  g_watched = h.hwnd;
  g_events.clear();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr, &RecordEvent,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // Children: 1 title, 2 minimise, 3 maximise, 4 restore (hidden), 5 close.
  CControlUI* max = h.wnd->FindControl(L"btn_sys_max");
  const POINT close = qv::test::CentreOf(h.wnd->FindControl(L"btn_sys_close"));
  struct Row {
    const char* label;
    void (*act)(HWND, CControlUI*, POINT);
    const char* states;
    const char* moves;
  } rows[] = {
      {"maximise disabled, enabled", [](HWND, CControlUI* m, POINT) { m->SetEnabled(false), m->SetEnabled(true); },
       "3,3", "(none)"},
      {"close pressed, then released away from it",
       [](HWND w, CControlUI*, POINT c) {
         SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
         SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 100));
       },
       "5,5", "(none)"},
      {"wider: nothing moves (every child sits at its left offset)",
       [](HWND w, CControlUI*, POINT) {
         SetWindowPos(w, nullptr, 0, 0, 360, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       "(none)", "(none)"},
      {"a new scale moves every child",
       [](HWND w, CControlUI*, POINT) {
         RECT rc;
         GetWindowRect(w, &rc);
         rc.right = rc.left + 540;
         rc.bottom = rc.top + 300;
         SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&rc));
       },
       "(none)", "1,2,3,4,5"},
  };
  for (const Row& r : rows) {
    g_events.clear();
    r.act(h.hwnd, max, close);
    qv::test::PumpToolkit(50);
    EXPECT_EQ(EventChildren(EVENT_OBJECT_STATECHANGE), r.states) << r.label;
    EXPECT_EQ(EventChildren(EVENT_OBJECT_LOCATIONCHANGE), r.moves) << r.label;
  }
  EXPECT_TRUE(h.wnd->clicks.empty()) << "a press released away from the button is no click";
  UnhookWinEvent(hook);
  g_watched = nullptr;
}

// A screen reader in another apartment (another thread here, another process in life) holds a
// proxy; when the window goes, its calls no longer reach the object.
TEST_F(AccessibleWindow, AProxyOfAnotherApartmentIsCutOffWithTheWindow) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(), nullptr);
  ProxyCalls shared{h.hwnd, CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr),
                    CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, &CallThroughAProxy, &shared, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The calls of the other apartment come in through this thread's messages.
  auto pumpUntil = [](HANDLE event) {
    return qv::test::PumpToolkitUntil([&] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }, 10000);
  };
  EXPECT_TRUE(pumpUntil(shared.asked));
  EXPECT_EQ(shared.first, S_OK);
  EXPECT_EQ(shared.count, 5);
  // This apartment's own pointer: the object itself.
  IAccessible* mine = ClientObjectOf(h.hwnd);
  ASSERT_NE(mine, nullptr);
  DestroyWindow(h.hwnd);
  // The stub that served the other apartment has let the object go: this pointer holds the last
  // reference.
  EXPECT_EQ(mine->Release(), 0u) << "the object is still held for the other apartment";
  SetEvent(shared.gone);
  EXPECT_TRUE(pumpUntil(shared.done));
  EXPECT_TRUE(shared.after == RPC_E_DISCONNECTED || shared.after == CO_E_OBJNOTCONNECTED)
      << std::hex << "0x" << ULONG(shared.after);
  WaitForSingleObject(thread, 5000);
  for (HANDLE e : {thread, shared.asked, shared.gone, shared.done}) CloseHandle(e);
}

TEST_F(AccessibleWindow, NameDescriptionActionAndDispatchOfTheWindowAndItsChildren) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(h.Create(), nullptr);
  IAccessible* acc = ClientObjectOf(h.hwnd);
  ASSERT_NE(acc, nullptr);
  // The window's own name is its whole caption, however long.
  const std::wstring caption(1000, L'题');
  SetWindowTextW(h.hwnd, caption.c_str());
  const std::wstring whole = TextOf(acc, &IAccessible::get_accName, CHILDID_SELF);
  EXPECT_EQ(whole.size(), caption.size());
  EXPECT_TRUE(whole == caption) << "the caption's characters";
  // A control named by its text keeps its tooltip as the description; one named by its tooltip
  // has none.
  h.wnd->FindControl(L"title")->SetToolTip(u"窗口标题");
  EXPECT_EQ(TextOf(acc, &IAccessible::get_accDescription, 1), L"窗口标题");
  EXPECT_EQ(TextOf(acc, &IAccessible::get_accDescription, 2), L"(none)");
  EXPECT_EQ(TextOf(acc, &IAccessible::get_accDefaultAction, 2), L"按下");
  // IDispatch through oleacc's type library: names and calls reach the same methods.
  UINT infos = 0;
  EXPECT_EQ(acc->GetTypeInfoCount(&infos), S_OK);
  EXPECT_EQ(infos, 1u);
  struct Row {
    const wchar_t* member;
    DISPID id;
    long child;  // -1: no argument
    VARTYPE vt;
    std::wstring text;
    long number;
  } rows[] = {
      {L"accName", DISPID_ACC_NAME, 2, VT_BSTR, L"最小化", 0},
      {L"accDefaultAction", DISPID_ACC_DEFAULTACTION, 5, VT_BSTR, L"按下", 0},
      {L"accChildCount", DISPID_ACC_CHILDCOUNT, -1, VT_I4, L"", 5},
  };
  for (const Row& r : rows) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(r.member);
    EXPECT_EQ(acc->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK) << Narrow(r.member);
    EXPECT_EQ(id, r.id) << Narrow(r.member);
    VARIANT arg = Child(r.child);
    DISPPARAMS params{&arg, nullptr, r.child < 0 ? 0u : 1u, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(
        acc->Invoke(r.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr),
        S_OK)
        << Narrow(r.member);
    EXPECT_EQ(result.vt, r.vt) << Narrow(r.member);
    if (result.vt == VT_BSTR) {
      EXPECT_EQ(Text(result.bstrVal), r.text) << Narrow(r.member);
    } else if (result.vt == VT_I4) {
      EXPECT_EQ(result.lVal, r.number) << Narrow(r.member);
    }
    VariantClear(&result);
  }
  acc->Release();
}

}  // namespace
