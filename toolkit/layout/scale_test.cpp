// The rounding rule of scaled lengths, the window's attributes and fonts at a scale, picture pieces at
// a layout scale and a picture scale, and small layouts whose edges fall on fractions of a pixel.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "toolkit/layout/image_desc.h"
#include "toolkit/layout/test_util.h"
#include "toolkit/layout/window_scale.h"

namespace qv::layout {
namespace {

using qv::test::RectText;
using qv::test::Window;

// Checks, with tables of worked numbers, that lengths written at 96 dots per inch land on the
// right window pixels at other scales. The earlier tests call the conversion, fitting and
// picture-cutting functions directly with plain values. The last two build a control tree from the
// layout string, place it at a pixel size and scale, and read back the controls' rectangles; the
// first of them also reads the recorded text painting. Each test makes its own data and window, so
// the order in which they run does not matter. The tables name their cases, and the rectangles are
// turned into text so that a failure shows both sides.
std::string PiecesText(const std::vector<DrawPiece>& pieces) {
  std::string s;
  for (const DrawPiece& p : pieces) s += "\n    " + RectText(p.source) + " -> " + RectText(p.target);
  return s;
}

// Each length is rounded twice, as a distance from the left or top edge and as one from the right
// or bottom edge, and the two differ where the exact value ends in a half. For 2 at 120 dpi the
// exact value is 240 units: (240 + 48) / 96 is 3, while the edge at -240 gives (-240 + 48) / 96 =
// -2, a distance of 2.
TEST(LayoutScale, LengthsRoundToTheNearestPixelAHalfUp) {
  struct Case {
    const char* label;
    int64_t length;
    int dpi;
    int scaled;
    // The distance an edge at minus the length keeps after rounding. INT_MIN gives -INT_MAX here
    // because the edge saturates at INT_MAX before its sign is turned.
    int fromEnd;  // ScaleLengthFromEnd
  } cases[] = {
      {"1x keeps every length", 681, 96, 681, 681},
      {"1x keeps a negative offset", -440, 96, -440, -440},
      {"1.25: 1 is 1.25", 1, 120, 1, 1},
      {"1.25: 2 is 2.5, up", 2, 120, 3, 2},
      {"1.25: 3 is 3.75", 3, 120, 4, 4},
      {"1.25: -2 is -2.5, up toward +inf", -2, 120, -2, -3},
      {"1.5: 681 is 1021.5, up", 681, 144, 1022, 1021},
      {"1.75: 681 is 1191.75", 681, 168, 1192, 1192},
      {"1.75: 2 is 3.5, up", 2, 168, 4, 3},
      {"2x doubles", 29, 192, 58, 58},
      {"fit 141: 681 is 1000.22", 681, 141, 1000, 1000},
      {"fit 131: 5 is 6.82", 5, 131, 7, 7},
      {"0 stays 0", 0, 144, 0, 0},
      {"INT_MAX saturates", INT_MAX, 192, INT_MAX, INT_MAX},
      {"INT_MIN saturates", INT_MIN, 192, INT_MIN, -INT_MAX},
      {"a DPI above the range is the largest scale", 10, 100000, 80, 80},
      {"a DPI of 0 is the smallest scale", 8, 0, 2, 2},
  };
  for (const Case& c : cases) {
    // UiScale{...} stores the DPI without clamping it; ExactOf clamps. That is why 100000 acts as
    // 768 (10 becomes 80) and 0 acts as 24 (8 becomes 2).
    EXPECT_EQ(ScaleLength(c.length, UiScale{c.dpi}), c.scaled) << c.label;
    EXPECT_EQ(ScaleLengthFromEnd(c.length, UiScale{c.dpi}), c.fromEnd) << c.label << " (from the end)";
  }
  // Moving by whole pixels never changes how an edge rounds.
  for (int dpi : {120, 131, 141, 144, 168}) {
    // Negative values matter because integer division truncates toward zero. For v = -1 at 120 the
    // sum is -120 + 48 = -72, which must floor to -1; seven pixels further the edge rounds to 6,
    // which is -1 + 7. Truncation would give 0 and then 6, and the edge would change its rounding
    // as it moves across zero.
    for (int64_t v = -300; v <= 300; ++v) {
      const int64_t e = v * dpi;
      ASSERT_EQ(RoundExact(e + 7 * kBaseDpi), RoundExact(e) + 7) << v << " at " << dpi;
      ASSERT_EQ(RoundExact(e - 1000 * kBaseDpi), RoundExact(e) - 1000) << v << " at " << dpi;
    }
  }
}

// The size, the minimum size and the corner radii round as plain lengths, while the sizebox and
// the caption's right member depend on the side they are measured from. The first table uses one
// typical window; the second part uses 2 in each member at 1.75, where the two roundings differ.
TEST(LayoutScale, WindowAttributesAtEachScale) {
  WindowAttributes game;
  game.hasSize = true;
  game.size = UiSize{900, 600};
  game.caption = UiRect{0, 0, 0, 34};
  game.sizebox = UiRect{4, 4, 4, 4};
  game.roundcorner = UiRect{2, 2, 2, 2};
  game.mininfo = UiSize{900, 600};
  struct Case {
    int dpi;
    UiSize size;
    // The caption's bottom member is a height measured down from the top, so it takes the plain
    // rounding: 34 at 1.25 is 42.5 and becomes 43.
    int captionBottom;
    UiRect sizebox;
    UiRect round;
  } cases[] = {
      {96, {900, 600}, 34, {4, 4, 4, 4}, {2, 2, 2, 2}},    {120, {1125, 750}, 43, {5, 5, 5, 5}, {3, 3, 3, 3}},
      {144, {1350, 900}, 51, {6, 6, 6, 6}, {3, 3, 3, 3}},  {168, {1575, 1050}, 60, {7, 7, 7, 7}, {4, 4, 4, 4}},
      {192, {1800, 1200}, 68, {8, 8, 8, 8}, {4, 4, 4, 4}}, {141, {1322, 881}, 50, {6, 6, 6, 6}, {3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    WindowAttributes w = ScaleWindowAttributes(game, UiScale{c.dpi});
    EXPECT_TRUE(w.hasSize) << c.dpi;
    EXPECT_EQ(w.size, c.size) << c.dpi << ": " << w.size.cx << "x" << w.size.cy;
    EXPECT_EQ(w.mininfo, c.size) << c.dpi;
    EXPECT_EQ(w.caption, (UiRect{0, 0, 0, c.captionBottom})) << c.dpi << ": " << RectText(w.caption);
    EXPECT_EQ(w.sizebox, c.sizebox) << c.dpi << ": " << RectText(w.sizebox);
    // The four radii are plain lengths, not distances from an edge: 2 at 1.25 is 2.5 and becomes 3
    // in the right and bottom members too.
    EXPECT_EQ(w.roundcorner, c.round) << c.dpi << ": " << RectText(w.roundcorner);
  }
  // Widths from the right and bottom edges round as those edges do: 2 at 1.75 is 3.5 from the
  // left (4) but an edge at W - 3.5 from the right (W - 3, so 3).
  WindowAttributes odd;
  odd.caption = UiRect{2, 2, 2, 2};
  odd.sizebox = UiRect{2, 2, 2, 2};
  odd.bktrans = true;
  WindowAttributes w = ScaleWindowAttributes(odd, UiScale{168});
  // The bottom member stays 4 where the right one is 3, because the caption's height counts from
  // the top of the window.
  EXPECT_EQ(w.caption, (UiRect{4, 4, 3, 4})) << RectText(w.caption);
  EXPECT_EQ(w.sizebox, (UiRect{4, 4, 3, 3})) << RectText(w.sizebox);
  // Members that are not lengths must come through the scaling as they were.
  EXPECT_TRUE(w.bktrans);
  EXPECT_FALSE(w.hasSize);
}

// Sizes round to the nearest whole number, but a size of 1 must not vanish: at 24 dpi it is 0.25,
// which plain rounding would turn into 0, and 1 is expected. A size of 0 stays 0, and a negative
// size keeps its sign.
TEST(LayoutScale, FontSizes) {
  struct Case {
    int size, dpi, scaled;
  } cases[] = {
      {12, 96, 12},  {12, 120, 15}, {14, 144, 21}, {16, 168, 28},   {12, 192, 24},
      {12, 141, 18}, {1, 24, 1},    {0, 144, 0},   {-12, 144, -18},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleFontSize(c.size, UiScale{c.dpi}), c.scaled) << c.size << " at " << c.dpi;
}

// The chosen scale is the monitor's if the scaled size fits, otherwise the largest smaller DPI
// that does, but a monitor at 1x or more never goes below 96. For 996 x 681 on a 1600 x 1000 work
// area, 141 gives 1463 x 1000 and 142 gives a height of 1007, so 141 is taken.
TEST(LayoutScale, TheWindowFitsItsWorkArea) {
  const UiSize login{996, 681};
  struct Case {
    const char* label;
    UiSize size;
    int monitorDpi;
    UiSize work;
    int dpi;
    UiSize expected;
    // The scale of the picture set to draw from. In these cases it is never below the layout's
    // scale, so pictures are not enlarged: 142 draws from 144, and 145, just past it, from 192.
    int pictureDpi;
  } cases[] = {
      {"1.5 on 1920 x 1080 fits at the monitor's scale", login, 144, {1920, 1080}, 144, {1494, 1022}, 144},
      {"1.5 on a 1600 x 1000 work area takes 141", login, 144, {1600, 1000}, 141, {1463, 1000}, 144},
      {"1.5 on 1920 x 1080 above a 72-pixel taskbar takes 142", login, 144, {1920, 1008}, 142, {1473, 1007}, 144},
      {"1.75 on 1920 x 1032 takes 145, drawn from the 2x set", login, 168, {1920, 1032}, 145, {1504, 1029}, 192},
      {"2x on 2560 x 1344 takes 189", login, 192, {2560, 1344}, 189, {1961, 1341}, 192},
      {"the width can be what does not fit", UiSize{900, 100}, 192, {1500, 1000}, 160, {1500, 167}, 192},
      {"1x never shrinks, even on a small screen", login, 96, {800, 560}, 96, {996, 681}, 96},
      {"nor goes below 1x when 1.25 does not fit", login, 120, {1280, 680}, 96, {996, 681}, 96},
      {"below 1x the monitor's scale is kept", login, 72, {640, 480}, 72, {747, 511}, 96},
      {"the tip window fits anywhere", UiSize{160, 30}, 192, {1920, 1040}, 192, {320, 60}, 192},
      {"an empty work area leaves 1x", login, 144, {0, 0}, 96, {996, 681}, 96},
  };
  for (const Case& c : cases) {
    WindowFit fit = FitWindowScale(c.size, UiScale{c.monitorDpi}, c.work);
    EXPECT_EQ(fit.scale.dpi, c.dpi) << c.label;
    EXPECT_EQ(fit.size, c.expected) << c.label << ": actual " << fit.size.cx << "x" << fit.size.cy;
    EXPECT_EQ(fit.pictureDpi, c.pictureDpi) << c.label;
    // The largest that fits: one DPI more does not (where a smaller scale than the monitor's was taken).
    if (fit.scale.dpi < c.monitorDpi && fit.scale.dpi > kBaseDpi) {
      UiSize next = ScaleSize(c.size, UiScale{fit.scale.dpi + 1});
      EXPECT_TRUE(next.cx > c.work.cx || next.cy > c.work.cy) << c.label;
      EXPECT_TRUE(fit.size.cx <= c.work.cx && fit.size.cy <= c.work.cy) << c.label;
    }
  }
}

// The fit of a whole layout: its size and its minimum size (mininfo) both fit the work area.
TEST(LayoutScale, TheLayoutsSizeAndMinimumSizeFitTheWorkArea) {
  // hasSize is set apart from size, so that a layout with a minimum and no size of its own can be
  // described.
  auto attrs = [](bool hasSize, UiSize size, UiSize mininfo) {
    WindowAttributes a;
    a.hasSize = hasSize;
    a.size = size;
    a.mininfo = mininfo;
    return a;
  };
  const WindowAttributes game = attrs(true, {900, 600}, {900, 600});
  // A minimum of 0 x 0 stays 0 at any scale and so restricts nothing.
  const WindowAttributes login = attrs(true, {996, 681}, {0, 0});
  struct Case {
    const char* label;
    WindowAttributes attributes;
    int monitorDpi;
    UiSize work;
    int dpi;
  } cases[] = {
      {"game at 1.5 on 1280 x 800: 1350 x 900 does not fit, 128 does (1200 x 800)", game, 144, {1280, 800}, 128},
      {"game at 2x on 1920 x 1080: 1800 x 1200 does not fit, 172 does (1613 x 1075)", game, 192, {1920, 1080}, 172},
      {"game at 1.5 on 1920 x 1080 fits", game, 144, {1920, 1080}, 144},
      {"game at 1x on a screen smaller than its minimum keeps 1x", game, 96, {800, 600}, 96},
      {"login at 1.5 on 1600 x 1000: 141, as by its size", login, 144, {1600, 1000}, 141},
      {"a minimum larger than the size is what must fit", attrs(true, {100, 100}, {900, 600}), 144, {1280, 800}, 128},
      {"a minimum without a size", attrs(false, {0, 0}, {900, 600}), 192, {1920, 1080}, 172},
      {"neither size nor minimum: the monitor's scale", attrs(false, {0, 0}, {0, 0}), 192, {100, 100}, 192},
  };
  // The larger demand decides. A size of 100 x 100 at 1.5 needs 150 x 150 and would fit 1280 x
  // 800, but its minimum of 900 x 600 needs 1350 x 900, so the scale drops to 128, where the
  // minimum is 1200 x 800.
  for (const Case& c : cases)
    EXPECT_EQ(FitLayoutScale(c.attributes, UiScale{c.monitorDpi}, c.work).dpi, c.dpi) << c.label;
}

// States the rule as properties and tries it on many work areas, so that an off-by-one in the
// search shows up. Small sizes are the hard case because several scales round to the same pixels:
// 7 x 3 on a 7 x 7 area must take 102, as 7 is still 7 there (7.44) and turns into 8 at 103
// (7.51).
TEST(LayoutScale, TheFitIsTheLargestScaleThatFitsOnEveryWorkArea) {
  for (UiSize size : {UiSize{996, 681}, UiSize{900, 600}, UiSize{160, 30}, UiSize{7, 3}})
    for (int workH = 0; workH <= 1500; workH += 1)
      for (int workW : {workH, 1920}) {
        const UiSize work{workW, workH};
        WindowFit fit = FitWindowScale(size, UiScale{192}, work);
        const UiSize next = ScaleSize(size, UiScale{fit.scale.dpi + 1});
        const bool fits = fit.size.cx <= work.cx && fit.size.cy <= work.cy;
        const bool nextFits = next.cx <= work.cx && next.cy <= work.cy;
        // At 96 the window is allowed not to fit, so the check starts above it.
        if (fit.scale.dpi > kBaseDpi) {
          ASSERT_TRUE(fits) << size.cx << "x" << size.cy << " on " << workW << "x" << workH;
        }
        // At the monitor's own 192 a larger scale might fit as well, but it is not offered. The
        // check does include 96: stopping there is right only if 97 does not fit.
        if (fit.scale.dpi < 192) {
          ASSERT_FALSE(nextFits) << size.cx << "x" << size.cy << " on " << workW << "x" << workH << ": "
                                 << fit.scale.dpi << " is not the largest";
        }
        ASSERT_EQ(fit.size, ScaleSize(size, fit.scale));
      }
}

// Two scales meet in each case. Target lengths go by the layout's scale and start at the control's
// exact edges; source lengths go by the picture's scale and are counted in its own pixels. Both
// ends are rounded edge by edge and then cut to the control or the picture.
TEST(LayoutScale, PicturePiecesAtALayoutAndAPictureScale) {
  // Exact edges for a control that lies on whole pixels; cases with a fractional edge write the
  // 1/96 units themselves, such as 432 for 4.5.
  auto px = [](int l, int t, int r, int b) { return ExactOfRect(UiRect{l, t, r, b}); };
  struct Case {
    const char* label;
    const char16_t* desc;
    UiExactRect control;
    int layoutDpi;
    // The size is in the picture's own pixels, not in 1x units: a source of 10 in a 192 dpi
    // picture covers 20 of them.
    int pictureW, pictureH, pictureDpi;
    // The order counts too, since whole vectors are compared: corner pieces run row by row from
    // the top left, tiles from the start. A cut tile gives up source in proportion (5 of 20 target
    // pixels take 2.5 of 10, rounded to 3), whereas a dest that reaches past the control keeps its
    // whole source.
    std::vector<DrawPiece> expected;
  } cases[] = {
      {"dest from the exact corner: the game's link button at 1.5 (left 1260, top 4.5)",
       u"file='a.png' dest='0,0,28,28'",
       UiExactRect{1260 * 96, 432, 1350 * 96, 4464},
       144,
       56,
       56,
       192,
       {{{0, 0, 56, 56}, {1260, 5, 1302, 47}}}},
      {"dest past the control is cut to its rounded edges",
       u"file='a.png' dest='10,0,40,30'",
       px(0, 0, 50, 40),
       168,
       10,
       10,
       96,
       {{{0, 0, 10, 10}, {18, 0, 50, 40}}}},
      {"source in 1x units times the 2x picture's scale",
       u"file='a.png' source='0,0,10,10'",
       px(0, 0, 15, 15),
       144,
       40,
       40,
       192,
       {{{0, 0, 20, 20}, {0, 0, 15, 15}}}},
      {"source of a 1.5x picture: edges rounded, then cut",
       u"file='a.png' source='1,1,21,9'",
       px(0, 0, 30, 12),
       144,
       30,
       12,
       144,
       {{{2, 2, 30, 12}, {0, 0, 30, 12}}}},
      {"corners: 4 at the layout's 1.75 is 7, at the picture's 1.5 is 6",
       u"file='a.png' corner='4,4,4,4'",
       px(10, 10, 60, 40),
       168,
       30,
       30,
       144,
       {{{0, 0, 6, 6}, {10, 10, 17, 17}},
        {{6, 0, 24, 6}, {17, 10, 53, 17}},
        {{24, 0, 30, 6}, {53, 10, 60, 17}},
        {{0, 6, 6, 24}, {10, 17, 17, 33}},
        {{6, 6, 24, 24}, {17, 17, 53, 33}},
        {{24, 6, 30, 24}, {53, 17, 60, 33}},
        {{0, 24, 6, 30}, {10, 33, 17, 40}},
        {{6, 24, 24, 30}, {17, 33, 53, 40}},
        {{24, 24, 30, 30}, {53, 33, 60, 40}}}},
      {"tiles of a 1x picture at 2x are twice as wide, the last cut in proportion",
       u"file='a.png' xtiled='true'",
       px(0, 0, 45, 10),
       192,
       10,
       10,
       96,
       {{{0, 0, 10, 10}, {0, 0, 20, 10}}, {{0, 0, 10, 10}, {20, 0, 40, 10}}, {{0, 0, 3, 10}, {40, 0, 45, 10}}}},
      {"the same picture and layout scale tile 1:1",
       u"file='a.png' ytiled='true'",
       px(0, 0, 4, 25),
       144,
       4,
       10,
       144,
       {{{0, 0, 4, 10}, {0, 0, 4, 10}}, {{0, 0, 4, 10}, {0, 10, 4, 20}}, {{0, 0, 4, 5}, {0, 20, 4, 25}}}},
  };
  for (const Case& c : cases) {
    std::vector<ImageDraw> draws = ParseImageDescription(c.desc);
    // Has to stop the test on failure, because draws[0] is read next.
    ASSERT_EQ(draws.size(), 1u) << c.label;
    std::vector<DrawPiece> got =
        ComputeDrawPieces(draws[0], c.control, UiScale{c.layoutDpi}, c.pictureW, c.pictureH, UiScale{c.pictureDpi});
    EXPECT_EQ(got, c.expected) << c.label << "\n  actual:" << PiecesText(got)
                               << "\n  expected:" << PiecesText(c.expected);
  }
}

// Fixed and flexible flow children and floats whose edges fall between pixels at 1.25 and 1.75.
const char kOddLayout[] =
    "<Window size=\"100,40\">"
    "<VerticalLayout>"
    "<HorizontalLayout name=\"row\" height=\"10\">"
    "<Control name=\"a\" width=\"3\"/><Control name=\"b\"/><Control name=\"c\" width=\"5\"/>"
    "<Control name=\"d\"/><Control name=\"e\" width=\"7\"/>"
    "</HorizontalLayout>"
    "<VerticalLayout name=\"box\">"
    "<Control name=\"f1\" float=\"true\" pos=\"1,1,0,0\" width=\"3\" height=\"3\"/>"
    "<Control name=\"f2\" float=\"true\" pos=\"4,1,0,0\" width=\"5\" height=\"3\"/>"
    "<Control name=\"f3\" float=\"true\" pos=\"-1,1,-5,0\" width=\"3\" height=\"3\"/>"
    "<Control name=\"f4\" float=\"true\" pos=\"-1,1,-8,0\" width=\"3\" height=\"3\"/>"
    "<Control name=\"f5\" float=\"true\" pos=\"1,-1,0,-2\" width=\"3\" height=\"3\"/>"
    "<Label name=\"text\" float=\"true\" pos=\"10,5,0,0\" width=\"30\" height=\"9\" textpadding=\"3,1,2,1\" "
    "text=\"t\"/>"
    "</VerticalLayout>"
    "</VerticalLayout>"
    "</Window>";

// Lays out one tree at three scales and compares each rectangle. In the row, b and d share what
// the fixed widths leave: the first takes a whole number of pixels and the last the remainder, so
// 85 at 1x is 42 + 43. The pairs f1/f2 and f3/f4 share an edge in the layout and must share the
// rounded one, even when it is placed from the right: at 1.75 f3 begins and f4 ends at 161.
TEST(LayoutScale, OddEdgesTileWithoutGaps) {
  struct Case {
    int dpi;
    int W, H;  // the window in pixels
    // In window coordinates, not relative to the parent.
    std::vector<std::pair<const char*, UiRect>> rects;
    // The padding counts from the label's exact edges, not its rounded ones. At 1.25 the label
    // starts at 12.5 and the padding is 3.75, so the text starts at 16.25, which is 16; adding the
    // rounded 13 and 4 would give 17.
    UiRect text;  // the label's text rectangle
  } cases[] = {
      {96,
       100,
       40,
       {{"a", {0, 0, 3, 10}},
        {"b", {3, 0, 45, 10}},
        {"c", {45, 0, 50, 10}},
        {"d", {50, 0, 93, 10}},
        {"e", {93, 0, 100, 10}},
        {"box", {0, 10, 100, 40}},
        {"f1", {1, 11, 4, 14}},
        {"f2", {4, 11, 9, 14}},
        {"f3", {92, 11, 95, 14}},
        {"f4", {89, 11, 92, 14}},
        {"f5", {1, 35, 4, 38}},
        {"text", {10, 15, 40, 24}}},
       {13, 16, 38, 23}},
      // 1.25: the row's fixed 15 is 18.75, the rest 106.25 is shared 53 + 53.25; edges 3.75, 56.75,
      // 63, 116.25. The box starts at 12.5 (13); f1 at 13.75..17.5; f3 ends at 125 - 6.25.
      {120,
       125,
       50,
       {{"a", {0, 0, 4, 13}},
        {"b", {4, 0, 57, 13}},
        {"c", {57, 0, 63, 13}},
        {"d", {63, 0, 116, 13}},
        {"e", {116, 0, 125, 13}},
        {"box", {0, 13, 125, 50}},
        {"f1", {1, 14, 5, 18}},
        {"f2", {5, 14, 11, 18}},
        {"f3", {115, 14, 119, 18}},
        {"f4", {111, 14, 115, 18}},
        {"f5", {1, 44, 5, 48}},
        {"text", {13, 19, 50, 30}}},
       {16, 20, 48, 29}},
      // 1.75: fixed 26.25, rest 148.75 shared 74 + 74.75; edges 5.25, 79.25, 88, 162.75.
      {168,
       175,
       70,
       {{"a", {0, 0, 5, 18}},
        {"b", {5, 0, 79, 18}},
        {"c", {79, 0, 88, 18}},
        {"d", {88, 0, 163, 18}},
        {"e", {163, 0, 175, 18}},
        {"box", {0, 18, 175, 70}},
        {"f1", {2, 19, 7, 25}},
        {"f2", {7, 19, 16, 25}},
        {"f3", {161, 19, 166, 25}},
        {"f4", {161 - 5, 19, 161, 25}},
        {"f5", {2, 61, 7, 67}},
        {"text", {18, 26, 70, 42}}},
       {23, 28, 67, 40}},
  };
  for (const Case& c : cases) {
    Window w(kOddLayout);
    ASSERT_TRUE(w.built.ok());
    w.Place(c.W, c.H, UiScale{c.dpi});
    for (const auto& [name, rect] : c.rects)
      EXPECT_EQ(w.Find(name)->GetRect(), rect) << name << " at " << c.dpi << ": actual "
                                               << RectText(w.Find(name)->GetRect()) << ", expected " << RectText(rect);
    // Comparing the whole list with a single entry also checks that the label's text is painted
    // exactly once.
    std::vector<std::string> texts;
    for (const PaintCall& call : w.PaintAll())
      if (call.kind == PaintCall::Text) texts.push_back(RectText(call.rect));
    EXPECT_EQ(texts, std::vector<std::string>{RectText(c.text)}) << c.dpi;
  }
}

// Later changes must start from the stored exact edges and scale, not from rounded rectangles, or
// fractions would be lost with each new layout.
TEST(LayoutScale, PlacingAgainKeepsTheExactEdgesAndTheScale) {
  Window w(kOddLayout);
  ASSERT_TRUE(w.built.ok());
  w.Place(125, 50, UiScale{120});
  // A copy, {63, 0, 116, 13}, kept to compare with after the row has been laid out twice more.
  const UiRect d = w.Find("d")->GetRect();
  // Hiding and showing a flow child lays the row out again from its exact place at its scale:
  // without c the rest 112.5 is shared 56 + 56.5, so d runs from 59.75 to 116.25.
  w.Find("c")->SetVisible(false);
  EXPECT_EQ(w.Find("d")->GetRect(), (UiRect{60, 0, 116, 13})) << RectText(w.Find("d")->GetRect());
  w.Find("c")->SetVisible(true);
  // Showing c again must bring back the very same pixels, so hiding and showing leaves no drift
  // behind.
  EXPECT_EQ(w.Find("d")->GetRect(), d) << RectText(w.Find("d")->GetRect());
  // Placing the root without a scale keeps the one it has.
  w.Place(125, 50);
  EXPECT_EQ(w.root()->GetScale(), UiScale{120});
  // Shows that the children were laid out with the kept scale as well: f3 ends at 125 - 6.25 =
  // 118.75, which is 119, where 1x would give 120.
  EXPECT_EQ(w.Find("f3")->GetRect(), (UiRect{115, 14, 119, 18})) << RectText(w.Find("f3")->GetRect());
  // A rectangle given in pixels is the control's exact place from then on.
  CControlUI* box = w.Find("box");
  // Moves the box off its fractional top of 12.5 without placing the root again.
  box->SetRect(UiRect{0, 20, 125, 50});
  EXPECT_EQ(box->GetExactRect(), ExactOfRect(UiRect{0, 20, 125, 50}));
  // The children follow at once, still at 1.25: f1 runs from 20 + 1.25 = 21.25 to 25, so its
  // rounded edges are 21 and 25.
  EXPECT_EQ(w.Find("f1")->GetRect(), (UiRect{1, 21, 5, 25})) << RectText(w.Find("f1")->GetRect());
}

}  // namespace
}  // namespace qv::layout
