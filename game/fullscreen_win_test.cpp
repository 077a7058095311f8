// Fullscreen (F11) of the game window (game/fullscreen_win.h) in process, with the keys given as
// real keyboard input (game/game_comfort_test_util.h): the monitor covered and the placement given
// back, the key's repeats, the tray, the confirmation and F5 while fullscreen.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_comfort_test_util.h"

namespace {

using namespace qv::test::comfort;

// Drives the real game window in and out of fullscreen with injected keys and compares its state
// before, during and after. Each test enters the game through the fixture, which leaves the window
// maximised with the page focused, and most presses go through PressF11, which waits until the
// release has reached the page. ExpectFullscreen then checks the covered state as a whole. A
// KeyRecorder subclasses the page window and shows that the keys still arrive there, while g_log
// counts refreshes and zoom commands.
class GameFullscreen : public GameComfortTest {};

// ---- Fullscreen.

TEST_F(GameFullscreen, F11CoversTheMonitorAndF11AgainRestoresThePlacementMaximisedOrNormal) {
  CGameWnd* game = EnterGame("fullscreen");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  // The recorder is reached through one static pointer, so two of them must not be alive at once.
  KeyRecorder keys(PageWindow(game));
  struct Row {
    const char* label;
    bool maximised;
    RECT normal;  // the normal placement set before, for the row in its normal size
  } rows[] = {
      {"maximised", true, {}},
      {"normal size", false, {60, 50, 60 + 960, 50 + 640}},
      {"maximised again", true, {}},
  };
  {
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(g, MONITOR_DEFAULTTONEAREST), &mi);
    if (EqualRect(&mi.rcWork, &mi.rcMonitor))
      std::printf(
          "[ note     ] Wine gap: no taskbar on the Xvfb, the work area is the whole monitor %s (and "
          "SPI_SETWORKAREA leaves the monitor's work area as it is), so covering the monitor rather "
          "than the work area is not told apart here\n",
          RectText(mi.rcMonitor).c_str());
  }
  // The rows share one window and each starts in the state the last one left, which is why the
  // maximise and restore commands are sent conditionally. The third row checks that maximising
  // still works after a fullscreen round trip from the normal size.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    if (r.maximised) {
      if (!IsZoomed(g)) SendMessageW(g, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else {
      if (IsZoomed(g)) SendMessageW(g, WM_SYSCOMMAND, SC_RESTORE, 0);
      MoveWindow(g, r.normal.left, r.normal.top, r.normal.right - r.normal.left, r.normal.bottom - r.normal.top, TRUE);
    }
    PumpUntil([&] { return (IsZoomed(g) != FALSE) == r.maximised; }, 3000);
    qv::test::PumpQueued();
    ASSERT_EQ(IsZoomed(g) != FALSE, r.maximised);
    // F11 is injected as keyboard input and goes to whichever window has the focus, so the page
    // must hold it first.
    ASSERT_TRUE(FocusOn(PageWindow(game)));
    WINDOWPLACEMENT before = {};
    before.length = sizeof before;
    GetWindowPlacement(g, &before);
    const RECT rectBefore = WindowRect(g);
    const RECT browserBefore{game->Browser()->GetRect().left, game->Browser()->GetRect().top,
                             game->Browser()->GetRect().right, game->Browser()->GetRect().bottom};
    EXPECT_EQ(browserBefore.top, 34) << "below the title bar";

    // Counts start afresh for each row: one press after entering, two presses and two releases
    // after leaving.
    keys.Clear();
    PressF11(keys);
    ExpectFullscreen(game, "after F11");
    EXPECT_EQ(keys.Downs(VK_F11), 1) << "F11 still reaches the page";
    EXPECT_EQ(GetFocus(), PageWindow(game)) << "the page keeps the focus";

    PressF11(keys);
    EXPECT_FALSE(game->IsFullscreen());
    EXPECT_TRUE(TitleBarShown(game)) << "the title bar is back";
    EXPECT_EQ(IsZoomed(g) != FALSE, r.maximised);
    RECT after = WindowRect(g);
    EXPECT_TRUE(EqualRect(&rectBefore, &after)) << "window " << RectText(after) << ", before " << RectText(rectBefore);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    GetWindowPlacement(g, &wp);
    EXPECT_EQ(wp.showCmd, before.showCmd);
    // This matters for the maximised rows too. Entering fullscreen makes the monitor's rectangle
    // the normal position, so if Leave did not put the old one back, a later restore would give a
    // window as large as the monitor.
    EXPECT_TRUE(EqualRect(&wp.rcNormalPosition, &before.rcNormalPosition))
        << "normal position " << RectText(wp.rcNormalPosition) << ", before " << RectText(before.rcNormalPosition);
    EXPECT_EQ(game->Browser()->GetRect().top, 34) << "the browser below the title bar again";
    EXPECT_NE(GetWindowLongW(g, GWL_STYLE) & WS_THICKFRAME, 0) << "the sizing frame is back";
    // The title bar's maximise and restore buttons show the state the window is in.
    EXPECT_EQ(game->FindControl(L"btn_sys_restore")->IsVisible(), r.maximised);
    EXPECT_EQ(game->FindControl(L"btn_sys_max")->IsVisible(), !r.maximised);
    EXPECT_EQ(keys.Downs(VK_F11), 2);
    EXPECT_EQ(keys.Ups(VK_F11), 2);
  }
  // The log is reset in SetUp and not between rows, so this covers all six presses.
  EXPECT_EQ(g_log.refreshes, 0) << "F11 refreshes nothing";
  EXPECT_TRUE(g_log.execs.empty()) << "and zooms nothing";
}

TEST_F(GameFullscreen, F11AutoRepeatAndReleaseDoNotToggle) {
  CGameWnd* game = EnterGame("repeat");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  const RECT maximised = WindowRect(g);
  KeyRecorder keys(PageWindow(game));
  // The rows depend on their order: the first turns fullscreen on, the second turns it off, the
  // third leaves it off. The first two hold an even number of key-downs, 2 and 4, so if repeats
  // toggled as well, both would end where they began and fail.
  struct Row {
    const char* label;
    std::vector<Key> keys;
    bool fullscreenAfter;
  } rows[] = {
      {"press, one repeat, release: one toggle", {{VK_F11, false}, {VK_F11, false}, {VK_F11, true}}, true},
      {"press, three repeats, release: one toggle",
       {{VK_F11, false}, {VK_F11, false}, {VK_F11, false}, {VK_F11, false}, {VK_F11, true}},
       false},
      {"a lone release: no toggle", {{VK_F11, true}}, false},
  };
  for (const Row& r : rows) {
    keys.Clear();
    SendKeys(r.keys);
    ASSERT_TRUE(keys.WaitUps(VK_F11, 1)) << r.label;
    qv::test::PumpQueued();
    EXPECT_EQ(game->IsFullscreen(), r.fullscreenAfter) << r.label;
    // The presses after the first come as auto-repeat: the keystroke says the key was down.
    int downs = 0;
    for (const KeyRecorder::Seen& s : keys.seen()) {
      if (s.msg != WM_KEYDOWN) continue;
      // Bit 30 of a key message's lParam is the key's previous state: 0 for the first press, 1 for
      // a repeat. The lone release records no presses and so checks nothing here.
      EXPECT_EQ((s.flags >> 30) & 1, downs > 0 ? 1 : 0) << r.label << ": press " << downs;
      ++downs;
    }
  }
  EXPECT_TRUE(IsZoomed(g));
  RECT actual = WindowRect(g);
  EXPECT_TRUE(EqualRect(&actual, &maximised))
      << "back maximised: " << RectText(actual) << ", maximised " << RectText(maximised);
}

TEST_F(GameFullscreen, HidingToTheTrayAndBackKeepsFullscreen) {
  CGameWnd* game = EnterGame("tray");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  const RECT maximised = WindowRect(g);
  KeyRecorder keys(PageWindow(game));
  PressF11(keys);
  ExpectFullscreen(game, "before the tray");

  TNotifyUI click;
  click.sType = L"click";
  // The button sits in the title bar that fullscreen hides, yet it can still be found by name, and
  // the click is handed straight to the window's handler.
  click.pSender = game->FindControl(L"btn_hide");
  ASSERT_NE(click.pSender, nullptr);
  game->OnControlClick(click);
  EXPECT_FALSE(IsWindowVisible(g)) << "hidden";
  // NIM_MODIFY fails for an icon that does not exist, so resending the tip serves as a test for
  // the icon's presence, here and again after the return.
  NOTIFYICONDATAW probe = game->TrayIconData();
  probe.uFlags = NIF_TIP;
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &probe)) << "the tray icon is shown";

  // F11 while hidden changes nothing.
  SendKeys(Tap(VK_F11));
  qv::test::PumpQueued();
  // Toggle returns early for a window that is not visible. PressF11 is avoided here because it
  // insists on the release reaching the page.
  EXPECT_TRUE(game->IsFullscreen());

  // Stands in for the shell's callback, which carries the mouse message in lParam.
  SendMessageW(g, WM_TRAY_NOTIFY, IDI_GAME, WM_LBUTTONDBLCLK);
  PumpUntil([&] { return IsWindowVisible(g) != FALSE; }, 3000);
  qv::test::PumpQueued();
  ExpectFullscreen(game, "back from the tray");
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &probe)) << "the icon is gone";

  ASSERT_TRUE(FocusOn(PageWindow(game)));
  PressF11(keys);
  EXPECT_FALSE(game->IsFullscreen());
  EXPECT_TRUE(IsZoomed(g));
  EXPECT_TRUE(TitleBarShown(game));
  RECT after = WindowRect(g);
  EXPECT_TRUE(EqualRect(&after, &maximised)) << RectText(after) << ", maximised " << RectText(maximised);
}

TEST_F(GameFullscreen, ConfirmationAndClosingWorkFromFullscreen) {
  CGameWnd* game = EnterGame("close");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  {
    KeyRecorder keys(PageWindow(game));
    PressF11(keys);
  }
  ExpectFullscreen(game, "fullscreen");
  EXPECT_FALSE(IsWindowVisible(Login())) << "the login window is hidden while the game runs";

  {
    // The answerer has to exist before the close command, because SendMessageW does not return
    // until the modal box has been answered.
    qv::test::MessageBoxAnswerer no(IDNO);
    SendMessageW(g, WM_SYSCOMMAND, SC_CLOSE, 0);
    qv::test::SeenMessageBox box = no.Join();
    EXPECT_TRUE(box.seen) << "the confirmation shows";
    EXPECT_EQ(box.owner, g);
    EXPECT_EQ(box.text, L"确定要退出《Quorvane》吗？");
  }
  qv::test::PumpQueued();
  ASSERT_TRUE(IsWindow(g));
  ExpectFullscreen(game, "after No");

  // Alt+F4 in the page, answered Yes: the window goes and the login window comes back.
  ASSERT_TRUE(FocusOn(PageWindow(game)));
  qv::test::MessageBoxAnswerer yes(IDYES);
  SendKeys({{VK_MENU, false}, {VK_F4, false}, {VK_F4, true}, {VK_MENU, true}});
  // The keys are taken from the queue, and the box runs, only while this thread pumps.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(g); }, 10000)) << "Yes destroys the game window";
  EXPECT_TRUE(yes.Join().seen) << "Alt+F4 asks too";
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(Login()) != FALSE; }, 3000)) << "the login window is back";
  EXPECT_EQ(g_pGameBrowser, nullptr);
}

TEST_F(GameFullscreen, F5RefreshesOnPressAndReleaseInFullscreen) {
  CGameWnd* game = EnterGame("f5");
  ASSERT_NE(game, nullptr);
  KeyRecorder keys(PageWindow(game));
  PressF11(keys);
  ExpectFullscreen(game, "fullscreen");
  // Cleared after entering fullscreen, so the counts below belong to F5 alone. The recording
  // functions stay installed.
  g_log = BrowserLog();
  SendKeys(Tap(VK_F5));
  ASSERT_TRUE(keys.WaitUps(VK_F5, 1));
  qv::test::PumpQueued();
  // One tap gives two refreshes, one for the key going down and one for it coming up, although the
  // page sees a single press.
  EXPECT_EQ(g_log.refreshes, 2) << "press and release";
  EXPECT_EQ(keys.Downs(VK_F5), 1) << "F5 still reaches the page";
  EXPECT_TRUE(g_log.execs.empty()) << "a page never zoomed is not zoomed by a refresh";
  EXPECT_TRUE(game->IsFullscreen()) << "F5 leaves fullscreen alone";
}

}  // namespace
