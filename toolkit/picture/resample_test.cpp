// The premultiplied area filter against its definition: exact halves against the 2 × 2 average, and
// other ratios (1.5x → 1.25x, 2x → 1.75x, enlarging) against a straightforward reference in double
// precision written here, within one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/picture/resample.h"

namespace qv::picture {
namespace {

// Deterministic premultiplied pixels: random alpha (with runs of fully transparent and fully opaque
// pixels), each colour at most its alpha.
std::vector<uint32_t> RandomPixels(uint32_t w, uint32_t h, uint32_t seed) {
  std::vector<uint32_t> px(size_t{w} * h);
  uint32_t s = seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  for (uint32_t& p : px) {
    uint32_t kind = next() % 8, a = kind == 0 ? 0 : kind == 1 ? 255 : next() % 256;
    uint32_t b = next() % (a + 1), g = next() % (a + 1), r = next() % (a + 1);
    p = a << 24 | r << 16 | g << 8 | b;
  }
  return px;
}

uint32_t Channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

// The reference: the destination pixel's area laid over the source in source pixels (doubles), each
// source pixel weighted by the area the two share, the weighted mean rounded to the nearest level.
std::vector<uint32_t> ReferenceArea(const std::vector<uint32_t>& src, uint32_t sw, uint32_t sh, uint32_t dw,
                                    uint32_t dh) {
  std::vector<uint32_t> out(size_t{dw} * dh);
  const double fx = double(sw) / dw, fy = double(sh) / dh;
  for (uint32_t y = 0; y < dh; ++y) {
    const double y0 = y * fy, y1 = (y + 1) * fy;
    for (uint32_t x = 0; x < dw; ++x) {
      const double x0 = x * fx, x1 = (x + 1) * fx;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      for (uint32_t j = uint32_t(std::floor(y0)); j < sh && j < y1; ++j) {
        const double oy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
        if (oy <= 0) continue;
        for (uint32_t i = uint32_t(std::floor(x0)); i < sw && i < x1; ++i) {
          const double ox = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
          if (ox <= 0) continue;
          area += ox * oy;
          for (int c = 0; c < 4; ++c) sum[c] += ox * oy * Channel(src[size_t{j} * sw + i], c);
        }
      }
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= uint32_t(std::floor(sum[c] / area + 0.5)) << (8 * c);
      out[size_t{y} * dw + x] = v;
    }
  }
  return out;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

TEST(PictureResample, ExactHalvesAreTheTwoByTwoAverageRoundedHalfUp) {
  const uint32_t w = 37, h = 22;  // the destination; the source is twice each side
  const std::vector<uint32_t> src = RandomPixels(2 * w, 2 * h, 7);
  std::vector<uint32_t> dst(size_t{w} * h);
  ASSERT_TRUE(ResampleArea(src.data(), 2 * w, 2 * h, dst.data(), w, h));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t expected = 0;
      for (int c = 0; c < 4; ++c) {
        uint32_t s =
            Channel(src[size_t{2 * y} * 2 * w + 2 * x], c) + Channel(src[size_t{2 * y} * 2 * w + 2 * x + 1], c) +
            Channel(src[size_t{2 * y + 1} * 2 * w + 2 * x], c) + Channel(src[size_t{2 * y + 1} * 2 * w + 2 * x + 1], c);
        expected |= ((s + 2) / 4) << (8 * c);
      }
      ASSERT_EQ(Hex(dst[size_t{y} * w + x]), Hex(expected)) << x << "," << y;
    }
  // A half exactly: levels 1, 2, 2, 2 average 1.75 (2); 1, 1, 2, 2 average 1.5, rounding up to 2;
  // 0, 0, 0, 1 average 0.25 (0).
  const uint32_t quad[4][4] = {{0x01010101, 0x02020202, 0x02020202, 0x02020202},
                               {0x01010101, 0x01010101, 0x02020202, 0x02020202},
                               {0, 0, 0, 0x01010101},
                               {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}};
  const uint32_t expected[4] = {0x02020202, 0x02020202, 0, 0xFF404040};
  for (int q = 0; q < 4; ++q) {
    const uint32_t block[4] = {quad[q][0], quad[q][1], quad[q][2], quad[q][3]};
    uint32_t out = 0;
    ASSERT_TRUE(ResampleArea(block, 2, 2, &out, 1, 1));
    EXPECT_EQ(Hex(out), Hex(expected[q])) << "block " << q;
  }
}

TEST(PictureResample, OtherRatiosMatchTheReferenceWithinOneLevel) {
  struct Case {
    const char* label;
    uint32_t sw, sh, dw, dh;
  } cases[] = {
      {"a 1.5x button (130 x 43 at 1.5) drawn at 1.25", 195, 65, 163, 54},
      {"1.5x to the fit scale 141", 195, 65, 191, 63},
      {"a 2x button drawn at 1.75", 86, 60, 75, 53},
      {"2x to 1.25, three columns", 90, 3, 56, 2},
      {"1x enlarged to 1.25 (no variant at or above)", 43, 29, 54, 36},
      {"2x enlarged to 2.5", 40, 26, 50, 33},
      {"one row squeezed", 97, 1, 13, 1},
      {"one pixel spread", 1, 1, 5, 3},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> src = RandomPixels(c.sw, c.sh, c.sw * 31 + c.dh);
    std::vector<uint32_t> dst(size_t{c.dw} * c.dh);
    ASSERT_TRUE(ResampleArea(src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh)) << c.label;
    const std::vector<uint32_t> ref = ReferenceArea(src, c.sw, c.sh, c.dw, c.dh);
    int worst = 0;
    for (size_t i = 0; i < dst.size(); ++i) {
      for (int ch = 0; ch < 4; ++ch) {
        const int d = std::abs(int(Channel(dst[i], ch)) - int(Channel(ref[i], ch)));
        worst = std::max(worst, d);
        ASSERT_LE(d, 1) << c.label << ": pixel " << i << " actual " << Hex(dst[i]) << ", reference " << Hex(ref[i]);
      }
      // Premultiplied pixels stay premultiplied: no colour above its alpha.
      for (int ch = 0; ch < 3; ++ch) ASSERT_LE(Channel(dst[i], ch), Channel(dst[i], 3)) << c.label << " pixel " << i;
    }
    EXPECT_LE(worst, 1) << c.label;
  }
}

TEST(PictureResample, FlatPicturesStayFlatAndTransparencyAddsNoColour) {
  // A single colour at any ratio is that colour.
  std::vector<uint32_t> flat(size_t{30} * 20, 0x80402010u), out(size_t{17} * 11);
  ASSERT_TRUE(ResampleArea(flat.data(), 30, 20, out.data(), 17, 11));
  for (uint32_t p : out) ASSERT_EQ(Hex(p), "80402010");
  // Opaque red beside fully transparent pixels: the edge is red at part alpha, never dark.
  std::vector<uint32_t> half(size_t{4} * 1);
  half = {0xFFFF0000u, 0xFFFF0000u, 0, 0};
  uint32_t three[3];
  ASSERT_TRUE(ResampleArea(half.data(), 4, 1, three, 3, 1));
  EXPECT_EQ(Hex(three[0]), "FFFF0000");
  EXPECT_EQ(Hex(three[1]), "80800000");  // half covered: 127.5 rounds up
  EXPECT_EQ(Hex(three[2]), "00000000");
}

TEST(PictureResample, SameSizeCopiesAndBadSizesAreRefused) {
  const std::vector<uint32_t> src = RandomPixels(9, 4, 3);
  std::vector<uint32_t> dst(src.size());
  ASSERT_TRUE(ResampleArea(src.data(), 9, 4, dst.data(), 9, 4));
  EXPECT_EQ(dst, src);
  uint32_t one = 0x12345678;
  EXPECT_FALSE(ResampleArea(src.data(), 0, 4, &one, 1, 1));
  EXPECT_FALSE(ResampleArea(src.data(), 9, 4, &one, 0, 1));
  EXPECT_FALSE(ResampleArea(src.data(), 9, 4, &one, kMaxPictureSide + 1, 1));
  EXPECT_FALSE(ResampleArea(src.data(), 9, 4, &one, 8192, 8192));  // past kMaxPicturePixels
  EXPECT_FALSE(ResampleArea(nullptr, 9, 4, &one, 1, 1));
  EXPECT_EQ(one, 0x12345678u) << "nothing written";
}

TEST(PictureResample, ResamplePictureFindsTheAlphaAnew) {
  Picture opaque;
  opaque.width = 4;
  opaque.height = 2;
  opaque.pixels.assign(8, 0xFF102030u);
  opaque.has_alpha = true;  // as told; the result is looked at itself
  Picture r = ResamplePicture(opaque, 3, 3);
  EXPECT_EQ(r.width, 3u);
  EXPECT_EQ(r.height, 3u);
  ASSERT_EQ(r.pixels.size(), 9u);
  EXPECT_FALSE(r.has_alpha);
  opaque.pixels[0] = 0;
  EXPECT_TRUE(ResamplePicture(opaque, 2, 1).has_alpha);
  Picture broken = opaque;
  broken.pixels.pop_back();
  EXPECT_TRUE(ResamplePicture(broken, 2, 1).pixels.empty());
  EXPECT_TRUE(ResamplePicture(opaque, 0, 1).pixels.empty());
}

}  // namespace
}  // namespace qv::picture
