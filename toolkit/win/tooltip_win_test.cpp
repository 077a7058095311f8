// The tooltip under Wine (real mouse input): shown once the pointer has rested on a control with
// a tip, gone when it moves onto another control or out of the window.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "toolkit/win/toolkit_test_util.h"

using qv::test::MouseTo;
using qv::test::PumpToolkit;
using qv::test::PumpToolkitUntil;
using qv::test::TestWnd;
using qv::test::WindowHolder;

namespace {

TEST(ToolkitInput, TooltipAfterTheDelayAndGoneOnLeave) {
  auto* w = new TestWnd(L"states.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 300, Y = 500;
  h.PlaceAt(X, Y);
  MouseTo(X + 150, Y + 100);
  PumpToolkit(200);
  CPaintManagerUI& pm = w->GetPaintManager();
  CControlUI* st = w->FindControl(L"st");
  MouseTo(X + 50, Y + 50);
  DWORD t0 = GetTickCount();
  PumpToolkit(250);
  EXPECT_EQ(nullptr, pm.GetTooltipControl()) << "not before the 400 ms rest";
  ASSERT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() != nullptr; }, 3000));
  EXPECT_GE(GetTickCount() - t0, 350u);
  HWND tip = pm.GetTooltipWindow();
  ASSERT_NE(nullptr, tip);
  EXPECT_EQ(st, pm.GetTooltipControl());
  wchar_t cls[64] = {};
  GetClassNameW(tip, cls, 64);
  EXPECT_STREQ(L"tooltips_class32", cls);
  LONG style = GetWindowLongW(tip, GWL_STYLE);
  EXPECT_TRUE(style & TTS_NOPREFIX);
  EXPECT_TRUE(style & TTS_ALWAYSTIP);
  EXPECT_TRUE(PumpToolkitUntil([&] { return IsWindowVisible(tip) != FALSE; }, 1000));
  // Onto another control: gone.
  MouseTo(X + 150, Y + 50);
  ASSERT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() == nullptr; }, 2000));
  EXPECT_TRUE(PumpToolkitUntil([&] { return !IsWindowVisible(tip); }, 1000));
  // Back, then out of the window: gone again.
  MouseTo(X + 50, Y + 50);
  ASSERT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() != nullptr; }, 3000));
  MouseTo(X + 600, Y + 300);
  EXPECT_TRUE(PumpToolkitUntil([&] { return pm.GetTooltipControl() == nullptr && !IsWindowVisible(tip); }, 2000));
}

}  // namespace
