// The game window and the tip window at 1.5x, in process (game/game_stage_test_util.h), the
// windows' DPI given through the DPI seam (Wine cannot give a window a DPI of its own).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/game_stage_test_util.h"
#include "toolkit/win/window_dpi.h"

namespace {

using namespace qv::test::stage;

int SeamDpi(HWND) { return 144; }

class GameScale : public GameStageTest {
 protected:
  void SetUp() override {
    qv::win::SetWindowDpiSourceForTesting(&SeamDpi);
    GameStageTest::SetUp();
  }
  void TearDown() override {
    GameStageTest::TearDown();
    qv::win::SetWindowDpiSourceForTesting(nullptr);
  }
};

TEST_F(GameScale, TitleBarAndTipAtOnePointFive) {
  CGameWnd* game = EnterGameWithTitle("scaled", "gs8 scaled");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000)) << "opens maximised";
  EXPECT_EQ(game->GetPaintManager().GetScale().dpi, 144);
  // The title bar: 34 high at 1x, 51 at 1.5x; its drag area with it.
  CControlUI* title = game->FindControl(L"label_title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetRect().bottom - title->GetRect().top, 51);
  RECT wr;
  GetWindowRect(g, &wr);
  EXPECT_EQ(SendMessageW(g, WM_NCHITTEST, 0, MAKELPARAM(wr.left + title->GetRect().left + 5, wr.top + 45)), HTCAPTION);

  // The tip: 160 x 30 at 1x, 240 x 45 at 1.5x, centred over the game window.
  SendMessageW(g, WM_SYSCOMMAND, SC_RESTORE, 0);
  MoveWindow(g, 40, 30, 1350, 900, TRUE);
  qv::test::PumpQueued();
  SendMessageW(g, WM_CACHE_CLEARED, 0, 0);
  std::vector<HWND> tips = TipWindows();
  ASSERT_EQ(tips.size(), 1u);
  RECT tr;
  GetWindowRect(tips[0], &tr);
  EXPECT_EQ(tr.right - tr.left, 240);
  EXPECT_EQ(tr.bottom - tr.top, 45);
  POINT tc = CentreOf(tips[0]), gc = CentreOf(g);
  EXPECT_LE(std::abs(tc.x - gc.x), 1) << "tip centre x " << tc.x << ", game window centre x " << gc.x;
  EXPECT_LE(std::abs(tc.y - gc.y), 1) << "tip centre y " << tc.y << ", game window centre y " << gc.y;
}

}  // namespace
