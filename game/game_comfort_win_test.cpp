// The comfort keys' way to the game window in process (game/game_comfort_win.h): F11 and the Ctrl
// zoom keys act on the game window that holds the keyboard focus and on nothing else, with the keys
// given as real keyboard input (game/game_comfort_test_util.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_comfort_test_util.h"

namespace {

using namespace qv::test::comfort;

class GameComfort : public GameComfortTest {};

TEST_F(GameComfort, WithTwoGameWindowsF11TogglesTheFocusedOneOnce) {
  CGameWnd* older = EnterGame("older");
  ASSERT_NE(older, nullptr);
  CGameWnd* newer = EnterGame("newer");
  ASSERT_NE(newer, nullptr);
  ASSERT_EQ(GameWindows().size(), 2u) << "two hooks are installed";
  for (CGameWnd* game : {older, newer}) {
    CGameWnd* other = game == older ? newer : older;
    ASSERT_TRUE(FocusOn(PageWindow(game)));
    KeyRecorder keys(PageWindow(game));
    PressF11(keys);
    EXPECT_TRUE(game->IsFullscreen()) << (game == older ? "older" : "newer") << ": one toggle, not two";
    EXPECT_FALSE(other->IsFullscreen()) << "the other window is left alone";
    PressF11(keys);
    EXPECT_FALSE(game->IsFullscreen());
    // The zoom keys too: one step per press, in the focused window only.
    g_log = BrowserLog();
    SendKeys(CtrlTap(VK_OEM_PLUS));
    ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, 1));
    qv::test::PumpQueued();
    ASSERT_EQ(g_log.execs.size(), 1u) << Join(g_log.events);
    EXPECT_EQ(g_log.execs[0].browser, game->Browser());
    EXPECT_EQ(game->PageZoom(), 110);
    EXPECT_EQ(other->PageZoom(), game == older ? 100 : 110) << "each window has its own zoom";
  }
}

TEST_F(GameComfort, ComfortKeysOutsideTheGameWindowDoNothing) {
  CGameWnd* game = EnterGame("outside");
  ASSERT_NE(game, nullptr);
  OtherWindow other;
  ASSERT_TRUE(FocusOn(other.frame));
  KeyRecorder keys(other.frame);
  SendKeys(Tap(VK_F11));
  SendKeys(CtrlTap(VK_OEM_PLUS));
  SendKeys(CtrlTap('0'));
  ASSERT_TRUE(keys.WaitUps('0', 1));
  qv::test::PumpQueued();
  EXPECT_FALSE(game->IsFullscreen());
  EXPECT_TRUE(g_log.execs.empty()) << Join(g_log.events);
  EXPECT_EQ(keys.Downs(VK_F11), 1) << "the keys reach the focused window";
  EXPECT_EQ(keys.Downs(VK_OEM_PLUS), 1);
}

}  // namespace
