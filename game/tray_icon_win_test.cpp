// The game window's notification-area icon (game/tray_icon_win.h) in process
// (game/game_stage_test_util.h): the hide button and the icon's data, its mouse messages and its
// menu; a shell that refuses the icon and a taskbar that starts anew, with a test double at
// Shell_NotifyIconW.
#include "game/game_stage_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qv::test::stage;

// ---- The shell's test double: records every call of the icon and refuses the ones it is told to
// refuse; the others reach the shell itself.

struct ShellCall {
  DWORD message;
  DWORD size;
  HWND hwnd;
  UINT id;
  std::wstring tip;
};

struct ShellDouble {
  std::vector<ShellCall> calls;
  bool refuseAdd = false;
  bool refuseModify = false;
};
ShellDouble g_shell;

BOOL WINAPI RecordingShell(DWORD message, PNOTIFYICONDATAW data) {
  g_shell.calls.push_back({message, data->cbSize, data->hWnd, data->uID, data->szTip});
  if ((message == NIM_ADD && g_shell.refuseAdd) || (message == NIM_MODIFY && g_shell.refuseModify)) return FALSE;
  return Shell_NotifyIconW(message, data);
}

const char* MessageName(DWORD m) {
  switch (m) {
    case NIM_ADD: return "NIM_ADD";
    case NIM_MODIFY: return "NIM_MODIFY";
    case NIM_DELETE: return "NIM_DELETE";
  }
  return "other";
}

std::string Sequence(const std::vector<DWORD>& messages) {
  std::string out;
  for (DWORD m : messages) out += std::string(out.empty() ? "" : ", ") + MessageName(m);
  return "[" + out + "]";
}

std::string CallSequence() {
  std::vector<DWORD> messages;
  for (const ShellCall& c : g_shell.calls) messages.push_back(c.message);
  return Sequence(messages);
}

class GameTrayIcon : public GameStageTest {
 protected:
  void SetUp() override {
    g_shell = ShellDouble();
    qv::game::SetShellNotifyIconForTest(&RecordingShell);
    GameStageTest::SetUp();
  }
  void TearDown() override {
    g_shell.refuseAdd = g_shell.refuseModify = false;
    GameStageTest::TearDown();
    qv::game::SetShellNotifyIconForTest(nullptr);
  }
  // What a taskbar that has just started sends to every top-level window.
  static void SendTaskbarCreated(HWND g) { SendMessageW(g, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0); }
};

// ---- The tray icon and its menu.

TEST_F(GameTrayIcon, HideButtonMovesTheWindowToTheTrayAndADoubleClickBringsItBack) {
  const std::string title = "gs8 tray 托盘";
  CGameWnd* game = EnterGameWithTitle("tray", title);
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000));
  RECT before;
  GetWindowRect(g, &before);

  g_shell.calls.clear();
  HideToTray(game);
  EXPECT_FALSE(IsWindowVisible(g));
  const NOTIFYICONDATAW& nid = game->TrayIconData();
  const qv::game::DllVersion shell = qv::game::Shell32Version();
  EXPECT_EQ(nid.cbSize, qv::game::TrayIconDataSize(shell))
      << "the size for shell32 " << shell.major << "." << shell.minor << "." << shell.build;
  EXPECT_EQ(nid.hWnd, g);
  EXPECT_EQ(nid.uID, 107u);
  EXPECT_EQ(nid.uFlags, 7u);
  EXPECT_EQ(nid.uCallbackMessage, 1127u);
  EXPECT_NE(nid.hIcon, nullptr) << "the icon group 107";
  EXPECT_EQ(std::wstring(nid.szTip), qv::ToWide(U8(title)));
  EXPECT_EQ(nid.szInfo[0], L'\0');
  EXPECT_EQ(nid.dwState, 0u);
  EXPECT_TRUE(TrayIconShown(game)) << "the shell has the icon";

  // Single clicks, movement and the other buttons do nothing.
  const UINT ignored[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDBLCLK};
  for (UINT m : ignored) {
    SendMessageW(g, WM_TRAY_NOTIFY, 107, m);
    EXPECT_FALSE(IsWindowVisible(g)) << "mouse message " << m;
  }
  EXPECT_TRUE(TrayIconShown(game));

  SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(g));
  EXPECT_TRUE(IsZoomed(g)) << "maximised stays maximised";
  RECT after;
  GetWindowRect(g, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_FALSE(TrayIconShown(game)) << "the double-click removed the icon";
  EXPECT_EQ(CallSequence(), "[NIM_ADD, NIM_DELETE]") << "the shell asked once to add and once to remove";
  for (const ShellCall& call : g_shell.calls) EXPECT_EQ(call.size, nid.cbSize);

  // A window in its normal size comes back in that size.
  SendMessageW(g, WM_SYSCOMMAND, SC_RESTORE, 0);
  MoveWindow(g, 70, 60, 820, 560, TRUE);
  qv::test::PumpQueued();
  GetWindowRect(g, &before);
  HideToTray(game);
  EXPECT_FALSE(IsWindowVisible(g));
  SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(g));
  EXPECT_FALSE(IsZoomed(g));
  GetWindowRect(g, &after);
  EXPECT_TRUE(EqualRect(&before, &after)) << "came back at " << after.left << "," << after.top << " "
                                          << after.right - after.left << "x" << after.bottom - after.top;
}

TEST_F(GameTrayIcon, TrayTipIsTheTitleCutTo127Characters) {
  CGameWnd* game = EnterGameWithTitle("longtip", "gs8 long");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  struct Case {
    const char* label;
    std::wstring title;
    std::wstring tip;
  };
  std::wstring long200;
  for (int i = 0; i < 200; ++i) long200 += static_cast<wchar_t>(i % 2 ? L'龙' : L'a' + i % 26);
  const Case cases[] = {
      {"200 characters", long200, long200.substr(0, 127)},
      {"127 characters", long200.substr(0, 127), long200.substr(0, 127)},
      {"128 characters", long200.substr(0, 128), long200.substr(0, 127)},
      {"empty", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qv::game::StoreGameTitle(c.title);
    HideToTray(game);
    const NOTIFYICONDATAW& nid = game->TrayIconData();
    EXPECT_EQ(std::wstring(nid.szTip), c.tip);
    EXPECT_EQ(nid.szTip[127], L'\0');
    EXPECT_TRUE(TrayIconShown(game));
    SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(g));
  }
  qv::test::PumpQueued();
  EXPECT_TRUE(IsWindow(g)) << "the process keeps running";
}

TEST_F(GameTrayIcon, TrayMenuOffersExitAndNoLeavesTheWindowHidden) {
  CGameWnd* game = EnterGameWithTitle("traymenu", "gs8 tray menu");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  HideToTray(game);
  ASSERT_FALSE(IsWindowVisible(g));
  ASSERT_TRUE(TrayIconShown(game));

  // The pointer where the menu fits below and right of it: left at a screen edge (by an earlier
  // program on the same display), it would push the menu away from the pointer.
  SetCursorPos(400, 300);
  POINT cursor;
  GetCursorPos(&cursor);
  // Opens the tray menu of the hidden window and lets the watcher act on it. A player's right-click
  // on the icon always comes after the hide has reached the display: under Wine the hide's X
  // focus-out, taken later, would close a menu opened for the window meanwhile (see
  // WaitForDisplay), so the test lets it arrive first, as scenario 07 of the end-to-end tests does.
  auto trayMenu = [&](MenuWatcher::Action action) {
    EXPECT_TRUE(qv::test::WaitForDisplay()) << "the hide reached the display";
    MenuWatcher watcher(action);
    SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_RBUTTONUP);  // returns when the menu has closed
    return watcher.Join();
  };
  {
    SeenMenu menu = trayMenu(MenuWatcher::Cancel);
    ASSERT_TRUE(menu.seen) << "the tray menu opened for the hidden window";
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0], L"退出");
    EXPECT_EQ(menu.ids[0], static_cast<UINT>(ID_ICON_EXIT));
    EXPECT_TRUE(menu.closed);
    EXPECT_LE(std::abs(menu.rect.left - cursor.x) + std::abs(menu.rect.top - cursor.y), 2)
        << "the menu at " << menu.rect.left << "," << menu.rect.top << ", cursor at " << cursor.x << "," << cursor.y;
  }
  qv::test::PumpQueued();
  EXPECT_FALSE(IsWindowVisible(g)) << "the menu itself changes nothing";
  EXPECT_TRUE(TrayIconShown(game));

  // Choosing "退出" in the menu asks; No leaves the window hidden and the icon in place.
  {
    qv::test::MessageBoxAnswerer no(IDNO);
    // Chosen with the keyboard in the menu; the command arrives as a posted WM_COMMAND, whose
    // confirmation the answerer closes while the queue is pumped.
    ASSERT_TRUE(trayMenu(MenuWatcher::ChooseFirst).seen) << "the tray menu opened again";
    ASSERT_TRUE(qv::test::PumpUntil([&] { return !CommandPending(g); }, 5000)) << "the posted command was taken";
    qv::test::SeenMessageBox box = no.Join();
    ASSERT_TRUE(box.seen) << "the menu's item reached the exit confirmation";
    EXPECT_EQ(box.text, L"确定要退出《Quorvane》吗？");
    EXPECT_EQ(box.caption, L"提示：");
    EXPECT_EQ(box.owner, g);
  }
  qv::test::PumpQueued();
  EXPECT_TRUE(IsWindow(g));
  EXPECT_FALSE(IsWindowVisible(g)) << "No leaves the window hidden";
  EXPECT_TRUE(TrayIconShown(game)) << "and the icon in place";
  EXPECT_FALSE(IsWindowVisible(Login()));

  // Yes while hidden: the icon goes, the login window comes back, the game window is destroyed.
  NOTIFYICONDATAW nid = game->TrayIconData();
  {
    qv::test::MessageBoxAnswerer yes(IDYES);
    SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_ICON_EXIT, 0), 0);
    ASSERT_TRUE(yes.Join().seen);
  }
  ASSERT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(g); }, 5000));
  qv::test::PumpQueued();
  nid.uFlags = NIF_TIP;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid)) << "the icon is gone";
  EXPECT_TRUE(IsWindowVisible(Login()));
}

// ---- A shell that refuses the icon, and a taskbar that starts anew.

TEST_F(GameTrayIcon, RefusedIconLeavesTheWindowOnScreenAndTheNextHideTriesAgain) {
  CGameWnd* game = EnterGameWithTitle("refused", "gs8 refused");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000));

  // No taskbar yet, or one that timed out: the shell refuses the icon.
  g_shell.refuseAdd = true;
  g_shell.calls.clear();
  HideToTray(game);
  qv::test::PumpQueued();
  EXPECT_EQ(CallSequence(), "[NIM_ADD]") << "the icon was asked for";
  EXPECT_TRUE(IsWindowVisible(g)) << "without an icon the window stays on screen";
  EXPECT_TRUE(IsZoomed(g));
  EXPECT_FALSE(TrayIconShown(game));

  // A taskbar that starts meanwhile finds no icon of the window to add again.
  g_shell.calls.clear();
  SendTaskbarCreated(g);
  EXPECT_EQ(CallSequence(), "[]");
  EXPECT_TRUE(IsWindowVisible(g));

  // The next "隐藏到托盘" asks again, and with the icon taken the window goes to the tray.
  g_shell.refuseAdd = false;
  g_shell.calls.clear();
  HideToTray(game);
  EXPECT_EQ(CallSequence(), "[NIM_ADD]");
  EXPECT_FALSE(IsWindowVisible(g));
  EXPECT_TRUE(TrayIconShown(game));
  SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(g));
  EXPECT_FALSE(TrayIconShown(game));
}

TEST_F(GameTrayIcon, TaskbarCreatedAddsTheShownIconAgain) {
  CGameWnd* game = EnterGameWithTitle("taskbar", "gs8 taskbar 任务栏");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  const std::wstring tip = qv::ToWide(U8("gs8 taskbar 任务栏"));
  // The shell as it stands when the new taskbar announces itself.
  enum Shell { LostTheIcon, StillHasIt, RefusesIt };
  struct Case {
    const char* label;
    bool hidden;  // the window went to the tray before
    Shell shell;
    std::vector<DWORD> calls;
    bool visibleAfter, shownAfter;
  };
  const Case cases[] = {
      {"Explorer restarted: the icon is added again", true, LostTheIcon, {NIM_ADD}, false, true},
      {"announced again while the shell has the icon: it stays", true, StillHasIt, {NIM_ADD, NIM_MODIFY}, false, true},
      {"the new taskbar refuses the icon: the window comes back", true, RefusesIt, {NIM_ADD, NIM_MODIFY}, true, false},
      {"the window on screen has no icon to add", false, LostTheIcon, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.hidden) {
      HideToTray(game);
      ASSERT_FALSE(IsWindowVisible(g));
      ASSERT_TRUE(TrayIconShown(game));
      if (c.shell != StillHasIt) {
        NOTIFYICONDATAW lost = game->TrayIconData();
        ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &lost)) << "the old shell's icon goes with it";
        ASSERT_FALSE(TrayIconShown(game));
      }
    }
    g_shell.refuseAdd = g_shell.refuseModify = c.shell == RefusesIt;
    g_shell.calls.clear();
    SendTaskbarCreated(g);
    qv::test::PumpQueued();
    g_shell.refuseAdd = g_shell.refuseModify = false;
    EXPECT_EQ(CallSequence(), Sequence(c.calls));
    for (const ShellCall& call : g_shell.calls) {
      EXPECT_EQ(call.hwnd, g);
      EXPECT_EQ(call.id, 107u);
      EXPECT_EQ(call.size, game->TrayIconData().cbSize);
      EXPECT_EQ(call.tip, tip) << "the same data as at the hide";
    }
    EXPECT_EQ(IsWindowVisible(g) != FALSE, c.visibleAfter);
    EXPECT_EQ(TrayIconShown(game), c.shownAfter);
    if (c.visibleAfter) {
      EXPECT_TRUE(IsZoomed(g)) << "back in the size it had";
    } else {
      // Back as the player brings it: a double-click on the icon the new taskbar shows.
      SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
      EXPECT_TRUE(IsWindowVisible(g));
      EXPECT_FALSE(TrayIconShown(game));
    }
  }
}

}  // namespace
