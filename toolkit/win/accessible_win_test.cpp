// The window's accessible object at the toolkit's level: oleacc is loaded only when the first
// WM_GETOBJECT arrives (this exe does not link it), only OBJID_CLIENT is answered, the children
// follow the layout's state, and the object is disconnected when its window goes.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>

#include "toolkit/win/toolkit_test_util.h"
#include "testing/testsupport/accessible_query_win.h"

namespace {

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
  if (!fromLresult || FAILED(fromLresult(lres, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&acc)))) return nullptr;
  return acc;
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
  EXPECT_EQ(DefaultActionOf(acc, 5), L"Press");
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
  EXPECT_FALSE(StateOf(acc, close) & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) << std::hex << StateOf(acc, close);
  EXPECT_TRUE(StateOf(acc, close) & STATE_SYSTEM_FOCUSABLE);
  EXPECT_FALSE(StateOf(acc, CHILDID_SELF) & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(DefaultActionOf(acc, minimise), L"Press");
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

}  // namespace
