// The keyboard focus rectangle: its place inside the button, the dots of its border and their
// colour over premultiplied pixels.
#include "toolkit/frame/focus_rect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::frame;

namespace {

// FrameRect has neither a comparison nor a stream operator; as text it gets both, and a failure
// shows all four edges.
std::string Show(const FrameRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The 130 by 43 link button loses 2 on each edge: 298 becomes 300 and 428 becomes 426. A side of 6
// is the least that takes the inset, 2 + 2 + 2. With a width of 5 the whole rectangle stays on the
// edges, although its height of 30 would have room.
TEST(FocusRect, PlaceInsideTheButton) {
  struct Row {
    const char* label;
    FrameRect control;
    FrameRect expected;
  } rows[] = {
      {"a link button of the login window", {298, 128, 428, 171}, {300, 130, 426, 169}},
      {"a title-bar button of the game window", {43, 3, 72, 31}, {45, 5, 70, 29}},
      {"just big enough for the inset", {0, 0, 6, 6}, {2, 2, 4, 4}},
      {"too narrow: on the edges", {10, 10, 15, 40}, {10, 10, 15, 40}},
      {"empty: none", {5, 5, 5, 9}, {0, 0, 0, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(Show(FocusRectOf(r.control)), Show(r.expected)) << r.label;
}

// The dots as a picture: '#' where a dot is, '.' elsewhere.
std::vector<std::string> Picture(const FrameRect& rc, int width, int height) {
  std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
  size_t last = 0;
  bool first = true;
  for (size_t i : FocusDotPixels(rc, width, height)) {
    // Strictly greater catches a repeated index as well as a wrong order. The first index is
    // exempt because it may be 0, which is not greater than the starting value of last.
    EXPECT_TRUE(first || i > last) << "in buffer order, each once";
    first = false;
    last = i;
    // Undoes y * width + x: with width 8, index 9 is row 1, column 1. The index must lie inside
    // the buffer, as the access is unchecked.
    rows[i / size_t(width)][i % size_t(width)] = '#';
  }
  return rows;
}

// Right and bottom are exclusive, so {1, 1, 7, 5} has its border on columns 1 and 6 and rows 1 and
// 4. Its corner (1, 1) has an even sum and gets a dot; moved right by one, the corner (2, 1) has
// an odd sum and the first dot falls on (3, 1).
TEST(FocusRect, DotsOnTheBorderOnEveryOtherPixelOfTheCheckerboard) {
  struct Row {
    const char* label;
    FrameRect rc;
    std::vector<std::string> expected;
  } rows[] = {
      {"inside the buffer", {1, 1, 7, 5}, {"........", ".#.#.#..", "......#.", ".#......", "..#.#.#.", "........"}},
      {"the checkerboard stays with the client area when the rectangle moves by one",
       {2, 1, 8, 5},
       {"........", "...#.#.#", "..#.....", ".......#", "..#.#.#.", "........"}},
      {"cut at the buffer's left and top edges",
       {-1, -1, 4, 3},
       {"........", "...#....", "#.#.....", "........", "........", "........"}},
      {"one pixel wide", {3, 0, 4, 6}, {"........", "...#....", "........", "...#....", "........", "...#...."}},
      {"outside: none", {9, 0, 12, 4}, {"........", "........", "........", "........", "........", "........"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> got = Picture(r.rc, 8, 6);
    std::string g, e;
    for (const auto& s : got) g += s + "\n";
    for (const auto& s : r.expected) e += s + "\n";
    EXPECT_EQ(g, e) << r.label;
  }
}

// For 0x80800000, dividing red 0x80 by alpha 0x80 gives full red FF, whose inverse is 00, while
// green and blue go from 00 to FF.
TEST(FocusRect, DotColourIsTheInvertedColourFullyOpaque) {
  struct Row {
    const char* label;
    uint32_t pixel;
    uint32_t expected;
  } rows[] = {
      {"transparent: white", 0x00000000u, 0xFFFFFFFFu},
      {"opaque black: white", 0xFF000000u, 0xFFFFFFFFu},
      {"opaque colour: inverted", 0xFF102030u, 0xFFEFDFCFu},
      {"half transparent white (premultiplied 0x80): black", 0x80808080u, 0xFF000000u},
      {"half transparent red: the plain red inverted", 0x80800000u, 0xFF00FFFFu},
  };
  for (const Row& r : rows) EXPECT_EQ(FocusDotColour(r.pixel), r.expected) << r.label << std::hex << " " << r.pixel;
}

TEST(FocusRect, DrawnDotsAreOpaqueAndPuttingBackRestoresEveryPixel) {
  std::vector<uint32_t> pixels(8 * 6);
  // Every third pixel is transparent and the others all differ, so a value put back at the wrong
  // index would be noticed.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 == 0 ? 0u : 0x40102030u + uint32_t(i);
  const std::vector<uint32_t> before = pixels;
  PixelBuffer buffer{pixels.data(), 8, 6};
  std::vector<SavedPixel> saved;
  DrawFocusDots(buffer, FrameRect{1, 1, 7, 5}, &saved);
  EXPECT_EQ(saved.size(), FocusDotPixels(FrameRect{1, 1, 7, 5}, 8, 6).size());
  for (const SavedPixel& s : saved) {
    EXPECT_EQ(pixels[s.index] >> 24, 0xFFu) << "dot " << s.index << " is opaque";
    // The expected colour comes from the copy made before drawing, since the buffer now holds the
    // dot itself.
    EXPECT_EQ(pixels[s.index], FocusDotColour(before[s.index]));
  }
  RestorePixels(buffer, &saved);
  EXPECT_TRUE(saved.empty());
  // Compares the whole buffer, so a stray write outside the dots fails too.
  EXPECT_EQ(pixels, before);
}

}  // namespace
