// The window's fonts under Wine: the declared fonts and the default font as they are created, and
// text drawn with them.
#include <gtest/gtest.h>

#include "toolkit/win/toolkit_test_util.h"

using qv::test::ScreenGrab;
using qv::test::ShowAt;
using qv::test::TestWnd;
using qv::test::WindowHolder;
using qv::win::CFontTable;

namespace {

LOGFONTW LogOf(HFONT f) {
  LOGFONTW lf = {};
  GetObjectW(f, sizeof lf, &lf);
  return lf;
}

TEST(ToolkitFonts, DeclaredAndDefaultFonts) {
  auto* w = new TestWnd(L"fonts.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  CPaintManagerUI& pm = w->GetPaintManager();
  EXPECT_EQ(3, pm.GetFontCount()) << "a Font without name takes no number";
  LOGFONTW gui = LogOf(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  // Wine reports Windows 7 or later by default: the standard face is "微软雅黑".
  EXPECT_STREQ(L"微软雅黑", CFontTable::StandardFace());

  LOGFONTW f0 = LogOf(pm.GetFontHandle(0));
  EXPECT_STREQ(L"Arial", f0.lfFaceName) << "size 9: its own face";
  EXPECT_EQ(-9, f0.lfHeight);
  EXPECT_EQ(gui.lfWeight, f0.lfWeight);
  EXPECT_EQ(DEFAULT_CHARSET, f0.lfCharSet);

  LOGFONTW f1 = LogOf(pm.GetFontHandle(1));
  EXPECT_STREQ(L"微软雅黑", f1.lfFaceName) << "size 20: the standard face";
  EXPECT_EQ(-20, f1.lfHeight);
  EXPECT_EQ(gui.lfWeight + 700, f1.lfWeight);
  EXPECT_FALSE(f1.lfItalic);

  LOGFONTW f2 = LogOf(pm.GetFontHandle(2));
  EXPECT_TRUE(f2.lfItalic);
  EXPECT_EQ(gui.lfWeight, f2.lfWeight) << "bold \"True\" is not true";
  EXPECT_EQ(-14, f2.lfHeight);

  LOGFONTW d = LogOf(pm.GetDefaultFontHandle());
  EXPECT_STREQ(L"微软雅黑", d.lfFaceName);
  EXPECT_EQ(gui.lfHeight, d.lfHeight);
  EXPECT_EQ(gui.lfWeight, d.lfWeight);
  EXPECT_EQ(DEFAULT_CHARSET, d.lfCharSet);
  EXPECT_EQ(pm.GetDefaultFontHandle(), pm.GetFontHandle(-1));
  EXPECT_EQ(pm.GetDefaultFontHandle(), pm.GetFontHandle(9)) << "a number that names no font";
  // Width, quality and pitch come from the GUI font.
  EXPECT_EQ(gui.lfQuality, f1.lfQuality);
  EXPECT_EQ(gui.lfPitchAndFamily, f1.lfPitchAndFamily);
}

// Text rows with dark pixels inside a client rectangle of the grab.
int InkHeight(const ScreenGrab& g, int x0, int y0, int x1, int y1) {
  int first = -1, last = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((g.At(x, y) & 0xFF) < 0x80) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

TEST(ToolkitFonts, DeclaredFontDrawsTallerThanTheDefault) {
  WindowHolder h(new TestWnd(L"fonts.xml"));
  ASSERT_NE(nullptr, h.Create());
  const int X = 100, Y = 300;
  ShowAt(h, X, Y);
  ScreenGrab g(X, Y, 300, 120);
  int deflt = InkHeight(g, X + 0, Y + 0, X + 150, Y + 60);
  int declared = InkHeight(g, X + 150, Y + 0, X + 300, Y + 60);
  int none9 = InkHeight(g, X + 0, Y + 60, X + 150, Y + 120);
  EXPECT_GT(deflt, 4) << "the default font draws";
  EXPECT_GT(declared, deflt + 4) << "20-pixel font " << declared << " rows, default " << deflt;
  EXPECT_EQ(deflt, none9) << "font 9 names no declared font: the default";
}

}  // namespace
