// Which scaled variant of a picture a window draws from, the variants' names, a description's source
// rectangle in a variant's pixels and the size a variant is resampled to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/picture_variant.h"
#include "toolkit/layout/test_util.h"

namespace qv::layout {
namespace {

using qv::test::RectText;

// Only the last dot of the last path part counts: "x.tar.gz" gets the suffix before ".gz", and the
// dot in "dir.v2" is passed over, so "pic" gets it at its end. A name that is all extension,
// ".png", becomes "@2x.png".
TEST(LayoutPictureVariant, Names) {
  struct Case {
    const char16_t* name;
    const char16_t* suffix;
    const char16_t* expected;
  } cases[] = {
      {u"bk.png", u"@2x", u"bk@2x.png"},
      {u"title\\btn_min_nor.png", u"@1.5x", u"title\\btn_min_nor@1.5x.png"},
      {u"x.tar.gz", u"@2x", u"x.tar@2x.gz"},
      {u"noext", u"@2x", u"noext@2x"},
      {u"dir.v2\\pic", u"@2x", u"dir.v2\\pic@2x"},
      {u"dir.v2/pic", u"@1.5x", u"dir.v2/pic@1.5x"},
      {u".png", u"@2x", u"@2x.png"},
      {u"bk.png", u"", u"bk.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PictureVariantName(c.name, c.suffix), std::u16string(c.expected)) << Utf16ToUtf8(c.name);
}

// Each entry set stands for a skin package with certain variants present, and the callback answers
// from it. The gaps matter most: without the 1.5x entry, 120 and 144 must move up to 2x instead of
// falling back to the 1x picture.
TEST(LayoutPictureVariant, TheSmallestAtOrAboveTheScaleElseTheLargest) {
  const std::set<std::u16string> all = {u"bk.png", u"bk@1.5x.png", u"bk@2x.png"};
  const std::set<std::u16string> noHalf = {u"bk.png", u"bk@2x.png"};
  const std::set<std::u16string> only1x = {u"bk.png"};
  const std::set<std::u16string> only2x = {u"bk@2x.png"};
  const std::set<std::u16string> others = {u"bk2.png", u"bk@3x.png"};
  struct Case {
    const char* label;
    const std::set<std::u16string>* entries;
    int dpi;
    const char16_t* name;  // expected; empty for none
    int variantDpi;
  } cases[] = {
      {"1x draws the 1x picture", &all, 96, u"bk.png", 96},
      {"1.25 draws from 1.5x", &all, 120, u"bk@1.5x.png", 144},
      {"the fit scale 141 draws from 1.5x, the next larger set", &all, 141, u"bk@1.5x.png", 144},
      {"1.5 draws 1.5x as it is", &all, 144, u"bk@1.5x.png", 144},
      {"1.75 draws from 2x", &all, 168, u"bk@2x.png", 192},
      {"2x draws 2x", &all, 192, u"bk@2x.png", 192},
      {"2.5 scales the largest up", &all, 240, u"bk@2x.png", 192},
      {"without 1.5x, 1.25 draws from 2x", &noHalf, 120, u"bk@2x.png", 192},
      {"without 1.5x, 1.5 draws from 2x", &noHalf, 144, u"bk@2x.png", 192},
      {"without variants, 2x scales 1x up", &only1x, 192, u"bk.png", 96},
      {"with only 2x, 1x scales it down", &only2x, 96, u"bk@2x.png", 192},
      {"names that are no variant of it are not taken", &others, 144, u"", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> asked;
    // The entry name is copied before it is stored, since a view may refer to text that lasts only
    // for this call.
    PictureVariant v = ChoosePictureVariant(u"bk.png", UiScale{c.dpi}, [&](std::u16string_view e) {
      asked.emplace_back(e);
      return c.entries->count(std::u16string(e)) > 0;
    });
    EXPECT_EQ(v.name, std::u16string(c.name)) << c.label << ": actual " << Utf16ToUtf8(v.name);
    EXPECT_EQ(v.dpi, c.variantDpi) << c.label;
    EXPECT_EQ(v.found(), c.variantDpi != 0) << c.label;
    // Three is the number of entries in kPictureVariants. The order of the lookups is left open,
    // only their count is limited.
    EXPECT_LE(asked.size(), 3u) << c.label << ": only its own variants are looked up";
  }
  // An empty name must give no variant even though the callback claims that everything exists.
  EXPECT_FALSE(ChoosePictureVariant(u"", UiScale{144}, [](std::u16string_view) { return true; }).found());
  // nullptr makes an empty std::function, and calling one throws, so the chooser has to test it
  // before the first lookup.
  EXPECT_FALSE(ChoosePictureVariant(u"bk.png", UiScale{144}, nullptr).found());
}

// The pairs sit on both sides of each boundary: 96 stays in its set while 97 already needs 144,
// and 145 needs 192. Scales outside the range take the nearest end, 72 giving 96 and 288 giving
// 192.
TEST(LayoutPictureVariant, PictureSets) {
  const std::pair<int, int> cases[] = {{96, 96},   {72, 96},   {97, 144},  {120, 144}, {141, 144},
                                       {144, 144}, {145, 192}, {168, 192}, {192, 192}, {288, 192}};
  for (auto [dpi, set] : cases) EXPECT_EQ(PictureSetDpi(UiScale{dpi}), set) << dpi;
}

// Edges are scaled one by one, not as a position and a size. At 144 the edges 1, 1, 21, 9 become
// 1.5, 1.5, 31.5, 13.5 and round up to 2, 2, 32, 14. At 141 the edge 3 gives 4.4 and so 4, and 5
// gives 7.3 and so 7.
TEST(LayoutPictureVariant, SourceInAVariantsPixels) {
  struct Case {
    UiRect source;
    int dpi;
    UiRect expected;
  } cases[] = {
      {{0, 0, 0, 0}, 192, {0, 0, 0, 0}},          {{1, 1, 21, 9}, 96, {1, 1, 21, 9}},
      {{1, 1, 21, 9}, 144, {2, 2, 32, 14}},       {{1, 1, 21, 9}, 192, {2, 2, 42, 18}},
      {{0, 43, 130, 86}, 144, {0, 65, 195, 129}},  // the second row of a two-state strip at 1.5x
      {{3, 3, 5, 5}, 141, {4, 4, 7, 7}},
  };
  for (const Case& c : cases) {
    UiRect got = SourceInPicture(c.source, UiScale{c.dpi});
    EXPECT_EQ(got, c.expected) << RectText(c.source) << " at " << c.dpi << ": actual " << RectText(got);
  }
}

TEST(LayoutPictureVariant, ResampledSizes) {
  struct Case {
    const char* label;
    int w, h, pictureDpi, dpi;
    UiSize expected;
  } cases[] = {
      {"a 2x button for a 1.5x window", 260, 86, 192, 144, {195, 65}},
      {"a 1.5x button for a 1.25x window", 195, 65, 144, 120, {163, 54}},
      {"the 1x background for the fit scale 141", 996, 681, 96, 141, {1463, 1000}},
      {"the same scale keeps the size", 195, 65, 144, 144, {195, 65}},
      {"a side that is not 0 keeps at least 1 pixel", 1, 1, 192, 24, {1, 1}},
      {"0 stays 0", 0, 5, 96, 192, {0, 10}},
  };
  for (const Case& c : cases) {
    UiSize got = ResampledPictureSize(c.w, c.h, c.pictureDpi, UiScale{c.dpi});
    EXPECT_EQ(got, c.expected) << c.label << ": actual " << got.cx << "x" << got.cy;
  }
  // The resampled size of a variant is the size the layout gives its 1x picture at the scale.
  for (int dpi : {96, 120, 131, 141, 144, 168, 192})
    for (int side : {1, 2, 3, 28, 29, 35, 43, 130, 681, 996}) {
      // These are the sides the variant files would have for a 1x picture with this side.
      const int v15 = ScaleLength(side, UiScale{144}), v2 = ScaleLength(side, UiScale{192});
      // Doubling is exact, so nothing is lost on the way through the 2x variant and the sizes must
      // be equal.
      EXPECT_EQ(ResampledPictureSize(v2, v2, 192, UiScale{dpi}).cx, ScaleLength(side, UiScale{dpi}))
          << side << " " << dpi;
      // The 1.5x side may itself be rounded, hence the tolerance of one pixel. Side 1 is stored as
      // 2, and at 192 that gives 2.67 and so 3, where the layout has 2.
      EXPECT_NEAR(ResampledPictureSize(v15, v15, 144, UiScale{dpi}).cx, ScaleLength(side, UiScale{dpi}), 1)
          << side << " " << dpi;
    }
}

}  // namespace
}  // namespace qv::layout
