// Drawing under Wine: colours, pictures (premultiplied blending, dest cut, stretching, fade),
// fonts, the layered path, and the frame: hit-testing, rounded regions, minimum size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/win/memory_dc.h"
#include "toolkit/win/paint_cache.h"
#include "toolkit/win/toolkit_test_util.h"
#include "tools/testsupport/wine_differs.h"

using qv::test::CentreOf;
using qv::test::PumpToolkit;
using qv::test::PumpToolkitUntil;
using qv::test::TestWnd;
using qv::test::WindowHolder;

namespace {

// The screen's pixels in a rectangle, 0x00RRGGBB, read once.
struct ScreenGrab {
  // The rectangle's origin in screen coordinates, kept because At takes screen positions and
  // subtracts it.
  int left = 0, top = 0, width = 0, height = 0;
  // Row by row from the top, width entries to a row.
  std::vector<uint32_t> px;
  ScreenGrab(int x, int y, int w, int h)
      : left(x), top(y), width(w), height(h), px(qv::test::CaptureScreen(RECT{x, y, x + w, y + h})) {
    // Guarantees w * h entries whatever the capture returned, so At stays inside the vector for a
    // point of the rectangle; entries added here are 0 and read as black.
    px.resize(size_t(w) * h);
  }
  // Takes screen coordinates, not offsets into the grab, and does not check them: a point outside
  // the rectangle gives a wrong index. For a grab at (100, 100) that is 200 wide, At(110, 150)
  // reads entry 50 * 200 + 10 = 10010.
  uint32_t At(int x, int y) const { return px[size_t(y - top) * width + (x - left)]; }
};

// Pads to six digits, but a value with a nonzero top byte prints up to eight, so ARGB pixels of a
// layered bitmap come out with their alpha.
std::string Hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "%06X", v);
  return b;
}

// Each channel within `tol` of the expected one.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tol) {
  // Red, green and blue are compared one by one, and bits 24 to 31 are ignored. With tol 1,
  // 0x81007E passes for 0x80007F; a difference taken over the whole number would not show that.
  for (int shift : {16, 8, 0}) {
    int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tol)
      return ::testing::AssertionFailure() << "actual " << Hex(actual) << ", expected " << Hex(expected) << " ±" << tol;
  }
  return ::testing::AssertionSuccess();
}

// Puts a window at a place of the screen and paints it.
void ShowAt(WindowHolder& h, int x, int y) {
  // The move comes first, so the paint happens at the final place. RDW_UPDATENOW has WM_PAINT
  // handled before RedrawWindow returns, and the pumping afterwards handles what is still queued
  // before the caller reads the screen.
  h.PlaceAt(x, y);
  RedrawWindow(h.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpToolkit(200);
}

// ---------------------------------------------------------------- pictures and colours

TEST(ToolkitPaint, ColoursAndPictures) {
  WindowHolder h(new TestWnd(L"paint.xml"));
  ASSERT_NE(nullptr, h.Create());
  const int X = 100, Y = 100;
  ShowAt(h, X, Y);
  // Starts at the window's own position, so the x and y of each row below are offsets from its
  // top-left corner.
  ScreenGrab g(X, Y, 200, 100);
  qv::test::SaveScreenshot("toolkit_paint");
  struct Row {
    // The tolerance is 0 where a plain colour or an opaque picture is expected exactly, and 1 to 3
    // where blending, fading or JPEG decoding rounds.
    const char* label;
    int x, y;
    uint32_t rgb;
    int tol;
  } rows[] = {
      {"root bkcolor", 190, 90, 0x0000FF, 0},
      // half_red.png: red with alpha 128, premultiplied (128,0,0), over blue: (128, 0, 255 - 128).
      {"premultiplied picture blended over the background", 10, 10, 0x80007F, 1},
      {"dest 0,0,28,28 draws into the left 28 pixels", 50, 10, 0x00FF00, 0},
      {"the button's bkcolor right of dest", 80, 10, 0xFF0000, 0},
      {"dest larger than the control: inside", 130, 10, 0x00FF00, 0},
      {"dest larger than the control: cut at its right edge", 150, 10, 0x0000FF, 0},
      {"dest larger than the control: cut at its bottom edge", 130, 30, 0x0000FF, 0},
      {"opaque picture stretched to the control", 10, 50, 0xFFFF00, 0},
      {"missing picture: bkcolor still drawn", 50, 50, 0x00FF00, 0},
      // fade 128 over blue: white·128/255 + blue·127/255.
      {"fade 128", 90, 50, 0x8080FF, 2},
      {"JPEG picture", 130, 50, 0x282828, 3},
      {"bkcolor #FFFFFF has alpha 0 and draws nothing", 170, 50, 0x0000FF, 0},
  };
  // EXPECT rather than ASSERT, so one wrong colour does not hide the results of the rows after it.
  for (const Row& r : rows) EXPECT_TRUE(Near(g.At(X + r.x, Y + r.y), r.rgb, r.tol)) << r.label;
}

TEST(ToolkitPaint, PicturesDecodedOncePerWindowAndName) {
  auto* w = new TestWnd(L"paint.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  ShowAt(h, 100, 100);
  CPaintManagerUI& pm = w->GetPaintManager();
  // half_red, green (two descriptions), yellow, nope (missing), white, title\bk.jpg.
  const size_t n = pm.GetPictureCacheSize();
  // The missing picture counts as well: a failed lookup takes an entry like a decoded one, and the
  // second paint below must not add another.
  EXPECT_EQ(6u, n);
  // Paints the whole window again; if a paint bypassed the cache or stored under a new key, the
  // count would grow.
  RedrawWindow(h.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PumpToolkit(50);
  EXPECT_EQ(n, pm.GetPictureCacheSize());
  const UiPicture* half = pm.GetPicture(u"half_red.png", u"", 0);
  ASSERT_NE(nullptr, half);
  EXPECT_EQ(half, pm.GetPicture(u"half_red.png", u"", 0)) << "served from the cache";
  EXPECT_TRUE(half->hasAlpha);
  const qv::win::PicturePixels* px = pm.GetPicturePixels(*half);
  ASSERT_NE(nullptr, px);
  // Pixels are 0xAARRGGBB: alpha 0x80, and red 255 * 128 / 255 = 128 = 0x80. Unpremultiplied, the
  // same pixel would be 0x80FF0000.
  EXPECT_EQ(0x80800000u, (*px)[0]) << "alpha premultiplied into the colour";
  const UiPicture* green = pm.GetPicture(u"green.png", u"", 0);
  ASSERT_NE(nullptr, green);
  EXPECT_FALSE(green->hasAlpha);
  EXPECT_EQ(nullptr, pm.GetPicture(u"nope.png", u"", 0));
  // Mask colour: the matching pixels become transparent black.
  const UiPicture* masked = pm.GetPicture(u"green.png", u"", 0xFF00FF00u);
  ASSERT_NE(nullptr, masked);
  // The same file was opaque without a mask, so the mask has to be part of what identifies a
  // cached picture; otherwise this call would get the earlier entry back.
  EXPECT_TRUE(masked->hasAlpha);
  EXPECT_EQ(0u, (*pm.GetPicturePixels(*masked))[0]);
  // Another window decodes its own.
  auto* w2 = new TestWnd(L"paint.xml");
  WindowHolder h2(w2);
  ASSERT_NE(nullptr, h2.Create());
  // Both windows are alive here, so differing addresses really mean two pictures and not memory
  // used again.
  EXPECT_NE(half, w2->GetPaintManager().GetPicture(u"half_red.png", u"", 0));
}

// ---------------------------------------------------------------- fonts

LOGFONTW LogOf(HFONT f) {
  // Zeroed first, so a failed GetObjectW gives an empty face name and zero sizes, not stray
  // values.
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
  // The stock GUI font is the yardstick: attributes that a Font element does not set are expected
  // to equal its values, so the test holds whatever that font is on the machine.
  LOGFONTW gui = LogOf(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  // Wine reports Windows 7 or later by default: the standard face is "微软雅黑".
  EXPECT_STREQ(L"微软雅黑", CPaintManagerUI::StandardFontFace());

  LOGFONTW f0 = LogOf(pm.GetFontHandle(0));
  EXPECT_STREQ(L"Arial", f0.lfFaceName) << "size 9: its own face";
  // A negative lfHeight asks GDI for a character height, without the internal leading; a positive
  // one would mean the cell height and give smaller glyphs.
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
  // Compares handles, not descriptions: the fallback must hand out the default font itself and not
  // an equal copy.
  EXPECT_EQ(pm.GetDefaultFontHandle(), pm.GetFontHandle(-1));
  EXPECT_EQ(pm.GetDefaultFontHandle(), pm.GetFontHandle(9)) << "a number that names no font";
  // Width, quality and pitch come from the GUI font.
  EXPECT_EQ(gui.lfQuality, f1.lfQuality);
  EXPECT_EQ(gui.lfPitchAndFamily, f1.lfPitchAndFamily);
}

// Text rows with dark pixels inside a client rectangle of the grab.
int InkHeight(const ScreenGrab& g, int x0, int y0, int x1, int y1) {
  // Gives the distance from the first to the last row with ink, so blank rows between them count
  // too. Ink in rows 12 to 20 gives 20 - 12 + 1 = 9. The lower and right bounds are exclusive, and
  // coordinates are screen ones, as At expects.
  int first = -1, last = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((g.At(x, y) & 0xFF) < 0x80) {
        if (first < 0) first = y;
        last = y;
        // One dark pixel is enough for a row, so the rest of it is skipped.
        break;
      }
  // Without any ink, first is still -1 and the height is 0, which the caller's lower bound on the
  // default font then catches.
  return first < 0 ? 0 : last - first + 1;
}

TEST(ToolkitFonts, DeclaredFontDrawsTallerThanTheDefault) {
  WindowHolder h(new TestWnd(L"fonts.xml"));
  ASSERT_NE(nullptr, h.Create());
  const int X = 100, Y = 300;
  ShowAt(h, X, Y);
  ScreenGrab g(X, Y, 300, 120);
  // The layout is measured in cells of 150 by 60 pixels: default font top left, declared font top
  // right, font 9 below the default one.
  int deflt = InkHeight(g, X + 0, Y + 0, X + 150, Y + 60);
  int declared = InkHeight(g, X + 150, Y + 0, X + 300, Y + 60);
  int none9 = InkHeight(g, X + 0, Y + 60, X + 150, Y + 120);
  EXPECT_GT(deflt, 4) << "the default font draws";
  // The margin of 4 rows keeps a small difference in glyph shapes from passing as a larger font.
  EXPECT_GT(declared, deflt + 4) << "20-pixel font " << declared << " rows, default " << deflt;
  EXPECT_EQ(deflt, none9) << "font 9 names no declared font: the default";
}

// ---------------------------------------------------------------- layered windows

TEST(ToolkitLayered, DrawsThroughTheLayeredBitmap) {
  // A plain window behind, so that what the layered window leaves transparent has a colour.
  auto* back = new TestWnd(L"paint.xml");
  WindowHolder hb(back);
  ASSERT_NE(nullptr, hb.Create());
  auto* w = new TestWnd(L"layered.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 500, Y = 100;
  // Both windows go to the same place, so one screen point shows either the layered window or,
  // where that is transparent, the one behind it.
  ShowAt(hb, X, Y);
  ShowAt(h, X, Y);
  ASSERT_TRUE(GetWindowLongW(h.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) << "added at the first paint";
  CPaintManagerUI& pm = w->GetPaintManager();
  // The pointer goes straight into the window's bitmap, so later paints show through it without
  // another call. It is not read again after the resize at the end, which replaces the bitmap.
  const uint32_t* bits = pm.GetLayeredBits();
  ASSERT_NE(nullptr, bits);
  EXPECT_EQ(200, pm.GetLayeredSize().cx);
  EXPECT_EQ(100, pm.GetLayeredSize().cy);
  // The row length of 200 is the layered width checked just above; dib(190, 90) reads entry 90 *
  // 200 + 190 = 18190.
  auto dib = [&](int x, int y) { return bits[size_t(y) * 200 + x]; };
  EXPECT_EQ(0xFFFFFFFFu, dib(5, 90)) << "opaque picture keeps alpha 255";
  EXPECT_EQ(0u, dib(150, 50)) << "fully transparent part stays 0";
  // Black text is drawn as (0,0,1): GDI leaves alpha 0, the fix-up makes it 255.
  int textPixels = 0, tx = -1, ty = -1;
  // Leaves tx and ty at the last text pixel found in row order. That point is used again below, on
  // the screen and after the label is hidden.
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 90; ++x)
      if (dib(x, y) == 0xFF000001u) {
        ++textPixels;
        tx = x;
        ty = y;
      }
  EXPECT_GT(textPixels, 20);
  PumpToolkit(200);
  qv::test::SaveScreenshot("toolkit_layered");
  ScreenGrab g(X, Y, 200, 100);
  EXPECT_EQ(0xFFFFFFu, g.At(X + 5, Y + 90));
  EXPECT_EQ(0x0000FFu, g.At(X + 190, Y + 90)) << "the window behind shows through";
  // The count above is only an EXPECT, so the test gets here even when no text pixel was found.
  // Then tx is -1 and must not be used as an index.
  ASSERT_GE(tx, 0);
  EXPECT_TRUE(Near(g.At(X + tx, Y + ty), 0x000001, 1)) << "the text is visible";
  // Repainting a part clears and repaints only that part.
  CControlUI* label = w->FindControl(L"black");
  ASSERT_NE(nullptr, label);
  label->SetVisible(false);
  // Paints the pending area at once instead of waiting for the queue, so the bitmap is current
  // when it is read.
  UpdateWindow(h.hwnd);
  PumpToolkit(100);
  EXPECT_EQ(0xFFFFFFFFu, dib(tx, ty)) << "the text is gone, the white picture under it remains";
  // Only the invalid area is cleared and painted again; the rest of the bitmap is kept.
  uint32_t* writable = const_cast<uint32_t*>(bits);
  // Plants a value the layout does not draw at a point that is otherwise 0. Its survival shows
  // that a paint left the point alone, its disappearance that the point was cleared.
  writable[size_t(90) * 200 + 190] = 0xFF123456u;
  RECT part{0, 0, 50, 50};
  InvalidateRect(h.hwnd, &part, FALSE);
  UpdateWindow(h.hwnd);
  EXPECT_EQ(0xFF123456u, dib(190, 90)) << "outside the invalid area";
  InvalidateRect(h.hwnd, nullptr, FALSE);
  UpdateWindow(h.hwnd);
  EXPECT_EQ(0u, dib(190, 90)) << "cleared when invalid";
  // A new size recreates the bitmap.
  SetWindowPos(h.hwnd, nullptr, 0, 0, 180, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(h.hwnd);
  EXPECT_EQ(180, pm.GetLayeredSize().cx);
  EXPECT_EQ(90, pm.GetLayeredSize().cy);
}

// A blended picture drawn at its own size as the first thing onto the cleared bitmap is copied,
// not blended: the frame is the one GDI's blend gives, which a first call that draws nothing (a
// transparent fill) forces.
TEST(ToolkitLayered, FirstPictureOntoTheClearedBitmapMatchesTheBlend) {
  auto* w = new TestWnd(L"layered_states.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  // The pictures of the layout, from the window's own cache (no paint needed).
  CPaintManagerUI& pm = w->GetPaintManager();
  const UiPicture* shape = pm.GetPicture(u"halfshape.png", u"", 0);
  const UiPicture* half = pm.GetPicture(u"half_red.png", u"", 0);
  ASSERT_TRUE(shape && half) << "pictures of the layout";
  // Builds a blended picture call. Callers pass a target and a source of equal size, since the
  // copy in question applies to pictures drawn unscaled.
  auto picture = [](const UiPicture* p, UiRect target, UiRect source) {
    qv::win::DrawCall c;
    c.kind = qv::win::DrawCall::Picture;
    c.rc = target;
    c.source = source;
    c.blend = true;
    c.handle = p->native;
    c.picture = p;
    return c;
  };
  qv::win::DrawCall clip, pop, nothing;
  // Opens a clip of 55 by 35 pixels that pop closes again; the two must stay paired around the
  // picture.
  clip.kind = qv::win::DrawCall::Push;
  clip.rc = UiRect{5, 5, 60, 40};
  pop.kind = qv::win::DrawCall::Pop;
  // The colour is left at its default, which paints nothing. Its only effect is to stand first in
  // the list, so that the picture after it no longer does.
  nothing.kind = qv::win::DrawCall::Fill;
  nothing.rc = UiRect{0, 0, 1, 1};
  const UiRect all{0, 0, 200, 100}, red{0, 0, 20, 20};
  // Source and target have the same size in every case. The picture partly outside runs from -7 to
  // 193, still 200 wide, and the part of a picture is 80 by 50 on both sides.
  struct Case {
    const char* label;
    std::vector<qv::win::DrawCall> calls;
  } cases[] = {
      {"at its own size", {picture(shape, all, all)}},
      {"half transparent", {picture(half, UiRect{7, 3, 27, 23}, red), picture(shape, all, all)}},
      {"partly outside the bitmap", {picture(shape, UiRect{-7, -5, 193, 95}, all)}},
      {"a part of the picture", {picture(shape, UiRect{60, 10, 140, 60}, UiRect{50, 20, 130, 70})}},
      {"inside an open clip", {clip, picture(shape, all, all), pop}},
  };
  // Smaller than the 200 by 100 picture, so copying also has to cut at the right and bottom edges.
  constexpr int W = 150, H = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each run has its own bitmap and its own frame cache, so nothing composed by the first run
    // can end up in the second.
    auto compose = [&](bool forceBlend) {
      // A copy, because Compose is given the list by move and the case's own list is needed for
      // the second run.
      std::vector<qv::win::DrawCall> calls = c.calls;
      if (forceBlend) calls.insert(calls.begin(), nothing);
      CMemoryDC dib;
      EXPECT_TRUE(dib.CreateDib(W, H));
      if (!dib) return std::vector<uint32_t>();
      CFrameCache cache;
      cache.Compose(dib.GetDC(), dib.GetBits(), SIZE{W, H}, RECT{0, 0, W, H}, std::move(calls), &pm);
      // GDI may hold drawing calls back in a batch. Without the flush, reading the bits directly
      // could miss the last of them.
      GdiFlush();
      return std::vector<uint32_t>(dib.GetBits(), dib.GetBits() + size_t(W) * H);
    };
    const std::vector<uint32_t> copied = compose(false), blended = compose(true);
    ASSERT_EQ(copied.size(), blended.size());
    // The index first is set at the first difference alone, because differ is still 0 only then.
    // Index 455 at a width of 150 is reported as 5,3.
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < copied.size(); ++i)
      if (copied[i] != blended[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at " << first % W << "," << first / W << ": actual " << Hex(copied[first])
                          << ", expected " << Hex(blended[first]);
    size_t drawn = 0;
    // Two blank frames would also be equal, so the reference must contain at least one nonzero
    // pixel.
    for (uint32_t px : blended) drawn += px != 0;
    EXPECT_GT(drawn, 0u) << "the picture was drawn";
  }
}

// A layered frame starts from the composed copy of what did not change since the last paint; its
// pixels are those of a frame drawn from scratch. The label after the button overlaps it, its
// opaque fill needs the alpha fix-up, and the button's normal picture is half transparent.
TEST(ToolkitLayered, FramesFromTheComposedCopyMatchFramesDrawnFromScratch) {
  constexpr int W = 200, H = 100;
  auto frame = [](TestWnd* w) {
    // Copies the pixels, because the next paint writes into the same bitmap. An empty result means
    // there is no layered bitmap yet.
    const uint32_t* b = w->GetPaintManager().GetLayeredBits();
    return b ? std::vector<uint32_t>(b, b + size_t(W) * H) : std::vector<uint32_t>();
  };
  // Compares all 32 bits, alpha included, and reports the number of differing pixels and the place
  // of the first.
  auto same = [](const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected) -> ::testing::AssertionResult {
    if (actual.size() != expected.size())
      return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < actual.size(); ++i)
      if (actual[i] != expected[i] && differ++ == 0) first = i;
    if (differ == 0) return ::testing::AssertionSuccess();
    char at[96];
    snprintf(at, sizeof at, "%zu pixels differ; first at %zu,%zu: actual %08X, expected %08X", differ, first % W,
             first / W, actual[first], expected[first]);
    return ::testing::AssertionFailure() << at;
  };
  const LPARAM onButton = MAKELPARAM(30, 20), away = MAKELPARAM(190, 95);
  // Sends the move straight to the window, so the real cursor does not matter, and then paints at
  // once so that frame reads the new state.
  auto move = [](HWND hwnd, LPARAM where) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, where);
    UpdateWindow(hwnd);
  };

  auto* a = new TestWnd(L"layered_states.xml");
  WindowHolder ha(a);
  ASSERT_NE(nullptr, ha.Create());
  ShowAt(ha, 100, 400);
  const std::vector<uint32_t> normal = frame(a);
  ASSERT_FALSE(normal.empty());
  move(ha.hwnd, onButton);
  const std::vector<uint32_t> hot = frame(a);
  // Without a visible hover change, the comparisons with normal and hot below would prove nothing.
  ASSERT_FALSE(same(hot, normal)) << "the hover changes the frame";
  move(ha.hwnd, away);
  EXPECT_TRUE(same(frame(a), normal)) << "back to normal";
  move(ha.hwnd, onButton);
  EXPECT_TRUE(same(frame(a), hot)) << "hot again";
  // The mouse state is unchanged here: a repaint of everything, and then of one part, must give
  // the same hot pixels again.
  InvalidateRect(ha.hwnd, nullptr, FALSE);
  UpdateWindow(ha.hwnd);
  EXPECT_TRUE(same(frame(a), hot)) << "a full repaint while hot";
  RECT label{40, 30, 120, 70};
  InvalidateRect(ha.hwnd, &label, FALSE);
  UpdateWindow(ha.hwnd);
  EXPECT_TRUE(same(frame(a), hot)) << "a repaint of the label only";

  // The reference of the hot state: a window whose first frame is drawn hot.
  auto* b = new TestWnd(L"layered_states.xml");
  WindowHolder hb(b);
  ASSERT_NE(nullptr, hb.Create(nullptr, WS_OVERLAPPEDWINDOW, 0, false));
  // The move comes before the window is shown, so the button is already hot when the first frame
  // is drawn and no normal frame comes before it.
  SendMessageW(hb.hwnd, WM_MOUSEMOVE, 0, onButton);
  ::ShowWindow(hb.hwnd, SW_SHOWNA);
  ShowAt(hb, 400, 400);
  // The two windows are at different places on the screen, which does not matter because their
  // bitmaps are compared, not the screen.
  EXPECT_TRUE(same(hot, frame(b))) << "hot after changes against hot from scratch";
}

// Where a layered window is fully transparent, the mouse reaches the window behind.
TEST(ToolkitLayered, TransparentPixelsLetTheMouseThrough) {
  auto* back = new TestWnd(L"paint.xml");
  WindowHolder hb(back);
  ASSERT_NE(nullptr, hb.Create());
  auto* w = new TestWnd(L"layered.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 500, Y = 300;
  ShowAt(hb, X, Y);
  ShowAt(h, X, Y);
  EXPECT_EQ(h.hwnd, WindowFromPoint(POINT{X + 20, Y + 50}));
  HWND behind = WindowFromPoint(POINT{X + 150, Y + 50});
  // On Windows a fully transparent pixel of the layered window belongs to the window behind.
  QV_EXPECT_WINE_DIFFERS("WindowFromPoint ignores the per-pixel alpha of UpdateLayeredWindow windows");
  // Compares with the window behind itself; a result that is merely not the layered window would
  // not be enough.
  EXPECT_EQ(hb.hwnd, behind);
}

// ---------------------------------------------------------------- frame

TEST(ToolkitFrame, HitTestCodes) {
  auto* w = new TestWnd(L"basic.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create());
  const int X = 100, Y = 100;
  h.PlaceAt(X, Y);
  // WM_NCHITTEST carries screen coordinates, so the client point is converted first: with the
  // window at (100, 100) and no frame around its client area, (1, 1) is sent as (101, 101).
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
      {"top-left corner", 1, 1, HTTOPLEFT},        {"top border", 150, 2, HTTOP},
      {"top-right corner", 297, 3, HTTOPRIGHT},    {"left border", 3, 100, HTLEFT},
      {"right border", 296, 100, HTRIGHT},         {"bottom-left corner", 0, 199, HTBOTTOMLEFT},
      {"bottom border", 150, 196, HTBOTTOM},       {"bottom-right corner", 299, 199, HTBOTTOMRIGHT},
      {"caption over the title label", 100, 20, HTCAPTION},
      {"caption over the title bar", 160, 10, HTCAPTION},
      {"caption over a button", 190, 15, HTCLIENT},
      {"just below the caption band", 100, 34, HTCLIENT},
      {"body", 150, 100, HTCLIENT},
  };
  for (const Row& r : rows) EXPECT_EQ(r.code, hit(r.x, r.y)) << r.label;
  // Maximised: no resize borders.
  SendMessageW(h.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  // The two checks below are meaningless unless the window really is maximised, so the test stops
  // here otherwise.
  ASSERT_TRUE(IsZoomed(h.hwnd));
  // The same point gave HTTOPLEFT before; with the borders off it falls through to the caption
  // band.
  EXPECT_EQ(HTCAPTION, hit(1, 1)) << "maximised: the corner is drag area";
  EXPECT_EQ(HTCLIENT, hit(1, 100)) << "maximised: no left border";
}

RECT RegionBox(HRGN r) {
  RECT rc{};
  GetRgnBox(r, &rc);
  return rc;
}

TEST(ToolkitFrame, RoundedRegionAfterResize) {
  struct Case {
    const char* label;
    const wchar_t* layout;
    // True when all four corners are rounded, false when just the top two are.
    bool allFour;
  } cases[] = {{"roundcorner 2,2,2,2", L"basic.xml", true}, {"roundcorner 2,2", L"tip.xml", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WindowHolder h(new TestWnd(c.layout));
    ASSERT_NE(nullptr, h.Create());
    const int W = 320, H = 220;
    // Resizes without moving, so the region has to follow the new size; one left from creation
    // would fail the comparison.
    SetWindowPos(h.hwnd, nullptr, 0, 0, W, H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // GetWindowRgn copies into a region that must already exist, hence the empty one. The copy
    // belongs to the test and is deleted at the end of the loop.
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(h.hwnd, got));
    HRGN want;
    if (c.allFour) {
      // The rounded region leaves out its right and bottom edges, so one is added to each: 321 by
      // 221 covers the window's 320 by 220 pixels.
      want = CreateRoundRectRgn(0, 0, W + 1, H + 1, 2, 2);
    } else {
      // The rounded part ends above the bottom edge, and a plain rectangle from row 2 down is
      // joined to it. That fills the lower corners, and only the top two stay rounded.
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
    // Goes one pixel and more beyond the window on the far sides, so a region that is too large is
    // found as well as one that is too small.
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
  // ERROR is what GetWindowRgn returns for a window without a region, so it is the expected result
  // here.
  EXPECT_EQ(ERROR, GetWindowRgn(plain.hwnd, none));
  DeleteObject(none);
}

TEST(ToolkitFrame, MinMaxInfo) {
  WindowHolder h(new TestWnd(L"basic.xml"));
  ASSERT_NE(nullptr, h.Create());
  MONITORINFO mi = {sizeof mi};
  GetMonitorInfoW(MonitorFromWindow(h.hwnd, MONITOR_DEFAULTTONEAREST), &mi);
  MINMAXINFO mmi{};
  // Starts from a value that differs from the expected 250 by 150, so the check passes only if the
  // window filled it in.
  mmi.ptMinTrackSize = POINT{1, 1};
  SendMessageW(h.hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
  EXPECT_EQ(250, mmi.ptMinTrackSize.x);
  EXPECT_EQ(150, mmi.ptMinTrackSize.y);
  EXPECT_EQ(mi.rcWork.right - mi.rcWork.left, mmi.ptMaxSize.x);
  EXPECT_EQ(mi.rcWork.bottom - mi.rcWork.top, mmi.ptMaxSize.y);
  // The maximised position is relative to the monitor, not the desktop. With a 40-pixel bar along
  // the top of a 1920 by 1080 monitor it is (0, 40), and the size 1920 by 1040.
  EXPECT_EQ(mi.rcWork.left - mi.rcMonitor.left, mmi.ptMaxPosition.x);
  EXPECT_EQ(mi.rcWork.top - mi.rcMonitor.top, mmi.ptMaxPosition.y);
  EXPECT_EQ(mmi.ptMaxSize.x, mmi.ptMaxTrackSize.x);
  EXPECT_EQ(mmi.ptMaxSize.y, mmi.ptMaxTrackSize.y);
}

TEST(ToolkitFrame, CentreInTheWorkAreaOrOverTheOwner) {
  auto* owner = new TestWnd(L"basic.xml");
  WindowHolder ho(owner);
  ASSERT_NE(nullptr, ho.Create());
  ho.PlaceAt(200, 150);
  auto* w = new TestWnd(L"tip.xml");
  WindowHolder h(w);
  ASSERT_NE(nullptr, h.Create(ho.hwnd, 0));
  w->CenterWindow();
  RECT rc;
  GetWindowRect(h.hwnd, &rc);
  // The owner spans 200 to 500 and 150 to 350, and the window is 160 by 30, so it lands at 350 -
  // 80 = 270 and 250 - 15 = 235.
  EXPECT_EQ((200 + 500) / 2 - 160 / 2, rc.left);
  EXPECT_EQ((150 + 350) / 2 - 30 / 2, rc.top);
  // A hidden owner: the work area.
  ::ShowWindow(ho.hwnd, SW_HIDE);
  // The same call again, so the owner's visibility has to be looked at each time and not
  // remembered from the first centring.
  w->CenterWindow();
  GetWindowRect(h.hwnd, &rc);
  MONITORINFO mi = {sizeof mi};
  GetMonitorInfoW(MonitorFromWindow(h.hwnd, MONITOR_DEFAULTTONEAREST), &mi);
  // 80 and 15 are half the window's width and height, as in the case above.
  EXPECT_EQ((mi.rcWork.left + mi.rcWork.right) / 2 - 80, rc.left);
  EXPECT_EQ((mi.rcWork.top + mi.rcWork.bottom) / 2 - 15, rc.top);
}

}  // namespace
