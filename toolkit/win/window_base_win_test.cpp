// The window base under Wine: creation, the dispatch rule, the toolkit defaults, the Alt+F4
// filter, the lifetime of window objects, and the layout-failure message box in a child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "toolkit/base/boundary_guard_win.h"
#include "toolkit/win/toolkit_test_util.h"

using qv::test::CentreOf;
using qv::test::kPrivateMessage;
using qv::test::PostAltF4;
using qv::test::PostClick;
using qv::test::PumpToolkit;
using qv::test::PumpToolkitUntil;
using qv::test::TestWnd;
using qv::test::WindowHolder;
using qv::win::CSkinSource;

namespace {

// The separator goes in only once the result holds text, so {"a", "b"} gives "a, b" and an empty
// vector gives "". The tests use it for failure messages when an event sequence differs.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : ", ") + e;
  return s;
}

// ---------------------------------------------------------------- creation

TEST(ToolkitCreate, BuildsTheLayoutAndSizesTheWindow) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(nullptr, h.Create());
  RECT rc;
  GetClientRect(h.hwnd, &rc);
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
  // Comparing them with the window rectangle's extents below shows that no border or caption takes
  // up room.
  EXPECT_EQ(300, rc.right);
  EXPECT_EQ(200, rc.bottom);
  GetWindowRect(h.hwnd, &rc);
  EXPECT_EQ(300, rc.right - rc.left) << "the whole window is client area";
  EXPECT_EQ(200, rc.bottom - rc.top);
  EXPECT_NE(nullptr, h.wnd->FindControl(L"title"));
  EXPECT_EQ(nullptr, h.wnd->FindControl(L"Title")) << "names are case-sensitive";
  EXPECT_EQ(h.hwnd, h.wnd->GetHWND());
  EXPECT_EQ(h.hwnd, h.wnd->GetPaintManager().GetPaintWindow());
  // The class is read back from the system rather than from the toolkit, so this checks what was
  // really registered. CS_DBLCLKS alone means that a resize does not redraw the whole window by
  // class style, and a null brush means that the system paints no background.
  WNDCLASSW wc = {};
  ASSERT_TRUE(GetClassInfoW(g_hInstance, L"QvToolkitTestWnd", &wc));
  EXPECT_EQ(UINT(CS_DBLCLKS), wc.style);
  EXPECT_EQ(nullptr, wc.hbrBackground);
  EXPECT_EQ(nullptr, wc.hIcon);
}

TEST(ToolkitCreate, CreateProcessingRunsInOrder) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  // These values exist only at the moment the hook runs, so the hook copies them here and the
  // checks follow after Create. Changes made later in creation or by the first paint therefore
  // can't hide a wrong order.
  struct Seen {
    LONG style = 0;
    RECT client{};
    bool layout = false, restoreHidden = false, maxVisible = false, probeDelivered = false;
    std::wstring resourcePath;
    size_t windowinitBefore = 0;
  } seen;
  w->onLayoutReady = [&] {
    HWND hwnd = w->GetHWND();
    seen.style = GetWindowLongW(hwnd, GWL_STYLE);
    GetClientRect(hwnd, &seen.client);
    seen.layout = w->FindControl(L"body") != nullptr;
    // The null check comes first because a button reference may still be empty if the layout has
    // not been built. A missing button then gives false and fails the check below instead of
    // crashing inside the hook.
    seen.restoreHidden = w->RestoreBtn() && !w->RestoreBtn()->IsVisible();
    seen.maxVisible = w->MaxBtn() && w->MaxBtn()->IsVisible();
    // The notification list is read straight after the call, so the probe counts as delivered only
    // if SendNotify reaches the window synchronously.
    w->GetPaintManager().SendNotify(nullptr, L"probe");
    seen.probeDelivered = !w->notifications.empty() && w->notifications.back() == L"probe";
    seen.resourcePath = CSkinSource::GetResourcePath();
    // A paint forced inside the hook does not send "windowinit" before the hook returns.
    ::ShowWindow(hwnd, SW_SHOWNA);
    // UpdateWindow sends WM_PAINT directly to the window procedure, without the message queue, so
    // the paint happens while the hook is still running.
    UpdateWindow(hwnd);
    seen.windowinitBefore = w->events.size();
  };
  ASSERT_NE(nullptr, h.Create());
  EXPECT_FALSE(seen.style & WS_CAPTION) << std::hex << seen.style;
  EXPECT_TRUE(seen.style & WS_CLIPSIBLINGS);
  EXPECT_TRUE(seen.style & WS_CLIPCHILDREN);
  EXPECT_EQ(300, seen.client.right) << "the layout's size is applied before the hook";
  EXPECT_EQ(200, seen.client.bottom);
  EXPECT_TRUE(seen.layout);
  EXPECT_TRUE(seen.restoreHidden);
  EXPECT_TRUE(seen.maxVisible);
  EXPECT_TRUE(seen.probeDelivered) << "the window is a notification receiver before OnLayoutReady";
  EXPECT_EQ(CSkinSource::GetInstancePath(), seen.resourcePath);
  EXPECT_FALSE(w->SawCustom(WM_CREATE)) << "WM_CREATE ends in its handler";
  // "windowinit" comes with a paint after the hook, so the queue has to be pumped before the
  // sender and the event list can be checked.
  ASSERT_TRUE(PumpToolkitUntil([&] { return w->windowinitSender != nullptr; }, 3000));
  EXPECT_EQ(w->GetPaintManager().GetRoot(), w->windowinitSender) << "sent by the root control";
  // The whole list is compared, so an extra event or a second "windowinit" up to this point fails
  // as well as a wrong order.
  std::vector<std::string> expected{"custom:WM_NCCREATE", "OnLayoutReady", "windowinit"};
  EXPECT_EQ(expected, w->events) << Joined(w->events);
  // Once per layout.
  InvalidateRect(h.hwnd, nullptr, FALSE);
  // This forces a second full paint, and the pump after it lets any late notification arrive
  // before the count. Each match adds 1, so a "windowinit" repeated by the repaint would give 2.
  UpdateWindow(h.hwnd);
  PumpToolkit(100);
  int inits = 0;
  for (const auto& n : w->notifications) inits += n == L"windowinit";
  EXPECT_EQ(1, inits);
}

TEST(ToolkitCreate, ResourceFolderFollowsSkinFolderName) {
  auto* w = new TestWnd(L"basic.xml");
  // The folder has to be set before Create, because the resource path is settled during creation,
  // as the hook in the test above shows.
  w->skinFolder = L"skin";
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  EXPECT_EQ(CSkinSource::GetInstancePath() + L"skin\\", CSkinSource::GetResourcePath());
  // The first window is still alive here. The resource path is read through a static call, not
  // through a window, so the second creation replaces the path that the first one set.
  auto* w2 = new TestWnd(L"basic.xml");
  w2->skinFolder = L"other\\";
  WindowHolder h2(w2);
  ASSERT_NE(nullptr, h2.Create());
  EXPECT_EQ(CSkinSource::GetInstancePath() + L"other\\", CSkinSource::GetResourcePath())
      << "the window created last decides; no second backslash";
}

// A creation that the system refuses before the native window exists (here a class of the same
// name, planted in the process, whose procedure answers WM_NCCREATE with FALSE) ends in one
// OnWindowFinished with a null handle: the object's last call, so windows that delete themselves
// there are not left behind.
LRESULT CALLBACK RefusingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE) return FALSE;
  return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

class PlantedClassWnd final : public TestWnd {
 public:
  PlantedClassWnd() : TestWnd(L"basic.xml") {}
  LPCWSTR WindowClassName() const override { return L"QvPlantedClassWnd"; }
  void OnWindowFinished(HWND hWnd) override {
    // The handle is stored before the base class runs. The list keeps both the number of calls and
    // their arguments, so the test can tell one call with null from a repeated call or one with a
    // real handle.
    finishedHandles.push_back(hWnd);
    TestWnd::OnWindowFinished(hWnd);
  }
  std::vector<HWND> finishedHandles;
};

TEST(ToolkitCreate, RefusedBeforeTheWindowExistsIsTheObjectsLastCall) {
  // Window classes are looked up by name and instance, so the planted class needs the same
  // instance handle that the toolkit uses. It may still be unset if this test runs first.
  if (!g_hInstance) g_hInstance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = RefusingProc;
  wc.hInstance = g_hInstance;
  wc.lpszClassName = L"QvPlantedClassWnd";
  // The registration has to come before Create, so that the toolkit's window is made from this
  // class and its WM_NCCREATE goes to RefusingProc.
  ASSERT_NE(0, RegisterClassW(&wc));
  auto* w = new PlantedClassWnd;
  WindowHolder h(w);
  EXPECT_EQ(nullptr, h.Create());
  // The size is asserted before element 0 is read, so a missing call ends the test instead of
  // indexing an empty list.
  ASSERT_EQ(1u, w->finishedHandles.size()) << Joined(w->events);
  EXPECT_EQ(nullptr, w->finishedHandles[0]);
  EXPECT_EQ(nullptr, w->GetHWND());
  std::vector<std::string> expected{"OnWindowFinished"};
  // RefusingProc never forwards to the object, so even "custom:WM_NCCREATE", the first event of a
  // normal creation, must be absent.
  EXPECT_EQ(expected, w->events) << "no message reached the object: " << Joined(w->events);
  // This frees the class name, so the test can register it again if it is repeated in the same
  // process. It works here because no window of the class exists.
  UnregisterClassW(L"QvPlantedClassWnd", g_hInstance);
}

// A missing or empty archive resource stops WM_CREATE silently: a bare frameless window.
TEST(ToolkitCreate, MissingOrEmptySkinResourceLeavesABareWindow) {
  struct Case {
    const char* label;
    LPCWSTR id;
  } cases[] = {{"missing", MAKEINTRESOURCEW(999)}, {"empty", MAKEINTRESOURCEW(130)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto* w = new TestWnd(L"basic.xml", SKIN_KIND_ZIP_RESOURCE, c.id);
    WindowHolder h(w);
    ASSERT_NE(nullptr, h.Create());
    // The pump comes before the checks so that a late "windowinit" or a message box would have had
    // time to appear.
    PumpToolkit(200);
    EXPECT_TRUE(w->events.size() == 1 && w->events[0] == "custom:WM_NCCREATE") << Joined(w->events);
    EXPECT_EQ(nullptr, w->GetPaintManager().GetRoot());
    EXPECT_EQ(nullptr, w->CloseBtn());
    EXPECT_FALSE(GetWindowLongW(h.hwnd, GWL_STYLE) & WS_CAPTION);
    // #32770 is the system's dialog class, which message boxes use too. A layout that fails to
    // build shows such a box, as the child process test checks, while these two cases must not.
    EXPECT_EQ(nullptr, qv::test::FindOwnWindow(L"#32770", nullptr)) << "no message box";
    RECT rc;
    GetClientRect(h.hwnd, &rc);
    EXPECT_NE(300, rc.right) << "the layout's size was not applied";
  }
}

// ---------------------------------------------------------------- the dispatch rule

struct DispatchRow {
  // Each row is one message sent up to twice: first with a hook that claims it, then, if the
  // default result is known, with no hook. Both flags are about the window's own answer, so a new
  // row needs the two decided separately.
  const char* label;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool reachesCustom;       // OnCustomMessage sees it (with the flag FALSE)
  // False where the default result is not fixed, as for key input, and where the second send would
  // do harm: an unclaimed WM_CLOSE would destroy the window that the final check expects to be
  // alive.
  bool checkUnclaimed;      // the result Windows sees when no hook claims it is known:
  LRESULT unclaimedResult;  //   this one
};

TEST(ToolkitDispatch, ExpectedSequenceTable) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // A fixed position makes the screen coordinates below predictable: with the window at (100,
  // 100), client point (150, 150) is screen point (250, 250).
  h.PlaceAt(100, 100);
  PumpToolkit(100);
  // The rows keep the addresses of these two structures in lParam, so they have to live as long as
  // the table is in use.
  RECT rcCalc{0, 0, 10, 10};
  MINMAXINFO mmi{};
  // WM_NCHITTEST and WM_MOUSEWHEEL carry screen coordinates, while the other mouse messages in the
  // table carry client coordinates. That is why some rows use this value and others use plain
  // (150, 150) for the same spot.
  const LPARAM bodyScreen = MAKELPARAM(100 + 150, 100 + 150);
  const LPARAM captionScreen = MAKELPARAM(100 + 100, 100 + 20);
  // The first eight rows are settled before OnCustomMessage, so a claim there must have no effect.
  // WM_USER+100 is one of them while WM_USER+101 to WM_USER+103 do reach the hook, so a range test
  // on private messages would break the table.
  const DispatchRow rows[] = {
      {"WM_NCHITTEST body", WM_NCHITTEST, 0, bodyScreen, false, true, HTCLIENT},
      {"WM_NCHITTEST caption", WM_NCHITTEST, 0, captionScreen, false, true, HTCAPTION},
      {"WM_NCCALCSIZE", WM_NCCALCSIZE, FALSE, LPARAM(&rcCalc), false, true, 0},
      {"WM_NCPAINT", WM_NCPAINT, 1, 0, false, true, 0},
      {"WM_NCACTIVATE not minimised", WM_NCACTIVATE, TRUE, 0, false, true, TRUE},
      {"WM_COMMAND control notification", WM_COMMAND, MAKEWPARAM(100, EN_CHANGE), 0, false, true, 0},
      {"WM_COMMAND accelerator code 1", WM_COMMAND, MAKEWPARAM(100, 1), 0, false, true, 0},
      {"WM_USER+100", WM_USER + 100, 1, 2, false, true, 0},
      {"WM_SIZE", WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200), true, true, 0},
      {"WM_GETMINMAXINFO", WM_GETMINMAXINFO, 0, LPARAM(&mmi), true, true, 0},
      {"WM_SETFOCUS", WM_SETFOCUS, 0, 0, true, true, 0},
      {"WM_KILLFOCUS", WM_KILLFOCUS, 0, 0, true, true, 0},
      {"WM_KEYDOWN", WM_KEYDOWN, VK_F2, 0, true, false, 0},
      {"WM_CHAR", WM_CHAR, 'a', 0, true, false, 0},
      {"WM_MOUSEMOVE", WM_MOUSEMOVE, 0, MAKELPARAM(150, 150), true, true, 0},
      {"WM_LBUTTONDOWN", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 150), true, true, 0},
      {"WM_LBUTTONUP", WM_LBUTTONUP, 0, MAKELPARAM(150, 150), true, true, 0},
      {"WM_MOUSEWHEEL", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), bodyScreen, true, false, 0},
      {"WM_MOUSEHOVER", WM_MOUSEHOVER, 0, MAKELPARAM(150, 150), true, true, 0},
      {"WM_ERASEBKGND (manager)", WM_ERASEBKGND, 0, 0, true, true, 1},
      {"WM_MOVE", WM_MOVE, 0, MAKELPARAM(100, 100), true, true, 0},
      {"WM_TIMER", WM_TIMER, 77, 0, true, true, 0},
      {"WM_SHOWWINDOW", WM_SHOWWINDOW, TRUE, 0, true, false, 0},
      {"WM_USER+1000", WM_USER + 1000, 0, 0, true, true, 0},
      {"WM_USER+1001", WM_USER + 1001, 0, 0, true, true, 0},
      {"WM_USER+101", WM_USER + 101, 0, 0, true, true, 0},
      {"WM_USER+102", WM_USER + 102, 0, 0, true, true, 0},
      {"WM_USER+103", WM_USER + 103, 0, WM_MOUSEMOVE, true, true, 0},
      {"WM_DESTROY", WM_DESTROY, 0, 0, true, false, 0},
      {"WM_CLOSE", WM_CLOSE, 0, 0, true, false, 0},
  };
  const LRESULT kClaimed = 0x5A5A;
  for (const DispatchRow& row : rows) {
    SCOPED_TRACE(row.label);
    // Claimed by OnCustomMessage: its result is what Windows sees, whenever the hook runs.
    w->custom.clear();
    w->onCustom = [&](UINT m, WPARAM, LPARAM, BOOL& handled) -> LRESULT {
      // Other messages sent while this one is handled keep the flag FALSE and take their normal
      // path, so only the row's own message is claimed.
      if (m != row.msg) return 0;
      handled = TRUE;
      return kClaimed;
    };
    LRESULT r = SendMessageW(h.hwnd, row.msg, row.wParam, row.lParam);
    // SendMessageW returns after the window procedure has finished, so the log is complete here.
    // The count must be exactly 1, which also catches a message offered to the hook twice.
    EXPECT_EQ(row.reachesCustom ? 1 : 0, w->CountCustom(row.msg));
    for (const auto& c : w->custom) {
      if (c.msg == row.msg) {
        EXPECT_FALSE(c.flagOnEntry) << "OnCustomMessage gets the flag FALSE";
      }
    }
    if (row.reachesCustom) {
      EXPECT_EQ(kClaimed, r);
    }
    // Not claimed: the handler's, the manager's or DefWindowProcW's result.
    if (row.checkUnclaimed) {
      // Without a hook the test window claims nothing, but it still logs its messages. The same
      // message then shows the result of the handler, the manager or DefWindowProcW.
      w->onCustom = nullptr;
      w->custom.clear();
      LRESULT r2 = SendMessageW(h.hwnd, row.msg, row.wParam, row.lParam);
      EXPECT_EQ(row.unclaimedResult, r2);
    }
  }
  EXPECT_TRUE(IsWindow(h.hwnd)) << "claimed WM_CLOSE and WM_DESTROY do nothing";
  EXPECT_TRUE(w->menuCommands.empty()) << "a non-zero notification code never reaches OnMenuCommand";
}

TEST(ToolkitDispatch, MenuAndSystemCommandsGetTheFlagTrue) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // Menu command (code 0): OnMenuCommand's result while the flag stays TRUE.
  w->onMenu = [](WPARAM, BOOL&) -> LRESULT { return 0x77; };
  // MAKEWPARAM puts the command id in the low word and the notification code in the high word.
  // Code 0 marks a menu command, and with the flag left TRUE the hook's 0x77 comes back unchanged.
  EXPECT_EQ(0x77, SendMessageW(h.hwnd, WM_COMMAND, MAKEWPARAM(40001, 0), 0));
  ASSERT_EQ(1u, w->menuCommands.size());
  EXPECT_EQ(WPARAM(MAKEWPARAM(40001, 0)), w->menuCommands[0]);
  // The recorded flag is the value on entry, before the hook could change it.
  EXPECT_TRUE(w->menuFlags[0]);
  EXPECT_FALSE(w->SawCustom(WM_COMMAND));
  // A hook that clears the flag passes the command on to OnCustomMessage.
  w->onMenu = [](WPARAM, BOOL& handled) -> LRESULT {
    handled = FALSE;
    return 0x77;
  };
  // The result is not checked because it no longer comes from the menu hook: with the flag
  // cleared, 0x77 is dropped and the command goes on to the next stage.
  SendMessageW(h.hwnd, WM_COMMAND, MAKEWPARAM(40002, 0), 0);
  EXPECT_TRUE(w->SawCustom(WM_COMMAND));
  // System commands go to OnSystemCommand with the flag TRUE and never to OnCustomMessage.
  w->custom.clear();
  SendMessageW(h.hwnd, WM_SYSCOMMAND, 0xF1F0, 0);
  ASSERT_EQ(1u, w->sysCommands.size());
  EXPECT_EQ(WPARAM(0xF1F0), w->sysCommands[0]);
  EXPECT_TRUE(w->sysFlags[0]);
  EXPECT_FALSE(w->SawCustom(WM_SYSCOMMAND));
}

TEST(ToolkitDispatch, NcActivateReachesCustomOnlyWhileMinimised) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  SendMessageW(h.hwnd, WM_NCACTIVATE, TRUE, 0);
  // The log has not been cleared since creation, so this also covers any WM_NCACTIVATE that
  // arrived while the window was being created.
  EXPECT_FALSE(w->SawCustom(WM_NCACTIVATE));
  ::ShowWindow(h.hwnd, SW_MINIMIZE);
  PumpToolkit(100);
  ASSERT_TRUE(IsIconic(h.hwnd));
  // Minimising can bring activation messages of its own. Clearing the log makes the check below
  // depend on the message sent next.
  w->custom.clear();
  SendMessageW(h.hwnd, WM_NCACTIVATE, FALSE, 0);
  EXPECT_TRUE(w->SawCustom(WM_NCACTIVATE));
}

TEST(ToolkitDispatch, NcDestroyFinishesTheWindow) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // The handle is copied because it is needed as a lookup key after the window is gone.
  HWND hwnd = h.hwnd;
  ASSERT_EQ(w, CWindowWnd::FromHandle(hwnd));
  // The starting values are not null, so the null checks below can pass only on values read after
  // the destruction.
  HWND seenHandle = reinterpret_cast<HWND>(1);
  bool linkGone = false;
  CControlUI* rootAtFinish = reinterpret_cast<CControlUI*>(1);
  w->onCustom = [&](UINT m, WPARAM, LPARAM, BOOL&) -> LRESULT {
    if (m == WM_NCDESTROY) ADD_FAILURE() << "WM_NCDESTROY is not dispatched";
    return 0;
  };
  // DestroyWindow sends WM_NCDESTROY before it returns, so everything below is read at once
  // without pumping. The object must not delete itself when its window finishes, since the test
  // still uses it.
  DestroyWindow(hwnd);
  seenHandle = w->GetHWND();
  linkGone = CWindowWnd::FromHandle(hwnd) == nullptr;
  rootAtFinish = w->GetPaintManager().GetRoot();
  EXPECT_TRUE(w->finished);
  EXPECT_EQ(nullptr, seenHandle);
  EXPECT_TRUE(linkGone);
  EXPECT_EQ(nullptr, rootAtFinish) << "the default detaches the window from its manager";
  EXPECT_EQ(nullptr, w->MaxBtn()) << "the system-button references are dropped with the layout";
}

// An exception that a hook lets escape ends in the toolkit's window procedure: the message gets
// DefWindowProcW's answer (here the caption's length, or 0), nothing unwinds into user32, and the
// window goes on dispatching as before.
TEST(ToolkitDispatch, AnEscapingExceptionGetsTheDefaultAnswer) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // This relies on the window having been created with the caption "toolkit test", so the default
  // answer to WM_GETTEXTLENGTH is 12. A non-zero answer tells DefWindowProcW's result apart from a
  // plain 0.
  const LRESULT captionLength = LRESULT(wcslen(L"toolkit test"));
  struct Row {
    const char* label;
    UINT msg;
    WPARAM wParam;
    std::function<void()> thrower;
    LRESULT expected;  // DefWindowProcW's answer
  } rows[] = {
      {"OnCustomMessage, out of memory", WM_GETTEXTLENGTH, 0, [] { throw std::bad_alloc(); }, captionLength},
      {"OnCustomMessage, other exception", WM_GETTEXTLENGTH, 0, [] { throw std::runtime_error("hook"); },
       captionLength},
      {"OnCustomMessage, private message", WM_USER + 321, 0, [] { throw 5; }, 0},
      {"OnMenuCommand, out of memory", WM_COMMAND, MAKEWPARAM(40001, 0), [] { throw std::bad_alloc(); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    w->onCustom = [&](UINT m, WPARAM, LPARAM, BOOL&) -> LRESULT {
      // Only the row's message throws. Other messages that arrive in between are answered normally
      // and can't disturb the result.
      if (m == row.msg) row.thrower();
      return 0;
    };
    w->onMenu = [&](WPARAM, BOOL&) -> LRESULT {
      // Only the last row gets here. Its code is 0, so OnMenuCommand runs before OnCustomMessage,
      // and the throw means that 0x77 is never returned; the expected 0 is the default answer.
      row.thrower();
      return 0x77;
    };
    EXPECT_EQ(row.expected, SendMessageW(h.hwnd, row.msg, row.wParam, 0));
  }
  // The window works on: a hook that claims the message is heard again.
  w->onCustom = [](UINT m, WPARAM, LPARAM, BOOL& handled) -> LRESULT {
    if (m != WM_GETTEXTLENGTH) return 0;
    handled = TRUE;
    return 0x5A;
  };
  // This hook still refers to the last row of the finished loop and would throw again on the next
  // menu command, so it is removed.
  w->onMenu = nullptr;
  // 0x5A is 90 and the caption's length is 12, so this answer can come only from the hook.
  EXPECT_EQ(0x5A, SendMessageW(h.hwnd, WM_GETTEXTLENGTH, 0, 0));
  EXPECT_TRUE(IsWindow(h.hwnd));
}

// The same guard at a thread procedure: a thread whose work throws ends with the failed exit code
// and the process goes on.
DWORD WINAPI ThrowingThreadProc(LPVOID param) {
  // GuardThread runs the function and turns an exception that leaves it into
  // kThreadFailedExitCode. The parameter is only a switch, non-null for bad_alloc and null for
  // another exception, and is never dereferenced.
  return qv::boundary::GuardThread([param]() -> DWORD {
    if (param) throw std::bad_alloc();
    throw std::runtime_error("thread");
  });
}

TEST(ToolkitDispatch, AThreadWhoseWorkThrowsEndsWithTheFailedExitCode) {
  for (LPVOID param : {reinterpret_cast<LPVOID>(1), static_cast<LPVOID>(nullptr)}) {
    HANDLE thread = CreateThread(nullptr, 0, ThrowingThreadProc, param, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // The exit code is valid only once the thread has ended; before that GetExitCodeThread reports
    // STILL_ACTIVE. The handle stays open until the code has been read.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(qv::boundary::kThreadFailedExitCode, code) << (param ? "out of memory" : "other exception");
  }
}

// ---------------------------------------------------------------- defaults

TEST(ToolkitDefaults, SystemButtonsClick) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  h.PlaceAt(100, 100);
  PumpToolkit(100);
  // GetMonitorInfoW needs the structure's size in its first field, which this initialiser sets
  // while zeroing the rest.
  MONITORINFO mi = {sizeof mi};
  GetMonitorInfoW(MonitorFromWindow(h.hwnd, MONITOR_DEFAULTTONEAREST), &mi);

  // Maximise: maximised over the work area, maximise button hidden, restore button shown.
  // Wine difference: on a display without window manager winex12 leaves maximising to the window
  // manager, and the next message pump sizes a maximised window back to its X window. So the
  // maximised rectangle is taken from the WM_SIZE (SIZE_MAXIMIZED) and the window position
  // Windows sent, not read back later.
  RECT maxRect{};
  bool sawMaxSize = false;
  w->onCustom = [&](UINT m, WPARAM wp, LPARAM lp, BOOL&) -> LRESULT {
    // Only the first maximised size counts, because a later pump may change the size again. The
    // hook leaves the flag FALSE, so the message still gets its normal handling.
    if (m == WM_SIZE && wp == SIZE_MAXIMIZED && !sawMaxSize) {
      sawMaxSize = true;
      GetWindowRect(h.hwnd, &maxRect);
      // WM_SIZE gives the client size in the low and high words of lParam. It can be compared with
      // the work area directly because the whole window is client area.
      EXPECT_EQ(mi.rcWork.right - mi.rcWork.left, LOWORD(lp));
      EXPECT_EQ(mi.rcWork.bottom - mi.rcWork.top, HIWORD(lp));
    }
    return 0;
  };
  POINT pmax = CentreOf(w->MaxBtn());
  // The click is posted, so nothing happens until the pump below delivers it.
  PostClick(h.hwnd, pmax.x, pmax.y);
  ASSERT_TRUE(PumpToolkitUntil([&] { return IsZoomed(h.hwnd) != FALSE; }, 2000));
  EXPECT_FALSE(w->MaxBtn()->IsVisible());
  EXPECT_TRUE(w->RestoreBtn()->IsVisible());
  ASSERT_TRUE(sawMaxSize);
  EXPECT_EQ(mi.rcWork.left, maxRect.left);
  EXPECT_EQ(mi.rcWork.top, maxRect.top);
  EXPECT_EQ(mi.rcWork.right, maxRect.right);
  EXPECT_EQ(mi.rcWork.bottom, maxRect.bottom);
  // The hook refers to locals of this test and is no longer needed. The log that the close check
  // reads at the end is kept without it.
  w->onCustom = nullptr;
  ASSERT_FALSE(w->clicks.empty());
  EXPECT_EQ(L"btn_sys_max", w->clicks.back());

  // Restore: the restore button sits where the maximise button was.
  PumpToolkit(50);
  // The point is computed again because both the window's size and the visible button have changed
  // since the first click.
  POINT prest = CentreOf(w->RestoreBtn());
  PostClick(h.hwnd, prest.x, prest.y);
  ASSERT_TRUE(PumpToolkitUntil([&] { return !IsZoomed(h.hwnd); }, 2000));
  EXPECT_TRUE(w->MaxBtn()->IsVisible());
  EXPECT_FALSE(w->RestoreBtn()->IsVisible());
  EXPECT_EQ(L"btn_sys_restore", w->clicks.back());

  // Minimise.
  PumpToolkit(50);
  POINT pmin = CentreOf(w->MinBtn());
  PostClick(h.hwnd, pmin.x, pmin.y);
  ASSERT_TRUE(PumpToolkitUntil([&] { return IsIconic(h.hwnd) != FALSE; }, 2000));
  EXPECT_EQ(L"btn_sys_min", w->clicks.back());
  // A minimised window shows no client area to click in, so it has to be restored before the close
  // button can be used.
  SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpToolkit(50);

  // Close: OnCloseRequest posts WM_CLOSE with wParam 1; nobody claims it, so the window goes.
  POINT pclose = CentreOf(w->CloseBtn());
  PostClick(h.hwnd, pclose.x, pclose.y);
  ASSERT_TRUE(PumpToolkitUntil([&] { return w->finished; }, 2000));
  EXPECT_EQ(L"btn_sys_close", w->clicks.back());
  bool sawClose1 = false;
  // The wParam tells the two ways of closing apart: 1 from the close button, 0 from SC_CLOSE,
  // which a later test checks.
  for (const auto& c : w->custom) sawClose1 = sawClose1 || (c.msg == WM_CLOSE && c.wParam == 1);
  EXPECT_TRUE(sawClose1);
}

TEST(ToolkitDefaults, SystemCommandsSwitchTheMaximiseButtons) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  h.PlaceAt(100, 100);
  // The command is sent, not posted, so the new state and the buttons can be checked without
  // pumping.
  SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(IsZoomed(h.hwnd));
  EXPECT_FALSE(w->MaxBtn()->IsVisible());
  EXPECT_TRUE(w->RestoreBtn()->IsVisible());
  // No change of state: no switch.
  w->MaxBtn()->SetVisible(true);
  // The button was put in the wrong state on purpose. The window is already maximised, so the
  // command must leave the button as it is, which shows that the switch follows a change of state
  // and not the command.
  SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(w->MaxBtn()->IsVisible());
  // This puts back the proper state for a maximised window. Otherwise the button would be visible
  // already and the check after SC_RESTORE would prove nothing.
  w->MaxBtn()->SetVisible(false);
  SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_FALSE(IsZoomed(h.hwnd));
  EXPECT_TRUE(w->MaxBtn()->IsVisible());
  EXPECT_FALSE(w->RestoreBtn()->IsVisible());
}

TEST(ToolkitDefaults, ScCloseSendsCloseWithWParamZero) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // The whole chain from SC_CLOSE through WM_CLOSE to the destruction runs inside this one call,
  // so no pump is needed before the checks.
  EXPECT_EQ(0, SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0));
  ASSERT_TRUE(w->SawCustom(WM_CLOSE));
  for (const auto& c : w->custom) {
    if (c.msg == WM_CLOSE) {
      EXPECT_EQ(WPARAM(0), c.wParam);
    }
  }
  EXPECT_TRUE(w->finished) << "the unclaimed WM_CLOSE destroyed the window";
  // There is no "windowinit" because nothing pumped or forced a paint between Create and the
  // close.
  const std::vector<std::string> expected{"custom:WM_NCCREATE", "OnLayoutReady", "OnWindowFinished"};
  EXPECT_EQ(expected, w->events) << Joined(w->events);
}

TEST(ToolkitDefaults, UnclaimedCloseEndsPressAndFocusesTheOwner) {
  auto* owner = new TestWnd(L"noclose.xml");
  // The owner's holder is declared first, so it is destroyed after the holder of the window it
  // owns.
  WindowHolder ho(owner);
  ASSERT_NE(nullptr, ho.Create());
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create(ho.hwnd, WS_VISIBLE));
  ASSERT_EQ(ho.hwnd, GetWindow(h.hwnd, GW_OWNER));
  // The owned window is made active and focused first, so that finding the focus on the owner
  // afterwards is the effect of the close.
  SetActiveWindow(h.hwnd);
  SetFocus(h.hwnd);
  CButtonUI* close = w->CloseBtn();
  POINT p = CentreOf(close);
  // The move comes before the press so that the button is under the mouse when it goes down. The
  // button-up is left out, which keeps the press open while WM_CLOSE arrives.
  SendMessageW(h.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  SendMessageW(h.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ASSERT_TRUE(close->IsPushed());
  ASSERT_EQ(close, w->GetPaintManager().GetInputRouter().GetFocus());
  SendMessageW(h.hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(w->finished);
  EXPECT_FALSE(close->IsPushed());
  EXPECT_FALSE(close->IsHot());
  EXPECT_EQ(ho.hwnd, GetFocus());
  EXPECT_TRUE(w->clicks.empty()) << "the press ended without a click";
}

// ---------------------------------------------------------------- lifetime

// A test window that deletes itself when its native window goes, as the launcher's pane, game
// window and tip do, and counts its live objects.
class SelfDeletingWnd : public TestWnd {
 public:
  SelfDeletingWnd() : TestWnd(L"basic.xml") { ++live; }
  ~SelfDeletingWnd() override { --live; }
  void OnWindowFinished(HWND hWnd) override {
    TestWnd::OnWindowFinished(hWnd);
    DeleteWhenUnused();
  }
  static inline int live = 0;
};

// Destroyed inside a modal loop of its own (a box or menu would run one), the object stays until
// that loop and every message around it have returned, and the loop's caller learns that the
// window is gone; destroyed while nothing of it runs, it goes at once.
TEST(ToolkitLifetime, ASelfDeletingWindowIsFreedOnceItsMessagesAndModalLoopsHaveReturned) {
  if (!g_hInstance) g_hInstance = GetModuleHandleW(nullptr);
  qv::test::EnsureArchive();
  enum Where { InsideAMessage, OutsideAnyMessage, NoLoop };
  struct Row {
    const char* label;
    Where where;
    int liveInLoop, liveAfterLoop, liveAtTheEnd;
  } rows[] = {
      {"a modal loop inside one of its messages", InsideAMessage, 1, 1, 0},
      {"a modal loop the program runs outside its messages", OutsideAnyMessage, 1, 0, 0},
      {"destroyed while nothing of it runs", NoLoop, -1, -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SelfDeletingWnd::live = 0;
    auto* w = new SelfDeletingWnd;
    HWND hwnd = w->Create(nullptr, L"t", WS_OVERLAPPEDWINDOW, 0);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_EQ(1, SelfDeletingWnd::live);
    int liveInLoop = -1, liveAfterLoop = -1;
    bool aliveAfterLoop = true;
    auto loop = [&] {
      aliveAfterLoop = w->RunModalLoop([&] {
        EXPECT_TRUE(w->InModalLoop());
        // The loop dispatches a WM_CLOSE that nobody claims: the window is destroyed.
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        PumpToolkitUntil([&] { return !IsWindow(hwnd); }, 2000);
        liveInLoop = SelfDeletingWnd::live;
      });
      liveAfterLoop = SelfDeletingWnd::live;
    };
    if (row.where == InsideAMessage) {
      w->onCustom = [&](UINT m, WPARAM, LPARAM, BOOL&) -> LRESULT {
        if (m == kPrivateMessage) loop();
        return 0;
      };
      SendMessageW(hwnd, kPrivateMessage, 0, 0);
    } else if (row.where == OutsideAnyMessage) {
      loop();
    } else {
      DestroyWindow(hwnd);
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(row.liveInLoop, liveInLoop) << "live objects inside the loop, after the window went";
    EXPECT_EQ(row.liveAfterLoop, liveAfterLoop) << "live objects once the loop has returned";
    if (row.where != NoLoop) {
      EXPECT_FALSE(aliveAfterLoop) << "the loop's caller learns the window is gone";
    }
    EXPECT_EQ(row.liveAtTheEnd, SelfDeletingWnd::live) << "freed in the end, once";
    if (SelfDeletingWnd::live > 0) delete w;  // the object this row left behind
  }
}

// A self-deleting window whose close request opens a modal loop in which the window is destroyed
// (a confirmation that a WM_CLOSE from outside ends). What the press's own code finds once the
// loop has returned is kept in statics: the object may be gone by then.
class ClosedInItsBoxWnd : public SelfDeletingWnd {
 public:
  void OnCloseRequest() override {
    const HWND hwnd = m_hWnd;
    aliveAfterBox = RunModalLoop([&] {
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      PumpToolkitUntil([&] { return !IsWindow(hwnd); }, 2000);
    });
  }
  void OnControlClick(TNotifyUI& msg) override {
    TestWnd::OnControlClick(msg);
    liveAfterClick = live;  // the click's handler is still running on this object
  }
  static inline bool aliveAfterBox = true;
  static inline int liveAfterClick = -1;
};

// The press that opened the box still runs on the object when the box returns, whether it came as
// a dispatched message (a click) or was taken from the loop before dispatch (Alt+F4).
TEST(ToolkitLifetime, APressWhoseBoxOutlivesTheWindowStillFindsItsObject) {
  qv::test::EnsureArchive();
  struct Row {
    const char* label;
    void (*press)(HWND hwnd, CButtonUI* close);
  } rows[] = {
      {"a click on the close button",
       [](HWND hwnd, CButtonUI* close) {
         POINT p = CentreOf(close);
         PostClick(hwnd, p.x, p.y);
       }},
      {"Alt+F4", [](HWND hwnd, CButtonUI*) { PostAltF4(hwnd); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SelfDeletingWnd::live = 0;
    ClosedInItsBoxWnd::aliveAfterBox = true;
    ClosedInItsBoxWnd::liveAfterClick = -1;
    auto* w = new ClosedInItsBoxWnd;
    HWND hwnd = w->Create(nullptr, L"t", WS_OVERLAPPEDWINDOW, 0);
    ASSERT_NE(nullptr, hwnd);
    ::ShowWindow(hwnd, SW_SHOWNA);
    PumpToolkit(50);
    row.press(hwnd, w->CloseBtn());
    PumpToolkitUntil([&] { return !IsWindow(hwnd) && SelfDeletingWnd::live == 0; }, 3000);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(ClosedInItsBoxWnd::aliveAfterBox) << "the box's caller learns the window is gone";
    EXPECT_EQ(1, ClosedInItsBoxWnd::liveAfterClick) << "the object when the click's handler went on";
    EXPECT_EQ(0, SelfDeletingWnd::live) << "freed in the end";
    if (SelfDeletingWnd::live > 0) delete w;
  }
}

// ---------------------------------------------------------------- one command at a time

// A press (mouse, Alt+F4, a screen reader's default action) and SC_CLOSE that come while the
// window is hidden, disabled or inside a box or menu of its own are refused; shown, enabled and
// without one they are taken.
TEST(ToolkitCommands, PressesAndScCloseAreRefusedWhileHiddenDisabledOrInAModalLoop) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  h.PlaceAt(100, 100);
  PumpToolkit(50);
  const POINT close = CentreOf(w->CloseBtn());
  const POINT min = CentreOf(w->MinBtn());
  // The close button's accessible child id in basic.xml (title, minimise, maximise, restore, close).
  const WPARAM closeChild = 5;
  auto attempts = [&] {
    PostClick(h.hwnd, close.x, close.y);
    PostAltF4(h.hwnd);
    PostMessageW(h.hwnd, qv::win::CAccessibleBridge::PressMessage(), closeChild, 0);
    SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpToolkit(100);
  };
  struct Row {
    const char* label;
    std::function<void()> around;
  } rows[] = {
      {"hidden",
       [&] {
         ::ShowWindow(h.hwnd, SW_HIDE);
         attempts();
         ::ShowWindow(h.hwnd, SW_SHOWNA);
       }},
      {"disabled (a box it owns is up)",
       [&] {
         EnableWindow(h.hwnd, FALSE);
         attempts();
         EnableWindow(h.hwnd, TRUE);
       }},
      {"inside a modal loop of its own", [&] { EXPECT_TRUE(w->RunModalLoop(attempts)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    w->clicks.clear();
    w->sysCommands.clear();
    w->events.clear();
    row.around();
    EXPECT_TRUE(IsWindow(h.hwnd));
    EXPECT_EQ(0u, w->clicks.size()) << "presses taken";
    EXPECT_TRUE(w->sysCommands.empty()) << "SC_CLOSE reached OnSystemCommand";
    EXPECT_TRUE(w->events.empty()) << Joined(w->events);
  }
  // Shown, enabled and without a loop the same press is taken (minimise, so the window stays).
  EXPECT_TRUE(w->TakesPresses());
  PostClick(h.hwnd, min.x, min.y);
  ASSERT_TRUE(PumpToolkitUntil([&] { return !w->clicks.empty(); }, 2000));
  EXPECT_EQ(L"btn_sys_min", w->clicks[0]);
}

// ---------------------------------------------------------------- Alt+F4

TEST(ToolkitAltF4, ActsAsTheCloseButton) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // The key has to be posted, because the filter sits in the message loop. A sent message would go
  // straight to the window procedure and bypass it.
  PostAltF4(h.hwnd);
  ASSERT_TRUE(PumpToolkitUntil([&] { return w->finished; }, 2000));
  ASSERT_EQ(1u, w->clicks.size());
  EXPECT_EQ(L"btn_sys_close", w->clicks[0]);
  EXPECT_FALSE(w->SawCustom(WM_SYSKEYDOWN)) << "taken out of the loop before dispatch";
}

TEST(ToolkitAltF4, SwallowedWithoutCloseButton) {
  auto* w = new TestWnd(L"noclose.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  PostAltF4(h.hwnd);
  // Nothing is expected to happen, so there is no condition to wait for. The pump runs for a fixed
  // time to let a wrong close show itself.
  PumpToolkit(300);
  EXPECT_TRUE(IsWindow(h.hwnd));
  EXPECT_TRUE(w->clicks.empty());
  EXPECT_FALSE(w->SawCustom(WM_SYSKEYDOWN));
  EXPECT_TRUE(w->sysCommands.empty()) << "DefWindowProc never turned it into SC_CLOSE";
}

// A child window (an embedded browser's, for instance) gets the same rule from its toolkit parent.
TEST(ToolkitAltF4, FromAChildWindow) {
  struct Case {
    const char* label;
    const wchar_t* layout;
    bool closes;
  } cases[] = {{"with close button", L"basic.xml", true}, {"without close button", L"noclose.xml", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto* w = new TestWnd(c.layout);
    WindowHolder h(w);
    ASSERT_NE(nullptr, h.Create());
    HWND outer = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 40, 100, 50, h.hwnd, nullptr,
                                 g_hInstance, nullptr);
    HWND inner =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, outer, nullptr, g_hInstance, nullptr);
    ASSERT_NE(nullptr, inner);
    PostAltF4(inner);
    PumpToolkit(300);
    EXPECT_EQ(c.closes, w->finished);
    EXPECT_EQ(c.closes ? 1u : 0u, w->clicks.size());
    EXPECT_TRUE(w->sysCommands.empty());
  }
}

// ---------------------------------------------------------------- layout failure (child process)

std::wstring OwnPath() {
  // A null module handle means the running executable, so the parent starts another copy of this
  // same test program.
  wchar_t buf[MAX_PATH];
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return buf;
}

// What the watcher thread of a child found: the message box's text, caption, icon and owner.
struct BoxSeen {
  std::wstring text, caption;
  bool errorIcon = false;
  // The defaults are the opposite of the expected result, owned instead of unowned and no error
  // icon, so a check that never ran shows up as a failure.
  bool owned = true;
  bool found = false;
};

BOOL CALLBACK FindIcon(HWND child, LPARAM lp) {
  auto* seen = reinterpret_cast<BoxSeen*>(lp);
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  // SS_TYPEMASK cuts the style down to the kind of static control, since other style bits may be
  // set beside SS_ICON. The class name is compared without regard to case, as window class names
  // are.
  if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    // LoadIconW returns a shared handle for a system icon, so comparing handles is enough to
    // recognise the error icon.
    if (icon && icon == LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_ERROR))) seen->errorIcon = true;
  }
  // TRUE continues the enumeration, so children that come before the icon don't end the search.
  return TRUE;
}

DWORD WINAPI WatchForBox(void* param) {
  auto* seen = static_cast<BoxSeen*>(param);
  // The loop makes up to 200 tries 50 ms apart, about 10 seconds, and then gives up without
  // writing a file. The search runs on its own thread because the message box blocks the thread
  // that called Create.
  for (int i = 0; i < 200 && !seen->found; ++i) {
    HWND box = qv::test::FindOwnWindow(L"#32770", nullptr);
    if (box && IsWindowVisible(box)) {
      wchar_t buf[256] = {};
      GetWindowTextW(box, buf, 256);
      seen->caption = buf;
      GetDlgItemTextW(box, 0xFFFF, buf, 256);
      seen->text = buf;
      seen->owned = GetWindow(box, GW_OWNER) != nullptr;
      EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(seen));
      seen->found = true;
      // The report is written and closed before the box is dismissed, because the process ends
      // once the box returns and an unwritten file would be lost. UTF-8 keeps the non-ASCII
      // message text intact.
      FILE* f = _wfopen(_wgetenv(L"QV_TOOLKIT_CHILD_OUT"), L"w, ccs=UTF-8");
      if (f) {
        // The parent reads these four lines by position: text, caption, icon flag, owner flag. The
        // flags print as 1 or 0.
        fwprintf(f, L"%ls\n%ls\n%d\n%d\n", seen->text.c_str(), seen->caption.c_str(), seen->errorIcon, seen->owned);
        fclose(f);
      }
      // IDOK does what pressing the OK button would do, which lets the blocked Create continue to
      // the end of the process.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(50);
  }
  return 0;
}

// Run only as the child of the test below: builds the layout named in QV_TOOLKIT_CHILD_LAYOUT,
// which fails; the process is expected to end inside Create.
TEST(ToolkitChild, DISABLED_LayoutFailure) {
  const wchar_t* layout = _wgetenv(L"QV_TOOLKIT_CHILD_LAYOUT");
  const wchar_t* res = _wgetenv(L"QV_TOOLKIT_CHILD_RESOURCE");
  ASSERT_NE(nullptr, layout);
  // The watcher thread keeps a pointer to this object and may still be running when the function
  // ends, so it can't be a local on the stack.
  static BoxSeen seen;
  // The watcher has to start before Create, which blocks in the message box. Closing the handle
  // only gives up the reference; the thread runs on.
  CloseHandle(CreateThread(nullptr, 0, WatchForBox, &seen, 0, nullptr));
  auto* w = new TestWnd(layout, SKIN_KIND_ZIP_RESOURCE, MAKEINTRESOURCEW(res ? _wtoi(res) : 129));
  WindowHolder h(w);
  h.Create();
  ADD_FAILURE() << "the process went on after a failed layout";
}

TEST(ToolkitLayoutFailure, MessageBoxAndExitCode1) {
  struct Case {
    const char* label;
    const wchar_t* layout;
    const wchar_t* resource;
  } cases[] = {
      {"layout missing from the archive", L"missing.xml", L"129"},
      {"attribute in single quotes", L"bad.xml", L"129"},
      {"resource that is not a ZIP archive", L"basic.xml", L"131"},
  };
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring out = std::wstring(tmp) + L"qv_toolkit_child.txt";
    DeleteFileW(out.c_str());
    SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_OUT", out.c_str());
    SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_LAYOUT", c.layout);
    SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_RESOURCE", c.resource);
    std::wstring cmd =
        L"\"" + OwnPath() + L"\" --gtest_filter=ToolkitChild.DISABLED_LayoutFailure --gtest_also_run_disabled_tests";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000));
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(1u, code);
    FILE* f = _wfopen(out.c_str(), L"r, ccs=UTF-8");
    ASSERT_NE(nullptr, f) << "the child saw no message box";
    wchar_t line[256];
    std::wstring lines[4];
    for (auto& l : lines) {
      if (fgetws(line, 256, f)) {
        l = line;
        while (!l.empty() && (l.back() == L'\n' || l.back() == L'\r')) l.pop_back();
      }
    }
    fclose(f);
    EXPECT_EQ(L"加载资源文件失败", lines[0]);
    EXPECT_EQ(L"Quorvane", lines[1]) << "the caption";
    EXPECT_EQ(L"1", lines[2]) << "MB_ICONERROR";
    EXPECT_EQ(L"0", lines[3]) << "no owner";
  }
  SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_OUT", nullptr);
  SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_LAYOUT", nullptr);
  SetEnvironmentVariableW(L"QV_TOOLKIT_CHILD_RESOURCE", nullptr);
}

}  // namespace

namespace {
// Deleting the object of a live window keeps later messages away from it.
TEST(ToolkitLifetime, DeletedObjectGetsNoMessages) {
  if (!g_hInstance) g_hInstance = GetModuleHandleW(nullptr);
  auto* w = new TestWnd(L"basic.xml");
  // No WindowHolder is used, because this test deletes the object itself while the window is still
  // alive.
  HWND hwnd = w->Create(nullptr, L"t", WS_OVERLAPPEDWINDOW, 0);
  ASSERT_NE(nullptr, hwnd);
  delete w;
  EXPECT_EQ(nullptr, CWindowWnd::FromHandle(hwnd));
  // The two messages take different routes: the sent one goes straight to the window procedure,
  // and the posted one also passes the loop's pre-translation when it is pumped.
  SendMessageW(hwnd, kPrivateMessage, 0, 0);
  PostMessageW(hwnd, WM_APP + 7, 0, 0);
  PumpToolkit(50);  // neither the window procedure nor the pre-translation touches the object
  // The native window outlives its object, so the test has to destroy it by handle. This also
  // shows that the window still handles its own destruction with no object attached.
  EXPECT_TRUE(DestroyWindow(hwnd));
}
}  // namespace
