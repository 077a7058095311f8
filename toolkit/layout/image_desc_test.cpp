/*
 * Exercises the parsing of picture descriptions and the geometry that cuts a described picture
 * into pieces. Most tests are tables: each row's description goes through ParseImageDescription,
 * and the piece tests pass the single resulting ImageDraw to the ComputeDrawPieces form that takes
 * whole-pixel rectangles and no scales. Pieces are compared as whole vectors, so their order
 * counts as well as their rectangles. The Text helpers serve the failure messages, and each row's
 * label tells which case failed.
 */
#include "toolkit/base/utf8.h"
#include "toolkit/layout/image_desc.h"

#include <gtest/gtest.h>

#include <sstream>

#include "toolkit/layout/values.h"

namespace qv::layout {
namespace {

// Edges are printed as left, top, right, bottom, the same order as the expected values in the
// tables, so a failure can be compared with its row directly.
std::string Text(const UiRect& r) {
  std::ostringstream o;
  o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
  return o.str();
}

std::string Text(const std::vector<DrawPiece>& pieces) {
  std::ostringstream o;
  for (const DrawPiece& p : pieces) o << Text(p.source) << "->" << Text(p.target) << " ";
  return o.str();
}

// A description that names no file still gives one picture, whose name is the whole description
// text. That is why rows such as "keys are case-sensitive" and "empty value ignored" expect the
// full input back, while a `dest` read before a fault still counts.
TEST(LayoutImageDesc, Forms) {
  struct Row {
    const char* label;
    std::u16string desc;
    // The length of this list is also the expected number of pictures, so a row needs at least one
    // entry: the loop below reads the last picture.
    std::vector<std::u16string> files;  // one per picture
    bool hasDest;                       // of the last picture
    UiRect dest;
  } rows[] = {
      {"bare name", u"bk.png", {u"bk.png"}, false, {}},
      {"bare name with backslash", u"title\\btn_hide_nor.png", {u"title\\btn_hide_nor.png"}, false, {}},
      {"bare name with spaces", u"my pic.png x=1", {u"my pic.png x=1"}, false, {}},
      {"keyed file and dest",
       u"file='title\\btn_cz_nor.png' dest='0,0,28,28'",
       {u"title\\btn_cz_nor.png"},
       true,
       {0, 0, 28, 28}},
      {"tab instead of the space stops after file",
       u"file='title\\btn_cz_nor.png'\tdest='0,0,28,28'",
       {u"title\\btn_cz_nor.png"},
       false,
       {}},
      {"two spaces stop after file", u"file='a.png'  dest='0,0,28,28'", {u"a.png"}, false, {}},
      {"missing = stops", u"file='a.png' dest '0,0,1,1'", {u"a.png"}, false, {}},
      {"missing opening quote stops", u"file='a.png' dest=0,0,1,1", {u"a.png"}, false, {}},
      {"missing closing quote stops", u"file='a.png' dest='0,0,1,1", {u"a.png"}, false, {}},
      {"pair before the fault counts",
       u"dest='1,2,3,4' file=a.png",
       {u"dest='1,2,3,4' file=a.png"},
       true,
       {1, 2, 3, 4}},
      {"keys are case-sensitive", u"File='a.png' DEST='0,0,1,1'", {u"File='a.png' DEST='0,0,1,1'"}, false, {}},
      {"unknown key ignored", u"file='a.png' shape='round' dest='0,0,5,5'", {u"a.png"}, true, {0, 0, 5, 5}},
      {"empty value ignored", u"file='' dest=''", {u"file='' dest=''"}, false, {}},
      {"without file the whole description names the picture",
       u"dest='0,0,2,2'",
       {u"dest='0,0,2,2'"},
       true,
       {0, 0, 2, 2}},
      {"second file names a second picture, keys kept",
       u"file='a.png' dest='1,1,2,2' file='b.png'",
       {u"a.png", u"b.png"},
       true,
       {1, 1, 2, 2}},
      {"trailing space", u"file='a.png' ", {u"a.png"}, false, {}},
  };
  for (const Row& r : rows) {
    std::vector<ImageDraw> got = ParseImageDescription(r.desc);
    // This has to be an ASSERT: the lines after it index r.files by the position in `got` and call
    // got.back(), which would be undefined on an empty result.
    ASSERT_EQ(got.size(), r.files.size()) << r.label;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(Utf16ToUtf8(got[i].file), Utf16ToUtf8(r.files[i])) << r.label << " picture " << i;
    // Looking at the last picture is what proves that keys carry over. In the two-file row `dest`
    // is read before the second `file`, yet b.png must still report 1,1,2,2.
    EXPECT_EQ(got.back().hasDest, r.hasDest) << r.label;
    EXPECT_EQ(got.back().dest, r.dest) << r.label << ": got " << Text(got.back().dest);
  }
  // The empty description stands outside the table because it gives no picture, so there would be
  // no last element to inspect.
  EXPECT_TRUE(ParseImageDescription(u"").empty());
}

// Every key but `ytiled` gets a value that differs from the ImageDraw default, so a key the parser
// skipped would show up. `ytiled` is the reverse: 'True' with a capital must leave the default
// false.
TEST(LayoutImageDesc, EveryKey) {
  auto d = ParseImageDescription(
      u"file='p.png' dest='1,2,3,4' source='5,6,7,8' corner='1,1,2,2' hole='true' xtiled='true' ytiled='True' "
      u"fade='128' mask='#FF00FF00' res='130' restype='PNG'");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].file, u"p.png");
  EXPECT_EQ(d[0].dest, (UiRect{1, 2, 3, 4}));
  EXPECT_EQ(d[0].source, (UiRect{5, 6, 7, 8}));
  EXPECT_EQ(d[0].corner, (UiRect{1, 1, 2, 2}));
  EXPECT_TRUE(d[0].hole);
  EXPECT_TRUE(d[0].xtiled);
  EXPECT_FALSE(d[0].ytiled) << "only lower-case true";
  EXPECT_EQ(d[0].fade, 128);
  // All eight hex digits are kept, including the leading FF, rather than only the lower six.
  EXPECT_EQ(d[0].mask, 0xFF00FF00u);
  EXPECT_EQ(d[0].res, u"130");
  EXPECT_EQ(d[0].restype, u"PNG");
  EXPECT_EQ(PictureName(d[0]), u"130") << "a resource name names the picture";

  // Both ends of the range are tried: 300 becomes 255 and -5 becomes 0. Without clamping, storing
  // them in eight bits would give 44 and 251.
  EXPECT_EQ(ParseImageDescription(u"file='a' fade='300'")[0].fade, 255) << "fade clamped";
  EXPECT_EQ(ParseImageDescription(u"file='a' fade='-5'")[0].fade, 0) << "fade clamped";
}

// `dest` is first moved by the control's corner and then cut on the right and bottom only.
// '50,10,90,90' becomes 150,13,190,93 and is cut to 150,13,160,31, while the source stays whole,
// so the picture is squeezed and not cropped. '-4,0,10,28' starts at 96, left of the control, and
// stays there.
TEST(LayoutImageDesc, TargetAndSource) {
  const UiRect button{100, 3, 160, 31};  // 60 x 28
  struct Row {
    const char* label;
    std::u16string desc;
    UiRect control;
    int pw, ph;
    std::vector<DrawPiece> pieces;
  } rows[] = {
      {"bare: whole picture stretched to the control", u"bk.png", button, 13, 34, {{{0, 0, 13, 34}, button}}},
      {"dest into the left 28 x 28",
       u"file='a' dest='0,0,28,28'",
       button,
       28,
       28,
       {{{0, 0, 28, 28}, {100, 3, 128, 31}}}},
      {"dest cut at the right and bottom",
       u"file='a' dest='50,10,90,90'",
       button,
       28,
       28,
       {{{0, 0, 28, 28}, {150, 13, 160, 31}}}},
      {"dest outside the control: nothing", u"file='a' dest='70,0,90,28'", button, 28, 28, {}},
      {"dest of no area: nothing", u"file='a' dest='5,5,5,9'", button, 28, 28, {}},
      {"negative dest left stays", u"file='a' dest='-4,0,10,28'", button, 28, 28, {{{0, 0, 28, 28}, {96, 3, 110, 31}}}},
      {"source part", u"file='a' source='2,3,10,12'", button, 28, 28, {{{2, 3, 10, 12}, button}}},
      {"source cut to the picture", u"file='a' source='10,10,50,50'", button, 28, 20, {{{10, 10, 28, 20}, button}}},
      {"source all zero: whole picture", u"file='a' source='0,0,0,0'", button, 28, 20, {{{0, 0, 28, 20}, button}}},
      {"source outside the picture: nothing", u"file='a' source='30,0,40,10'", button, 28, 20, {}},
      {"source reaching left of the picture is cut",
       u"file='a' source='-5,-5,4,4'",
       button,
       28,
       20,
       {{{0, 0, 4, 4}, button}}},
      {"picture without size: nothing", u"a", button, 0, 10, {}},
      {"control without area: nothing", u"a", UiRect{5, 5, 5, 30}, 10, 10, {}},
  };
  for (const Row& r : rows) {
    auto d = ParseImageDescription(r.desc);
    // Guards the d[0] below; a row here must therefore describe exactly one picture.
    ASSERT_EQ(d.size(), 1u) << r.label;
    auto got = ComputeDrawPieces(d[0], r.control, r.pw, r.ph);
    EXPECT_EQ(got, r.pieces) << r.label << "\n  actual:   " << Text(got) << "\n  expected: " << Text(r.pieces);
  }
}

// Pieces are expected row by row, left to right. With corner '2,3,4,5' on a 20 x 30 picture the
// source is split at x 2 and 16 and at y 3 and 25; the target is split at x 12 and 106 and at y 23
// and 65. A cut tile loses the same length from its source, so it is not squeezed: 100 pixels of
// 40-pixel tiles give 40, 40 and 20.
TEST(LayoutImageDesc, NinePartsHoleAndTiles) {
  const UiRect c{10, 20, 110, 70};  // 100 x 50
  struct Row {
    const char* label;
    std::u16string desc;
    int pw, ph;
    std::vector<DrawPiece> pieces;
  } rows[] = {
      {"nine parts",
       u"file='a' corner='2,3,4,5'",
       20,
       30,
       {
           {{0, 0, 2, 3}, {10, 20, 12, 23}},
           {{2, 0, 16, 3}, {12, 20, 106, 23}},
           {{16, 0, 20, 3}, {106, 20, 110, 23}},
           {{0, 3, 2, 25}, {10, 23, 12, 65}},
           {{2, 3, 16, 25}, {12, 23, 106, 65}},
           {{16, 3, 20, 25}, {106, 23, 110, 65}},
           {{0, 25, 2, 30}, {10, 65, 12, 70}},
           {{2, 25, 16, 30}, {12, 65, 106, 70}},
           {{16, 25, 20, 30}, {106, 65, 110, 70}},
       }},
      {"hole leaves the centre out",
       u"file='a' corner='2,3,4,5' hole='true'",
       20,
       30,
       {
           {{0, 0, 2, 3}, {10, 20, 12, 23}},
           {{2, 0, 16, 3}, {12, 20, 106, 23}},
           {{16, 0, 20, 3}, {106, 20, 110, 23}},
           {{0, 3, 2, 25}, {10, 23, 12, 65}},
           {{16, 3, 20, 25}, {106, 23, 110, 65}},
           {{0, 25, 2, 30}, {10, 65, 12, 70}},
           {{2, 25, 16, 30}, {12, 65, 106, 70}},
           {{16, 25, 20, 30}, {106, 65, 110, 70}},
       }},
      {"left corner only: two pieces",
       u"file='a' corner='5,0,0,0'",
       20,
       10,
       {{{0, 0, 5, 10}, {10, 20, 15, 70}}, {{5, 0, 20, 10}, {15, 20, 110, 70}}}},
      {"xtiled: tiles at their own width, last one cut",
       u"file='a' xtiled='true'",
       40,
       10,
       {{{0, 0, 40, 10}, {10, 20, 50, 70}}, {{0, 0, 40, 10}, {50, 20, 90, 70}}, {{0, 0, 20, 10}, {90, 20, 110, 70}}}},
      {"ytiled: tiles at their own height",
       u"file='a' ytiled='true'",
       10,
       30,
       {{{0, 0, 10, 30}, {10, 20, 110, 50}}, {{0, 0, 10, 20}, {10, 50, 110, 70}}}},
      {"both tiled",
       u"file='a' xtiled='true' ytiled='true' dest='0,0,60,40'",
       50,
       30,
       {{{0, 0, 50, 30}, {10, 20, 60, 50}},
        {{0, 0, 10, 30}, {60, 20, 70, 50}},
        {{0, 0, 50, 10}, {10, 50, 60, 60}},
        {{0, 0, 10, 10}, {60, 50, 70, 60}}}},
      {"corners wider than the target",
       u"file='a' corner='80,0,80,0'",
       200,
       10,
       {{{0, 0, 80, 10}, {10, 20, 90, 70}}, {{120, 0, 200, 10}, {90, 20, 110, 70}}}},
  };
  for (const Row& r : rows) {
    auto d = ParseImageDescription(r.desc);
    ASSERT_EQ(d.size(), 1u) << r.label;
    // In the last row the corners need 160 pixels but the target has 100. The left one keeps its
    // 80, the right one gets the remaining 20 with its source still 80 wide, and the centre has no
    // area left and gives no piece.
    auto got = ComputeDrawPieces(d[0], c, r.pw, r.ph);
    EXPECT_EQ(got, r.pieces) << r.label << "\n  actual:   " << Text(got) << "\n  expected: " << Text(r.pieces);
  }
}

// One-pixel tiles over 4000 x 4000 would make 16,000,000 pieces. Expecting exactly kMaxDrawPieces
// shows that the list is filled up to the limit, and neither dropped nor ended early.
TEST(LayoutImageDesc, TilingIsBounded) {
  auto d = ParseImageDescription(u"file='a' xtiled='true' ytiled='true'");
  auto got = ComputeDrawPieces(d[0], UiRect{0, 0, 4000, 4000}, 1, 1);
  EXPECT_EQ(got.size(), kMaxDrawPieces);
}

}  // namespace
}  // namespace qv::layout
