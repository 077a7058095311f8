// The login window and its pane at display scales, in process, the window's DPI given through the
// DPI seam (Wine cannot give a window a DPI of its own). The harness's screen is 1600 x 1000, so
// at 1.5x and 2x the login window takes the largest scale that fits (141 DPI).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "login/login_wnd.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/win_test_util.h"
#include "toolkit/win/window_dpi.h"

namespace {

int g_dpi = 96;
int SeamDpi(HWND) { return g_dpi; }

struct Place {
  int x, y, width, height;
};

Place PlaceOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return Place{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The children of the login window's client object that EVENT_OBJECT_LOCATIONCHANGE named, in
// order, recorded by an out-of-context hook of this process.
HWND g_watched = nullptr;
std::string g_moved;
void CALLBACK RecordMove(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (hwnd == g_watched && object == OBJID_CLIENT) g_moved += (g_moved.empty() ? "" : ",") + std::to_string(child);
}

RECT WorkAreaOf(HWND h) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcWork;
}

class LoginScale : public qv::test::LauncherTest {
 protected:
  // The login window's scale and place, the pane's place (its offset from the window's corner,
  // its size) and the layered frame's width (the window's).
  void ExpectScaleAndPlaces(int scale, Place login, Place paneOffset) {
    EXPECT_EQ(m_pLogin->GetPaintManager().GetScale().dpi, scale);
    const Place got = PlaceOf(Login());
    EXPECT_EQ(got.x, login.x);
    EXPECT_EQ(got.y, login.y);
    EXPECT_EQ(got.width, login.width);
    EXPECT_EQ(got.height, login.height);
    const Place pane = PlaceOf(m_pLogin->PaneWindow());
    EXPECT_EQ(pane.x - got.x, paneOffset.x);
    EXPECT_EQ(pane.y - got.y, paneOffset.y);
    EXPECT_EQ(pane.width, paneOffset.width);
    EXPECT_EQ(pane.height, paneOffset.height);
    RedrawWindow(Login(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(m_pLogin->GetPaintManager().GetLayeredSize().cx, login.width) << "the layered frame is the new size";
  }
  void SetUp() override { qv::win::SetWindowDpiSourceForTesting(&SeamDpi); }
  void TearDown() override {
    ShutDownLauncher();
    qv::win::SetWindowDpiSourceForTesting(nullptr);
    g_dpi = 96;
  }
};

TEST_F(LoginScale, WindowSizeAndPanePlaceAtEachDpi) {
  struct Row {
    const char* label;
    int dpi;
    int scale;  // the scale the window takes
    SIZE size;
    Place pane;  // offset from the window's corner, and size
  } rows[] = {
      {"96: as it always was", 96, 96, {996, 681}, {290, 172, 516, 320}},
      {"120: fits at 1.25x", 120, 120, {1245, 851}, {363, 215, 645, 400}},
      {"144: 1494 x 1022 does not fit 1000 high, 141 does", 144, 141, {1463, 1000}, {426, 253, 758, 470}},
      {"192: 141 is the largest that fits", 192, 141, {1463, 1000}, {426, 253, 758, 470}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    g_dpi = r.dpi;
    ASSERT_TRUE(StartLauncher());
    ASSERT_TRUE(WaitForPane(10000));
    const RECT work = WorkAreaOf(Login());
    ASSERT_EQ(work.right - work.left, 1600) << "the harness's screen";
    ASSERT_EQ(work.bottom - work.top, 1000) << "the harness's screen";
    EXPECT_EQ(m_pLogin->GetPaintManager().GetScale().dpi, r.scale);
    const Place login = PlaceOf(Login());
    EXPECT_EQ(login.width, r.size.cx);
    EXPECT_EQ(login.height, r.size.cy);
    const Place pane = PlaceOf(m_pLogin->PaneWindow());
    EXPECT_EQ(pane.x - login.x, r.pane.x);
    EXPECT_EQ(pane.y - login.y, r.pane.y);
    EXPECT_EQ(pane.width, r.pane.width);
    EXPECT_EQ(pane.height, r.pane.height);
    ShutDownLauncher();
  }
}

TEST_F(LoginScale, DpiChangedKeepsTheFitRuleAndMovesThePane) {
  g_dpi = 96;
  ASSERT_TRUE(StartLauncher());
  ASSERT_TRUE(WaitForPane(10000));
  // Onto a 1.5x monitor: Windows suggests the window at 1.5 times its size, which is taller than
  // the work area; the login window takes its fit size there instead.
  g_dpi = 144;
  g_watched = Login();
  g_moved.clear();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr, &RecordMove,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  RECT suggested{40, 0, 40 + 1494, 1022};
  SendMessageW(Login(), WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&suggested));
  qv::test::PumpQueued();
  UnhookWinEvent(hook);
  // Screen readers hear that every child moved: the six buttons and the login page (7).
  EXPECT_EQ(g_moved, "1,2,3,4,5,6,7");
  ExpectScaleAndPlaces(141, {40, 0, 1463, 1000}, {426, 253, 758, 470});
}

// Back from the fit scale: at 141 on the harness's 1600 x 1000 (1463 x 1000) the window comes
// onto a 1x monitor. Windows suggests its size scaled linearly, 975 x 667; the window takes its
// layout's 996 x 681, so that its background matches its controls, and the pane its 1x place.
TEST_F(LoginScale, DpiChangedFromTheFitScaleTakesTheLayoutsSize) {
  g_dpi = 144;
  ASSERT_TRUE(StartLauncher());
  ASSERT_TRUE(WaitForPane(10000));
  ASSERT_EQ(m_pLogin->GetPaintManager().GetScale().dpi, 141);
  g_dpi = 96;
  RECT suggested{100, 50, 100 + 975, 50 + 667};
  SendMessageW(Login(), WM_DPICHANGED, MAKEWPARAM(96, 96), LPARAM(&suggested));
  qv::test::PumpQueued();
  ExpectScaleAndPlaces(96, {100, 50, 996, 681}, {290, 172, 516, 320});
}

}  // namespace
