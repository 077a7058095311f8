// Frame geometry: centring, hit-test codes, rounded-corner regions, alpha fix-ups.
#include "toolkit/frame/frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace qv::frame;

namespace {

// Feeds literal rectangles, points and pixels to the frame's geometry functions and compares what
// comes back with fixed expected values. Most tests loop over a table whose rows carry a label,
// printed when that row fails. Enum and region results are turned into text first, so a mismatch
// reads as names and coordinates. The pixel tests own small vectors and lend them to the
// functions, which change them in place.
FrameRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
// Right and bottom are one past the last pixel: Sized(100, 100, 996, 681) gives 100,100,1096,781.
FrameRect Sized(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// The expected corner is the centre of the owner, or of the work area, less half the window's
// size, then kept inside the work area. For the login window that is 1920 / 2 - 996 / 2 = 462 and
// 1040 / 2 - 681 / 2 = 520 - 340 = 180. The owner counts only when there is one, it is visible and
// it is not minimised; each of these conditions has a row that breaks it.
TEST(FrameCentre, Table) {
  const FrameRect screen = Rect(0, 0, 1920, 1040);
  struct Row {
    const char* label;
    // Filled by position: window, has-owner flag, owner rectangle, minimised flag, visible flag,
    // work area. The two flags after the rectangle are neighbours of the same type, so swapping
    // them still compiles.
    CentreInput in;
    // Halves round toward zero: (-1921 + -2) / 2 is -961, less 50 gives -1011, where rounding down
    // would give -1012. Clamping follows: an owner at 1800..1920 puts a 400 wide window at 1860 -
    // 200 = 1660, which is pulled back to 1920 - 400 = 1520. When the window is larger than the
    // work area both edges cannot fit, and left and top win.
    int x, y;
  } rows[] = {
      {"no owner: centred in the work area (login window)",
       {Sized(100, 100, 996, 681), false, {}, false, false, screen},
       462,
       180},
      {"owner visible: centred on the owner",
       {Sized(0, 0, 300, 200), true, Rect(100, 100, 1100, 700), false, true, screen},
       450,
       300},
      {"owner minimised: work area",
       {Sized(0, 0, 300, 200), true, Rect(100, 100, 1100, 700), true, true, screen},
       810,
       420},
      {"owner hidden: work area",
       {Sized(0, 0, 300, 200), true, Rect(100, 100, 1100, 700), false, false, screen},
       810,
       420},
      {"owner rectangle ignored without an owner",
       {Sized(0, 0, 300, 200), false, Rect(100, 100, 1100, 700), false, true, screen},
       810,
       420},
      {"odd size: half the size rounds down", {Sized(0, 0, 301, 201), false, {}, false, false, screen}, 810, 420},
      {"monitor left of the primary",
       {Sized(0, 0, 301, 201), false, {}, false, false, Rect(-1920, 0, 0, 1080)},
       -1110,
       440},
      {"negative odd sums round toward zero",
       {Sized(0, 0, 100, 100), false, {}, false, false, Rect(-1921, -1, -2, 1079)},
       -1011,
       489},
      {"owner at negative odd coordinates",
       {Sized(0, 0, 51, 31), true, Rect(-501, -301, -100, -100), false, true, Rect(-1920, -1080, 0, 0)},
       -325,
       -215},
      {"clamped at the work area's left and top",
       {Sized(0, 0, 400, 300), true, Rect(0, 0, 100, 100), false, true, screen},
       0,
       0},
      {"clamped at the work area's right and bottom",
       {Sized(0, 0, 400, 300), true, Rect(1800, 900, 1920, 1040), false, true, screen},
       1520,
       740},
      {"clamped at a work area that starts right of a taskbar",
       {Sized(0, 0, 300, 100), true, Rect(0, 0, 200, 200), false, true, Rect(60, 0, 1920, 1080)},
       60,
       50},
      {"window larger than the work area starts at its left and top",
       {Sized(5, 5, 1300, 800), false, {}, false, false, Rect(0, 0, 1280, 720)},
       0,
       0},
      {"larger than an offset work area",
       {Sized(0, 0, 1300, 800), false, {}, false, false, Rect(-1280, 100, 0, 820)},
       -1280,
       100},
      {"window position itself does not matter",
       {Sized(-5000, 7000, 996, 681), false, {}, false, false, screen},
       462,
       180},
  };
  for (const Row& row : rows) {
    // The work area travels in the input, so the result does not depend on the monitors of the
    // machine running the test.
    const FramePoint p = CentreWindow(row.in);
    EXPECT_EQ(row.x, p.x) << row.label;
    EXPECT_EQ(row.y, p.y) << row.label;
  }
}

// Positions are measured from the monitor's own corner and not from the desktop's: a work area at
// y = 40 on a monitor at (1920, 0) gives position 0,40. Maximised and largest tracking sizes are
// both the work area's size. The minimum is cut to that size separately in each direction, so 1800
// x 1200 on 1920 x 1080 becomes 1800 x 1080, and a minimum of 0 passes through unchanged.
TEST(FrameMinMax, Table) {
  struct Row {
    const char* label;
    // By position: monitor rectangle, work area, minimum width, minimum height. The two rectangles
    // differ only where a taskbar takes up room.
    MinMaxInput in;
    MinMaxSizes out;
  } rows[] = {
      {"1x game window on 1920 x 1080: the layout's minimum",
       {Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080), 900, 600},
       {{0, 0}, {1920, 1080}, {1920, 1080}, {900, 600}}},
      {"1.5x minimum on 1280 x 800 is cut to the work area",
       {Rect(0, 0, 1280, 800), Rect(0, 0, 1280, 800), 1350, 900},
       {{0, 0}, {1280, 800}, {1280, 800}, {1280, 800}}},
      {"2x minimum on 1920 x 1080: only its height is cut",
       {Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080), 1800, 1200},
       {{0, 0}, {1920, 1080}, {1920, 1080}, {1800, 1080}}},
      {"taskbar at the bottom: the work area's height",
       {Rect(0, 0, 1280, 800), Rect(0, 0, 1280, 760), 1350, 900},
       {{0, 0}, {1280, 760}, {1280, 760}, {1280, 760}}},
      {"taskbar at the left: maximised from the work area's corner",
       {Rect(0, 0, 1280, 800), Rect(60, 0, 1280, 800), 900, 600},
       {{60, 0}, {1220, 800}, {1220, 800}, {900, 600}}},
      {"a monitor right of the primary: positions from its own corner",
       {Rect(1920, 0, 3200, 800), Rect(1920, 40, 3200, 800), 1350, 900},
       {{0, 40}, {1280, 760}, {1280, 760}, {1280, 760}}},
      {"no minimum: the system's own stays",
       {Rect(0, 0, 800, 600), Rect(0, 0, 800, 600), 0, 0},
       {{0, 0}, {800, 600}, {800, 600}, {0, 0}}},
  };
  // Folds the eight numbers into one string, so that a single comparison covers the whole result
  // and a failure shows every value side by side.
  auto text = [](const MinMaxSizes& m) {
    // Eight 32-bit numbers take at most 11 characters each, 88 in all, and the fixed text adds 25,
    // so nothing is cut off.
    char b[160];
    std::snprintf(b, sizeof b, "pos %d,%d max %dx%d track %dx%d min %dx%d", m.max_position.x, m.max_position.y,
                  m.max_size.x, m.max_size.y, m.max_track.x, m.max_track.y, m.min_track.x, m.min_track.y);
    return std::string(b);
  };
  for (const Row& r : rows) EXPECT_EQ(text(MinMaxFor(r.in)), text(r.out)) << r.label;
}

// Gives the codes readable names for failure messages. A code added to the enum needs a case here,
// or its rows would print as a question mark.
const char* Name(HitCode code) {
  switch (code) {
    case HitCode::Client: return "Client";
    case HitCode::Caption: return "Caption";
    case HitCode::Left: return "Left";
    case HitCode::Right: return "Right";
    case HitCode::Top: return "Top";
    case HitCode::TopLeft: return "TopLeft";
    case HitCode::TopRight: return "TopRight";
    case HitCode::Bottom: return "Bottom";
    case HitCode::BottomLeft: return "BottomLeft";
    case HitCode::BottomRight: return "BottomRight";
  }
  return "?";
}

// Windows expects these exact numbers as the answer to WM_NCHITTEST. They are written out as
// literals so that the check needs no Windows header; the casts are there because a scoped enum
// does not convert to int by itself.
TEST(FrameHitTest, CodesAreWindowsValues) {
  EXPECT_EQ(1, int(HitCode::Client));
  EXPECT_EQ(2, int(HitCode::Caption));
  EXPECT_EQ(10, int(HitCode::Left));
  EXPECT_EQ(11, int(HitCode::Right));
  EXPECT_EQ(12, int(HitCode::Top));
  EXPECT_EQ(13, int(HitCode::TopLeft));
  EXPECT_EQ(14, int(HitCode::TopRight));
  EXPECT_EQ(15, int(HitCode::Bottom));
  EXPECT_EQ(16, int(HitCode::BottomLeft));
  EXPECT_EQ(17, int(HitCode::BottomRight));
}

// The game window: 900 x 600, sizebox 4,4,4,4, caption 0,0,0,34.
const HitTestInput kGame = {900, 600, {4, 4, 4, 4}, {0, 0, 0, 34}, false};
// Differs from kGame only in the last flag, so a different answer at the same point can come only
// from being maximised.
const HitTestInput kGameMaximised = {900, 600, {4, 4, 4, 4}, {0, 0, 0, 34}, true};
// The login window: 996 x 681, no sizebox, caption 0,0,0,681.
const HitTestInput kLogin = {996, 681, {}, {0, 0, 0, 681}, false};
// A caption band with margins on every side.
const HitTestInput kInset = {200, 100, {2, 2, 2, 2}, {10, 5, 20, 30}, false};

// Borders are decided first, then the caption band, and what is left is Client. In the 900 wide
// game window the right border starts at 900 - 4 = 896, so x = 895 on the top rows is still Top
// and 896 is TopRight. Maximised, the borders no longer count and the top edge drags. The
// caption's left and right values are margins, but its last value is the band's lower edge: kInset
// covers columns 10 to 179 and rows 5 to 29.
TEST(FrameHitTest, Table) {
  // Inside the band only O drags. Over B the click must reach the button, and N, where no control
  // was found, gives Client as well.
  constexpr ControlKind N = ControlKind::None, B = ControlKind::Button, O = ControlKind::Other;
  struct Row {
    const char* label;
    // A pointer, so that many rows can share one window description; the objects are namespace
    // constants and outlive the table.
    const HitTestInput* in;
    int x, y;
    ControlKind control;
    HitCode expected;
  } rows[] = {
      {"game top-left corner", &kGame, 0, 0, O, HitCode::TopLeft},
      {"game top-left corner, inner pixel", &kGame, 3, 3, O, HitCode::TopLeft},
      {"game top border", &kGame, 4, 0, O, HitCode::Top},
      {"game top border over a button", &kGame, 450, 3, B, HitCode::Top},
      {"game top border, last pixel before the corner", &kGame, 895, 3, O, HitCode::Top},
      {"game top-right corner", &kGame, 896, 0, O, HitCode::TopRight},
      {"game top-right corner, outer pixel", &kGame, 899, 3, N, HitCode::TopRight},
      {"game left border just below the top", &kGame, 0, 4, O, HitCode::Left},
      {"game left border", &kGame, 3, 300, N, HitCode::Left},
      {"game left border inside the caption band, over a control", &kGame, 3, 10, O, HitCode::Left},
      {"game right border", &kGame, 896, 300, N, HitCode::Right},
      {"game right border over the close button", &kGame, 898, 20, B, HitCode::Right},
      {"game bottom-left corner", &kGame, 0, 596, N, HitCode::BottomLeft},
      {"game bottom-left corner, last pixel", &kGame, 3, 599, N, HitCode::BottomLeft},
      {"game bottom border", &kGame, 4, 596, O, HitCode::Bottom},
      {"game bottom border middle", &kGame, 450, 599, O, HitCode::Bottom},
      {"game bottom-right corner", &kGame, 896, 599, O, HitCode::BottomRight},
      {"game bottom-right corner, inner pixel", &kGame, 899, 596, O, HitCode::BottomRight},
      {"game just inside the bottom border", &kGame, 450, 595, O, HitCode::Client},
      {"game just inside the left border", &kGame, 4, 300, O, HitCode::Client},
      {"game caption band over the title label", &kGame, 450, 4, O, HitCode::Caption},
      {"game caption band, last row", &kGame, 450, 33, O, HitCode::Caption},
      {"game below the caption band", &kGame, 450, 34, O, HitCode::Client},
      {"game caption band over a button", &kGame, 450, 10, B, HitCode::Client},
      {"game caption band with no control", &kGame, 450, 10, N, HitCode::Client},
      {"game caption band next to the left border", &kGame, 4, 20, O, HitCode::Caption},
      {"game caption band next to the right border", &kGame, 895, 20, O, HitCode::Caption},
      {"game maximised: top-left corner drags", &kGameMaximised, 0, 0, O, HitCode::Caption},
      {"game maximised: top edge drags", &kGameMaximised, 450, 2, O, HitCode::Caption},
      {"game maximised: top-right corner drags", &kGameMaximised, 899, 0, O, HitCode::Caption},
      {"game maximised: button in the band", &kGameMaximised, 450, 10, B, HitCode::Client},
      {"game maximised: left edge", &kGameMaximised, 2, 300, O, HitCode::Client},
      {"game maximised: bottom-right corner", &kGameMaximised, 899, 599, O, HitCode::Client},
      {"login background drags at the top-left", &kLogin, 0, 0, O, HitCode::Caption},
      {"login background drags at the bottom-right", &kLogin, 995, 680, O, HitCode::Caption},
      {"login background drags in the middle", &kLogin, 500, 300, O, HitCode::Caption},
      {"login over a button", &kLogin, 850, 110, B, HitCode::Client},
      {"login where no control is found", &kLogin, 500, 300, N, HitCode::Client},
      {"login last column", &kLogin, 995, 300, O, HitCode::Caption},
      {"login last row", &kLogin, 500, 680, O, HitCode::Caption},
      {"inset band: left of it", &kInset, 9, 10, O, HitCode::Client},
      {"inset band: its first column", &kInset, 10, 10, O, HitCode::Caption},
      {"inset band: its last column", &kInset, 179, 10, O, HitCode::Caption},
      {"inset band: right of it", &kInset, 180, 10, O, HitCode::Client},
      {"inset band: above it", &kInset, 100, 4, O, HitCode::Client},
      {"inset band: its first row", &kInset, 100, 5, O, HitCode::Caption},
      {"inset band: its last row", &kInset, 100, 29, O, HitCode::Caption},
      {"inset band: below it", &kInset, 100, 30, O, HitCode::Client},
  };
  for (const Row& row : rows) {
    // Compares the names as text; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(Name(row.expected), Name(HitTest(*row.in, row.x, row.y, row.control)))
        << row.label << " at (" << row.x << ", " << row.y << ")";
  }
}

// Covers the overload that takes a callback in place of a known control kind. The lookup must run
// only when its answer can change the result, which is inside the caption band and off the
// borders.
TEST(FrameHitTest, FinderIsAskedOnlyInTheDragBand) {
  std::vector<std::pair<int, int>> asked;
  // Records each call and always answers Other, the kind that lets the band drag.
  auto finder = [&asked](int x, int y) {
    asked.emplace_back(x, y);
    return ControlKind::Other;
  };
  EXPECT_EQ(HitCode::Caption, HitTest(kGame, 100, 20, finder));
  EXPECT_EQ(HitCode::Top, HitTest(kGame, 100, 1, finder));       // border: no lookup
  EXPECT_EQ(HitCode::Client, HitTest(kGame, 100, 300, finder));  // outside the band
  // Stops the test here on a mismatch, because the next lines index the first element and an empty
  // vector has none.
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ(100, asked[0].first);
  EXPECT_EQ(20, asked[0].second);
  // Calling an empty std::function throws, so HitTest has to notice it. The point lies in the
  // band, and without a finder the answer is the same as for no control.
  EXPECT_EQ(HitCode::Client, HitTest(kGame, 100, 20, std::function<ControlKind(int, int)>()));
}

// Writes a region description as one line of text, naming only the parts its kind uses; the plain
// rectangle appears only for the union.
std::string Describe(const RegionShape& s) {
  // The longest form has ten numbers of at most 11 characters and 42 characters of fixed text, 153
  // bytes with the terminator.
  char text[160];
  const RoundRectArgs& r = s.round;
  switch (s.kind) {
    case RegionKind::None: return "none";
    case RegionKind::RoundRect:
      std::snprintf(text, sizeof text, "roundrect (%d,%d)-(%d,%d) ellipse %dx%d", r.left, r.top, r.right, r.bottom,
                    r.ellipse_width, r.ellipse_height);
      return text;
    case RegionKind::TopRoundedUnion:
      std::snprintf(text, sizeof text, "rect (%d,%d)-(%d,%d) | roundrect (%d,%d)-(%d,%d) ellipse %dx%d", s.rect.left,
                    s.rect.top, s.rect.right, s.rect.bottom, r.left, r.top, r.right, r.bottom, r.ellipse_width,
                    r.ellipse_height);
      return text;
  }
  return "?";
}

// The first two values give the ellipse width and the last two its height, the earlier of each
// pair winning unless it is 0: {0, 3, 0, 5} gives 3x5. Right and bottom are one more than the size
// because CreateRoundRectRgn leaves out its last column and row. With only two values the ellipse
// is a by b, and a square rectangle covers the lower part: for {4, 6, 0, 0} at height 50 it starts
// at y = 4, and the rounded one ends at 50 - 4 = 46.
TEST(FrameCornerRegion, Table) {
  struct Row {
    const char* label;
    RoundCorner corner;
    int width, height;
    bool minimised;
    const char* expected;
  } rows[] = {
      {"game window \"2,2,2,2\"", {2, 2, 2, 2}, 900, 600, false, "roundrect (0,0)-(901,601) ellipse 2x2"},
      {"tip window \"2,2\": only the top corners",
       {2, 2, 0, 0},
       160,
       30,
       false,
       "rect (0,2)-(160,30) | roundrect (0,0)-(161,28) ellipse 2x2"},
      {"\"0,0\": no region", {0, 0, 0, 0}, 900, 600, false, "none"},
      {"\"0,0,5,5\": a and b both 0, no region", {0, 0, 5, 5}, 900, 600, false, "none"},
      {"minimised: no region", {2, 2, 2, 2}, 900, 600, true, "none"},
      {"width from b when a is 0, height from d when c is 0",
       {0, 3, 0, 5},
       100,
       50,
       false,
       "roundrect (0,0)-(101,51) ellipse 3x5"},
      {"a and c win over b and d", {6, 3, 8, 5}, 100, 50, false, "roundrect (0,0)-(101,51) ellipse 6x8"},
      {"two values of different sizes",
       {4, 6, 0, 0},
       100,
       50,
       false,
       "rect (0,4)-(100,50) | roundrect (0,0)-(101,46) ellipse 4x6"},
      {"size after maximising", {2, 2, 2, 2}, 1920, 1040, false, "roundrect (0,0)-(1921,1041) ellipse 2x2"},
  };
  for (const Row& row : rows) {
    // Describe returns a std::string, so this comparison is by content even though the expected
    // side is a char pointer.
    EXPECT_EQ(row.expected, Describe(CornerRegion(row.corner, row.width, row.height, row.minimised))) << row.label;
  }
}

std::vector<uint32_t> Filled(int count, uint32_t value) {
  return std::vector<uint32_t>(static_cast<size_t>(count), value);
}

TEST(FrameLayeredPixels, ClearAreaOnlyTouchesTheAreaInsideTheBuffer) {
  // Width and height differ, so mixing up rows and columns would show in the pattern.
  std::vector<uint32_t> px = Filled(5 * 4, 0xFFABCDEF);
  // The buffer only points into px, so the vector must not be resized while it is in use.
  const PixelBuffer buffer{px.data(), 5, 4};
  // Right and bottom are excluded: this clears columns 1 and 2 of rows 1 and 2, four pixels.
  ClearArea(buffer, Rect(1, 1, 3, 3));
  ClearArea(buffer, Rect(-10, 3, 1, 100));  // cut to the buffer: only (0, 3)
  ClearArea(buffer, Rect(4, 0, 3, 2));      // empty (right before left)
  const char* expected[] = {"#####", "#..##", "#..##", ".####"};
  for (int y = 0; y < 4; ++y) {
    std::string row;
    // A dot is a cleared pixel and a hash an untouched one; a question mark exposes a pixel that
    // was changed to something else.
    for (int x = 0; x < 5; ++x) row += px[y * 5 + x] == 0 ? '.' : px[y * 5 + x] == 0xFFABCDEF ? '#' : '?';
    EXPECT_EQ(expected[y], row) << "row " << y;
  }
}

// GDI writes colour but leaves alpha at 0, which a layered window would show as see-through. The
// rule under test sets alpha to 255 only where alpha is 0 and the colour is not: 0x00FF0000
// becomes 0xFFFF0000. Pixels with some alpha already, and pixels that are wholly 0, stay as they
// are.
TEST(FrameLayeredPixels, PaintedAlphaFixUp) {
  struct Row {
    const char* label;
    uint32_t before;
    uint32_t after;
  } rows[] = {
      {"untouched pixel stays transparent", 0x00000000, 0x00000000},
      {"GDI text (alpha 0, colour 0,0,1) becomes opaque", 0x00000001, 0xFF000001},
      {"GDI white fill becomes opaque", 0x00FFFFFF, 0xFFFFFFFF},
      {"GDI red becomes opaque", 0x00FF0000, 0xFFFF0000},
      {"blended picture pixel keeps its alpha", 0x80402010, 0x80402010},
      {"faint transparent black keeps its alpha", 0x01000000, 0x01000000},
      {"opaque black stays", 0xFF000000, 0xFF000000},
      {"opaque colour stays", 0xFF123456, 0xFF123456},
  };
  const int count = static_cast<int>(sizeof rows / sizeof rows[0]);
  std::vector<uint32_t> px;
  for (const Row& row : rows) px.push_back(row.before);
  // The rows are laid out as an image one pixel high, so pixel i belongs to row i of the table.
  FixPaintedAlpha({px.data(), count, 1}, Rect(0, 0, count, 1));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].after, px[i]) << rows[i].label << ": got 0x" << std::hex << px[i];
  }
  // Only the painted area is fixed: the pixel at (0, 0) is outside it.
  std::vector<uint32_t> grid = Filled(3 * 3, 0x00FFFFFF);
  // Cut to the 3 x 3 buffer, this area is columns 1 and 2 of every row. Indices 0 and 3 lie in
  // column 0 and keep alpha 0, while 8 is the last pixel, (2, 2).
  FixPaintedAlpha({grid.data(), 3, 3}, Rect(1, 0, 10, 10));
  EXPECT_EQ(0x00FFFFFFu, grid[0]);
  EXPECT_EQ(0xFFFFFFFFu, grid[1]);
  EXPECT_EQ(0x00FFFFFFu, grid[3]);
  EXPECT_EQ(0xFFFFFFFFu, grid[8]);
  // Noting: the index of every pixel changed, in buffer order, and of none other.
  px.clear();
  // The first pass already made these pixels opaque, so the starting values are put back;
  // otherwise nothing would be left to change or note.
  for (const Row& row : rows) px.push_back(row.before);
  std::vector<size_t> fixed, expected;
  for (int i = 0; i < count; ++i)
    if (rows[i].before != rows[i].after) expected.push_back(size_t(i));
  FixPaintedAlpha({px.data(), count, 1}, Rect(0, 0, count, 1), &fixed);
  EXPECT_EQ(expected, fixed);
  grid = Filled(3 * 3, 0x00FFFFFF);
  // Emptied so that the list can hold only what the next call notes.
  fixed.clear();
  FixPaintedAlpha({grid.data(), 3, 3}, Rect(1, 1, 3, 3), &fixed);
  // The index counts over the whole buffer and not within the area: (1, 1) is 1 * 3 + 1 = 4. The
  // outer parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ((std::vector<size_t>{4, 5, 7, 8}), fixed) << "index = y * width + x";
}

}  // namespace
