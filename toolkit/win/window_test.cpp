// The window base under Wine: creation, the dispatch rule, the toolkit defaults, the skin source.
#include <gtest/gtest.h>

#include "app/messages.h"
#include "toolkit/win/toolkit_test_util.h"

using qvtk::PumpToolkit;
using qvtk::PumpToolkitUntil;
using qvtk::TestWnd;
using qvtk::WindowHolder;

namespace {

TEST(ToolkitCreate, BuildsTheLayoutAndSizesTheWindow) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(nullptr, h.Create());
  RECT rc;
  GetClientRect(h.hwnd, &rc);
  EXPECT_EQ(300, rc.right);
  EXPECT_EQ(200, rc.bottom);
  GetWindowRect(h.hwnd, &rc);
  EXPECT_EQ(300, rc.right - rc.left) << "the whole window is client area";
  EXPECT_NE(nullptr, h.wnd->FindControl(L"title"));
  EXPECT_EQ(nullptr, h.wnd->FindControl(L"Title")) << "names are case-sensitive";
  EXPECT_EQ(h.hwnd, h.wnd->GetHWND());
  EXPECT_EQ(h.hwnd, h.wnd->GetPaintManager().GetPaintWindow());
}

}  // namespace

namespace {
TEST(ToolkitPaintSmoke, BackgroundColourOnScreen) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(nullptr, h.Create());
  h.PlaceAt(100, 100);
  // Painting happens while messages are handled, so they are pumped before the screen is read.
  PumpToolkit(300);
  // Screen points are the window's place plus an offset: (150, 150) in the window is (250, 250) on
  // the screen.
  EXPECT_EQ(0x2040C0u, qvtest::ScreenPixel(100 + 150, 100 + 150));
  EXPECT_EQ(0x102030u, qvtest::ScreenPixel(100 + 20, 100 + 20));
  // EXPECT failures do not end the test, so the screenshot is also saved when a colour is wrong.
  qvtest::SaveScreenshot("toolkit_smoke");
}
}  // namespace
