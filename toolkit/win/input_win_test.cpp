// Real mouse input under Wine (SendInput): button states and pictures under the pointer, the
// hand cursor.
#include <windows.h>

#include <gtest/gtest.h>

#include "toolkit/win/toolkit_test_util.h"

using qv::test::CentreOf;
using qv::test::MouseTo;
using qv::test::PumpToolkit;
using qv::test::PumpToolkitUntil;
using qv::test::TestWnd;
using qv::test::WindowHolder;

namespace {

void MouseButton(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof in);
}

uint32_t Screen(int x, int y) { return qv::test::ScreenPixel(x, y); }

TEST(ToolkitInput, ButtonStatesUnderTheMouse) {
  auto* w = new TestWnd(L"states.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 300, Y = 500;
  h.PlaceAt(X, Y);
  PumpToolkit(200);
  auto* st = static_cast<CButtonUI*>(w->FindControl(L"st"));
  ASSERT_NE(nullptr, st);
  const int bx = X + 50, by = Y + 50;  // the button's centre on screen
  MouseTo(X + 150, Y + 100);
  PumpToolkit(150);
  EXPECT_EQ(0xFF0000u, Screen(bx, by)) << "normal picture";

  MouseTo(bx, by);
  ASSERT_TRUE(PumpToolkitUntil([&] { return st->IsHot(); }, 2000));
  PumpToolkit(100);
  EXPECT_EQ(0x00FF00u, Screen(bx, by)) << "hot picture";
  // The hand cursor over a button.
  SendMessageW(h.hwnd, WM_SETCURSOR, WPARAM(h.hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)), GetCursor());

  MouseButton(true);
  ASSERT_TRUE(PumpToolkitUntil([&] { return st->IsPushed(); }, 2000));
  PumpToolkit(100);
  EXPECT_EQ(0xFFFF00u, Screen(bx, by)) << "pushed picture";
  EXPECT_EQ(st, w->GetPaintManager().GetInputRouter().GetFocus()) << "pressing gives the focus";

  // Captured: off the button the press shows normal, back on it pushed again.
  MouseTo(X + 150, Y + 100);
  ASSERT_TRUE(PumpToolkitUntil([&] { return !st->IsPushed(); }, 2000));
  PumpToolkit(100);
  EXPECT_EQ(0xFF0000u, Screen(bx, by));
  MouseTo(bx, by);
  ASSERT_TRUE(PumpToolkitUntil([&] { return st->IsPushed(); }, 2000));
  MouseButton(false);
  ASSERT_TRUE(PumpToolkitUntil([&] { return !w->clicks.empty(); }, 2000));
  EXPECT_EQ(L"st", w->clicks[0]);
  EXPECT_FALSE(st->IsPushed());

  // Released off the button: no click.
  MouseButton(true);
  PumpToolkit(100);
  MouseTo(X + 150, Y + 100);
  PumpToolkit(100);
  MouseButton(false);
  PumpToolkit(200);
  EXPECT_EQ(1u, w->clicks.size());

  // Space with the focus is a click too.
  PostMessageW(h.hwnd, WM_KEYDOWN, VK_SPACE, 0);
  PumpToolkit(100);
  EXPECT_EQ(2u, w->clicks.size());
}

}  // namespace
