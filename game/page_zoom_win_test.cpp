// The page zoom of the game window (Ctrl with plus, minus and 0; game/page_zoom_win.h) in process,
// with the keys given as real keyboard input and the optical zoom observed through the stand-in for
// the browser's command target (game/game_comfort_test_util.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_comfort_test_util.h"

namespace {

using namespace qv::test::comfort;

class GamePageZoom : public GameComfortTest {};

// ---- Zoom.

TEST_F(GamePageZoom, ZoomKeysGiveTheSequenceOfZoomValues) {
  CGameWnd* game = EnterGame("zoom");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  KeyRecorder keys(PageWindow(game));
  std::vector<Key> upTo300, downTo50, heldPlus;
  for (int i = 0; i < 22; ++i) upTo300.insert(upTo300.end(), {{VK_OEM_PLUS, false}, {VK_OEM_PLUS, true}});
  for (int i = 0; i < 27; ++i) downTo50.insert(downTo50.end(), {{VK_SUBTRACT, false}, {VK_SUBTRACT, true}});
  heldPlus = {{VK_ADD, false}, {VK_ADD, false}, {VK_ADD, false}, {VK_ADD, true}};
  auto withCtrl = [](std::vector<Key> k) {
    k.insert(k.begin(), Key{VK_CONTROL, false});
    k.push_back(Key{VK_CONTROL, true});
    return k;
  };
  std::vector<int> upValues, downValues;
  for (int v = 110; v <= 300; v += 10) upValues.push_back(v);
  upValues.insert(upValues.end(), {300, 300});  // at the top
  for (int v = 290; v >= 50; v -= 10) downValues.push_back(v);
  downValues.insert(downValues.end(), {50, 50});  // at the bottom

  struct Row {
    const char* label;
    std::vector<Key> keys;
    WORD lastKey;  // its release ends the row
    std::vector<int> zooms;
  } rows[] = {
      {"Ctrl + main plus", CtrlTap(VK_OEM_PLUS), VK_OEM_PLUS, {110}},
      {"Ctrl + keypad plus", CtrlTap(VK_ADD), VK_ADD, {120}},
      {"Ctrl + main minus", CtrlTap(VK_OEM_MINUS), VK_OEM_MINUS, {110}},
      {"Ctrl + keypad minus", CtrlTap(VK_SUBTRACT), VK_SUBTRACT, {100}},
      {"Ctrl + keypad minus again", CtrlTap(VK_SUBTRACT), VK_SUBTRACT, {90}},
      {"Ctrl + 0", CtrlTap('0'), '0', {100}},
      {"Ctrl held, main plus 22 times: up to 300 and no further", withCtrl(upTo300), VK_OEM_PLUS, upValues},
      {"Ctrl held, keypad minus 27 times: down to 50 and no further", withCtrl(downTo50), VK_SUBTRACT, downValues},
      {"Ctrl + keypad 0 from 50", CtrlTap(VK_NUMPAD0), VK_NUMPAD0, {100}},
      {"Ctrl + keypad plus held: every auto-repeat steps", withCtrl(heldPlus), VK_ADD, {110, 120, 130}},
      {"Ctrl + 0 from 130", CtrlTap('0'), '0', {100}},
  };
  for (const Row& r : rows) {
    g_log.execs.clear();
    g_log.events.clear();
    const int ups = keys.Ups(r.lastKey), ctrlUps = keys.Ups(VK_CONTROL);
    SendKeys(r.keys);
    ASSERT_TRUE(PumpUntil([&] { return keys.Ups(r.lastKey) > ups && keys.Ups(VK_CONTROL) > ctrlUps; }, 5000))
        << r.label;
    qv::test::PumpQueued();
    EXPECT_EQ(ZoomValues(), r.zooms) << r.label << ": actual " << Join(ZoomValues()) << ", expected " << Join(r.zooms);
    for (const ExecCall& c : g_log.execs) {
      EXPECT_EQ(c.browser, game->Browser()) << r.label;
      EXPECT_EQ(c.cmd, OLECMDID_OPTICAL_ZOOM) << r.label;
      EXPECT_EQ(c.option, OLECMDEXECOPT_DONTPROMPTUSER) << r.label;
      EXPECT_EQ(c.vt, VT_I4) << r.label;
    }
    if (!r.zooms.empty()) {
      EXPECT_EQ(game->PageZoom(), r.zooms.back()) << r.label;
    }
  }
  EXPECT_EQ(g_log.refreshes, 0);
  EXPECT_FALSE(game->IsFullscreen());
  EXPECT_TRUE(IsZoomed(g));
}

TEST_F(GamePageZoom, ZoomKeysWithoutCtrlDoNothingButReachThePage) {
  CGameWnd* game = EnterGame("noctrl");
  ASSERT_NE(game, nullptr);
  KeyRecorder keys(PageWindow(game));
  struct Row {
    const char* label;
    std::vector<Key> keys;
    WORD key;
  } rows[] = {
      {"main plus", Tap(VK_OEM_PLUS), VK_OEM_PLUS},
      {"keypad plus", Tap(VK_ADD), VK_ADD},
      {"main minus", Tap(VK_OEM_MINUS), VK_OEM_MINUS},
      {"keypad minus", Tap(VK_SUBTRACT), VK_SUBTRACT},
      {"main 0", Tap('0'), '0'},
      {"keypad 0", Tap(VK_NUMPAD0), VK_NUMPAD0},
      {"Shift + main plus",
       {{VK_SHIFT, false}, {VK_OEM_PLUS, false}, {VK_OEM_PLUS, true}, {VK_SHIFT, true}},
       VK_OEM_PLUS},
  };
  for (const Row& r : rows) {
    const int downs = keys.Downs(r.key), ups = keys.Ups(r.key);
    SendKeys(r.keys);
    ASSERT_TRUE(keys.WaitUps(r.key, ups + 1)) << r.label;
    qv::test::PumpQueued();
    EXPECT_EQ(keys.Downs(r.key), downs + 1) << r.label << ": the press reaches the page";
    EXPECT_TRUE(g_log.execs.empty()) << r.label << ": " << Join(g_log.events);
  }
  // And with Ctrl the keys still reach it.
  const int downs = keys.Downs(VK_OEM_PLUS), ups = keys.Ups(VK_OEM_PLUS);
  SendKeys(CtrlTap(VK_OEM_PLUS));
  ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, ups + 1));
  EXPECT_EQ(keys.Downs(VK_OEM_PLUS), downs + 1) << "Ctrl + plus reaches the page as well";
  EXPECT_EQ(ZoomValues(), std::vector<int>{110});
  EXPECT_EQ(game->PageZoom(), 110);

  // The focus on the game window itself (as after a click on its frame) counts as in the window.
  ASSERT_TRUE(FocusOn(game->GetHWND()));
  SendKeys(CtrlTap(VK_OEM_PLUS));
  ASSERT_TRUE(PumpUntil([&] { return game->PageZoom() == 120; }, 3000)) << Join(g_log.events);
}

TEST_F(GamePageZoom, ZoomIsAppliedAgainAfterARefreshByF5OrTheMenu) {
  CGameWnd* game = EnterGame("refresh");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  KeyRecorder keys(PageWindow(game));

  // Not zoomed yet: a refresh zooms nothing.
  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_REFRESH, 0), 0);
  // SendMessageW returns once the command has been handled, so the log can be read at once. No
  // zoom follows the refresh because the player has set none yet.
  EXPECT_EQ(Join(g_log.events), Join(std::vector<std::string>{"refresh"}));

  SendKeys(CtrlTap(VK_OEM_PLUS));
  SendKeys(CtrlTap(VK_OEM_PLUS));
  // The recorder has seen no plus before these two taps, so the count to wait for is 2; the zoom
  // goes from 100 to 110 and then to 120.
  ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, 2));
  qv::test::PumpQueued();
  ASSERT_EQ(game->PageZoom(), 120);

  // The order counts: a zoom must come after its refresh. F5 refreshes on the press and again on
  // the release, so one tap gives two pairs.
  struct Row {
    const char* label;
    std::vector<Key> keys;  // empty: the settings menu's refresh command
    std::vector<std::string> events;
  } rows[] = {
      {"F5 press and release", Tap(VK_F5), {"refresh", "zoom 120", "refresh", "zoom 120"}},
      {"the menu's refresh", {}, {"refresh", "zoom 120"}},
  };
  for (const Row& r : rows) {
    g_log.events.clear();
    if (r.keys.empty()) {
      SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_REFRESH, 0), 0);
    } else {
      const int ups = keys.Ups(VK_F5);
      SendKeys(r.keys);
      ASSERT_TRUE(keys.WaitUps(VK_F5, ups + 1)) << r.label;
      qv::test::PumpQueued();
    }
    EXPECT_EQ(g_log.events, r.events) << r.label << ": actual " << Join(g_log.events) << ", expected "
                                      << Join(r.events);
  }

  // A zoom the browser refuses is not kept: the next refresh applies the last one it took.
  g_log.answer = E_FAIL;
  g_log.events.clear();
  SendKeys(CtrlTap(VK_OEM_PLUS));
  // The third release of plus in this test, after the two taps that set 120.
  ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, 3));
  qv::test::PumpQueued();
  EXPECT_EQ(game->PageZoom(), 120);
  g_log.answer = S_OK;
  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_REFRESH, 0), 0);
  // The refused 130 is in the log because the attempt is recorded, not its success; the refresh
  // then sends 120 again.
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"zoom 130", "refresh", "zoom 120"})) << Join(g_log.events);
}

}  // namespace
