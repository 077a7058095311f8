// The frame of toolkit windows under Wine: hit-testing, rounded regions after a resize, the
// minimum and maximum size, centring.
#include <gtest/gtest.h>

#include "toolkit/win/toolkit_test_util.h"

using qv::test::TestWnd;
using qv::test::WindowHolder;

namespace {

// The rows are written for basic.xml's 300 by 200 window, so (299, 199) is its last pixel. The
// same client points are asked again once the window is maximised, where the answers near the
// edges must change.
TEST(ToolkitFrame, HitTestCodes) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 100, Y = 100;
  h.PlaceAt(X, Y);
  // WM_NCHITTEST carries screen coordinates in its LPARAM, while the rows are in client ones. The
  // conversion runs on every call, so the lambda still holds after maximising has moved the
  // window.
  auto hit = [&](int x, int y) {
    POINT pt{x, y};
    ClientToScreen(h.hwnd, &pt);
    return SendMessageW(h.hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  struct Row {
    const char* label;
    int x, y;
    LRESULT code;
  } rows[] = {
      {"top-left corner", 1, 1, HTTOPLEFT},
      {"top border", 150, 2, HTTOP},
      {"top-right corner", 297, 3, HTTOPRIGHT},
      {"left border", 3, 100, HTLEFT},
      {"right border", 296, 100, HTRIGHT},
      {"bottom-left corner", 0, 199, HTBOTTOMLEFT},
      {"bottom border", 150, 196, HTBOTTOM},
      {"bottom-right corner", 299, 199, HTBOTTOMRIGHT},
      {"caption over the title label", 100, 20, HTCAPTION},
      {"caption over the title bar", 160, 10, HTCAPTION},
      {"caption over a button", 190, 15, HTCLIENT},
      {"just below the caption band", 100, 34, HTCLIENT},
      {"body", 150, 100, HTCLIENT},
  };
  for (const Row& r : rows) EXPECT_EQ(r.code, hit(r.x, r.y)) << r.label;
  // Maximised: no resize borders.
  SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // Without this a failed maximise would show up below as wrong codes: (1, 1) is HTTOPLEFT in the
  // restored window.
  ASSERT_TRUE(IsZoomed(h.hwnd));
  EXPECT_EQ(HTCAPTION, hit(1, 1)) << "maximised: the corner is drag area";
  EXPECT_EQ(HTCLIENT, hit(1, 100)) << "maximised: no left border";
}

// The box's right and bottom are exclusive: a region whose last column is 319 gives right = 320.
RECT RegionBox(HRGN r) {
  RECT rc{};
  GetRgnBox(r, &rc);
  return rc;
}

TEST(ToolkitFrame, RoundedRegionAfterResize) {
  struct Case {
    const char* label;
    const wchar_t* layout;
    bool allFour;
  } cases[] = {{"roundcorner 2,2,2,2", L"basic.xml", true}, {"roundcorner 2,2", L"tip.xml", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WindowHolder h(new TestWnd(c.layout));
    ASSERT_NE(nullptr, h.Create());
    const int W = 320, H = 220;
    // The resize comes after creation, so a region still cut for the layout's first size would
    // fail the comparison below.
    SetWindowPos(h.hwnd, nullptr, 0, 0, W, H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // GetWindowRgn copies into a region that must already exist, hence the empty one. The copy
    // belongs to the test, which deletes it.
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(h.hwnd, got));
    HRGN want;
    if (c.allFour) {
      // CreateRoundRectRgn leaves out its last column and row, so W + 1 = 321 is passed to cover
      // columns 0 to 319.
      want = CreateRoundRectRgn(0, 0, W + 1, H + 1, 2, 2);
    } else {
      // The rounded shape ends above the window's bottom, and the rectangle from row 2 down to H
      // fills in both lower corners. Only the top two rows keep their rounding.
      want = CreateRoundRectRgn(0, 0, W + 1, H - 2, 2, 2);
      HRGN rect = CreateRectRgn(0, 2, W, H);
      CombineRgn(want, want, rect, RGN_OR);
      DeleteObject(rect);
      EXPECT_TRUE(PtInRegion(got, 0, H - 1)) << "square bottom-left corner";
      EXPECT_TRUE(PtInRegion(got, W - 1, H - 1)) << "square bottom-right corner";
    }
    // The same pixels (Wine's GetWindowRgn may hand back another band structure of the same set,
    // so EqualRgn is not used).
    int differing = 0;
    // The scan starts at -1 and runs past W and H so that a region one pixel too large is counted
    // too. PtInRegion promises only nonzero for a hit, hence the != 0 before comparing.
    for (int y = -1; y <= H + 1; ++y)
      for (int x = -1; x <= W + 1; ++x) differing += (PtInRegion(got, x, y) != 0) != (PtInRegion(want, x, y) != 0);
    EXPECT_EQ(0, differing);
    RECT box = RegionBox(got);
    EXPECT_EQ(W, box.right);
    EXPECT_EQ(H, box.bottom);
    DeleteObject(want);
    DeleteObject(got);
  }
  // No roundcorner: no region.
  WindowHolder plain(new TestWnd(L"paint.xml"));
  ASSERT_NE(nullptr, plain.Create());
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  // ERROR is also what GetWindowRgn returns for a window that has no region set.
  EXPECT_EQ(ERROR, GetWindowRgn(plain.hwnd, none));
  DeleteObject(none);
}

TEST(ToolkitFrame, MinMaxInfo) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(nullptr, h.Create());
  MONITORINFO mi = {sizeof mi};
  GetMonitorInfoW(MonitorFromWindow(h.hwnd, MONITOR_DEFAULTTONEAREST), &mi);
  MINMAXINFO mmi{};
  // Starting from 1 by 1 shows that the 250 by 150 below was written by the window and not left
  // over from the caller.
  mmi.ptMinTrackSize = POINT{1, 1};
  SendMessageW(h.hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
  EXPECT_EQ(250, mmi.ptMinTrackSize.x);
  EXPECT_EQ(150, mmi.ptMinTrackSize.y);
  EXPECT_EQ(mi.rcWork.right - mi.rcWork.left, mmi.ptMaxSize.x);
  EXPECT_EQ(mi.rcWork.bottom - mi.rcWork.top, mmi.ptMaxSize.y);
  // ptMaxPosition is relative to the monitor, whereas both rectangles are in virtual screen
  // coordinates. With a monitor starting at 1920 and a work area at 1980, the expected x is 60.
  EXPECT_EQ(mi.rcWork.left - mi.rcMonitor.left, mmi.ptMaxPosition.x);
  EXPECT_EQ(mi.rcWork.top - mi.rcMonitor.top, mmi.ptMaxPosition.y);
  EXPECT_EQ(mmi.ptMaxSize.x, mmi.ptMaxTrackSize.x);
  EXPECT_EQ(mmi.ptMaxSize.y, mmi.ptMaxTrackSize.y);
}

// A change of place that keeps the window's size is a move: the window is not asked for its size
// limits (the login pane is carried along on every move of the login window this way).
TEST(ToolkitFrame, AMoveThatKeepsTheSizeAsksForNoSizeLimits) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // Sets the size the first row must keep, before the hook starts counting. Each row is measured
  // against the one before it, so their order matters: the last is a resize only because the third
  // left 320 by 210.
  MoveWindow(h.hwnd, 100, 100, 300, 200, TRUE);
  int limitsAsked = 0;
  w->onCustom = [&](UINT msg, WPARAM, LPARAM, BOOL&) -> LRESULT {
    if (msg == WM_GETMINMAXINFO) ++limitsAsked;
    return 0;
  };
  struct Row {
    const char* label;
    int x, y, width, height;
    bool limitsAsked;
  } rows[] = {
      {"moved, the size kept", 140, 120, 300, 200, false},
      {"moved back, the size kept", 100, 100, 300, 200, false},
      {"resized", 100, 100, 320, 210, true},
      {"moved and resized", 130, 90, 300, 200, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    limitsAsked = 0;
    MoveWindow(h.hwnd, row.x, row.y, row.width, row.height, TRUE);
    RECT rc;
    GetWindowRect(h.hwnd, &rc);
    EXPECT_EQ(row.x, rc.left);
    EXPECT_EQ(row.y, rc.top);
    EXPECT_EQ(row.width, rc.right - rc.left);
    EXPECT_EQ(row.height, rc.bottom - rc.top);
    // Only whether the message came is compared, as its number per resize is not fixed here.
    EXPECT_EQ(row.limitsAsked, limitsAsked > 0) << limitsAsked << " WM_GETMINMAXINFO";
  }
  // The mark itself, as Windows would ask: only the size the window has already becomes SWP_NOSIZE.
  WINDOWPOS same{h.hwnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER};
  // The window is 300 by 200 again after the last row. The handler edits the WINDOWPOS in place,
  // so the result is read from its flags.
  SendMessageW(h.hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&same));
  EXPECT_EQ(UINT(SWP_NOZORDER | SWP_NOSIZE), same.flags);
  WINDOWPOS other{h.hwnd, nullptr, 0, 0, 300, 201, SWP_NOZORDER};
  SendMessageW(h.hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&other));
  EXPECT_EQ(UINT(SWP_NOZORDER), other.flags);
  WINDOWPOS wider{h.hwnd, nullptr, 0, 0, 301, 200, SWP_NOZORDER};
  SendMessageW(h.hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wider));
  EXPECT_EQ(UINT(SWP_NOZORDER), wider.flags) << "a wider window of the same height is a resize";
  // The hook holds limitsAsked by reference, and that local goes away before h does, so it is
  // removed while both still exist.
  w->onCustom = nullptr;
}

TEST(ToolkitFrame, CentreInTheWorkAreaOrOverTheOwner) {
  auto* owner = new TestWnd(L"basic.xml");
  WindowHolder ho(owner);
  ASSERT_NE(nullptr, ho.Create());
  ho.PlaceAt(200, 150);
  auto* w = new TestWnd(L"tip.xml");
  WindowHolder h(w);
  // h is declared after ho, so the owned window's holder is destroyed before its owner's.
  ASSERT_NE(nullptr, h.Create(ho.hwnd, 0));
  w->CenterWindow();
  RECT rc;
  GetWindowRect(h.hwnd, &rc);
  // The owner spans 200 to 500 and 150 to 350 and the tip is 160 by 30, which gives 350 - 80 = 270
  // and 250 - 15 = 235.
  EXPECT_EQ((200 + 500) / 2 - 160 / 2, rc.left);
  EXPECT_EQ((150 + 350) / 2 - 30 / 2, rc.top);
  // A hidden owner: the work area.
  ::ShowWindow(ho.hwnd, SW_HIDE);
  w->CenterWindow();
  GetWindowRect(h.hwnd, &rc);
  MONITORINFO mi = {sizeof mi};
  GetMonitorInfoW(MonitorFromWindow(h.hwnd, MONITOR_DEFAULTTONEAREST), &mi);
  // Halving the sum of both edges also holds for a work area that does not start at 0. One from 0
  // to 1920 puts the left edge at 960 - 80 = 880.
  EXPECT_EQ((mi.rcWork.left + mi.rcWork.right) / 2 - 80, rc.left);
  EXPECT_EQ((mi.rcWork.top + mi.rcWork.bottom) / 2 - 15, rc.top);
}

}  // namespace
