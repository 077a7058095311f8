// Picture decoding checked against reference pixels from independent decoders (ImageMagick for
// PNG, libjpeg through PIL for JPEG; testdata/make_testdata.py makes the pictures and the
// references), then premultiplication, the mask, header refusals, bounds and damaged input.
#include "toolkit/picture/picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/picture/png_reader.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocation hooks (its runtime has them; gcc ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#define QV_HAVE_MALLOC_HOOKS 1
#endif

using namespace qv::picture;

namespace {

using Bytes = std::vector<uint8_t>;

#ifdef QV_HAVE_MALLOC_HOOKS
size_t g_largest_allocation = 0;
void OnMalloc(const volatile void*, size_t size) {
  if (size > g_largest_allocation) g_largest_allocation = size;
}
void OnFree(const volatile void*) {}
#endif

std::string TestData(const std::string& name) {
  return std::string(QV_SOURCE_DIR) + "/toolkit/picture/testdata/" + name;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PictureResult Decode(const Bytes& bytes, uint32_t mask = 0) { return DecodePicture(bytes.data(), bytes.size(), mask); }

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// The premultiplication rule written out on its own.
uint32_t Premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a != 255) {
    r = r * a / 255;
    g = g * a / 255;
    b = b * a / 255;
  }
  return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Straight(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return a << 24 | r << 16 | g << 8 | b; }

Bytes EncodeStraight(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
  return EncodePng(pixels.data(), width, height, PixelForm::Straight);
}

struct ReferenceCase {
  const char* label;
  const char* file;
  int tolerance;  // per channel, after premultiplying; 0 for PNG
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.file; }

class PictureReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(PictureReference, MatchesIndependentDecoder) {
  const ReferenceCase& c = GetParam();
  const std::string file = c.file;
  const Bytes bytes = ReadFile(TestData(file));
  const Bytes rgba = ReadFile(TestData(file.substr(0, file.rfind('.')) + ".rgba"));
  const PictureResult r = Decode(bytes);
  ASSERT_TRUE(r.ok()) << c.label << ": " << PictureErrorName(r.error);
  const PictureHeaderResult h = ReadPictureHeader(bytes.data(), bytes.size());
  EXPECT_EQ(h.header.width, r.picture.width);
  EXPECT_EQ(h.header.height, r.picture.height);
  ASSERT_EQ(rgba.size(), r.picture.pixels.size() * 4) << c.label;

  bool any_translucent = false;
  int worst = 0;
  size_t worst_index = 0;
  for (size_t i = 0; i < r.picture.pixels.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    if (p[3] != 255) any_translucent = true;
    const uint32_t want = Premultiplied(p[0], p[1], p[2], p[3]);
    const uint32_t got = r.picture.pixels[i];
    for (int shift = 0; shift < 32; shift += 8) {
      const int diff = std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF));
      if (diff > worst) {
        worst = diff;
        worst_index = i;
      }
    }
  }
  const uint8_t* p = &rgba[worst_index * 4];
  EXPECT_LE(worst, c.tolerance) << c.label << ": pixel " << worst_index << " is " << Hex(r.picture.pixels[worst_index])
                                << ", reference " << Hex(Premultiplied(p[0], p[1], p[2], p[3]));
  EXPECT_EQ(any_translucent, r.picture.has_alpha) << c.label;
}

// Decoders differ in their inverse DCT and chroma upsampling; on these pictures libjpeg-turbo
// 2.1.5 (Debian 12) and stb differ by 3 levels at most (jpeg_imagemagick), and the tolerance
// leaves one level more for another libjpeg.
constexpr int kJpegTolerance = 4;

INSTANTIATE_TEST_SUITE_P(
    Files, PictureReference,
    ::testing::Values(
        ReferenceCase{"grey_1bit", "png_grey1.png", 0}, ReferenceCase{"grey_2bit", "png_grey2.png", 0},
        ReferenceCase{"grey_4bit", "png_grey4.png", 0}, ReferenceCase{"grey_8bit", "png_grey8.png", 0},
        ReferenceCase{"grey_1bit_trns", "png_grey1_trns.png", 0},
        ReferenceCase{"grey_2bit_trns", "png_grey2_trns.png", 0},
        ReferenceCase{"grey_4bit_trns", "png_grey4_trns.png", 0},
        ReferenceCase{"grey_8bit_trns", "png_grey8_trns.png", 0}, ReferenceCase{"palette_1bit", "png_palette1.png", 0},
        ReferenceCase{"palette_2bit", "png_palette2.png", 0}, ReferenceCase{"palette_4bit", "png_palette4.png", 0},
        ReferenceCase{"palette_8bit", "png_palette8.png", 0},
        ReferenceCase{"palette_1bit_trns", "png_palette1_trns.png", 0},
        ReferenceCase{"palette_2bit_trns", "png_palette2_trns.png", 0},
        ReferenceCase{"palette_4bit_trns", "png_palette4_trns.png", 0},
        ReferenceCase{"palette_8bit_trns", "png_palette8_trns.png", 0}, ReferenceCase{"truecolour", "png_rgb8.png", 0},
        ReferenceCase{"truecolour_trns", "png_rgb8_trns.png", 0}, ReferenceCase{"grey_alpha", "png_greyalpha8.png", 0},
        ReferenceCase{"truecolour_alpha", "png_rgba8.png", 0},
        ReferenceCase{"truecolour_alpha_interlaced", "png_rgba8_interlaced.png", 0},
        ReferenceCase{"pil_truecolour_alpha", "png_pil_rgba.png", 0},
        ReferenceCase{"imagemagick_png8", "png_im_palette.png", 0},
        ReferenceCase{"jpeg_420", "jpeg_baseline_420.jpg", kJpegTolerance},
        ReferenceCase{"jpeg_444", "jpeg_baseline_444.jpg", kJpegTolerance},
        ReferenceCase{"jpeg_grey", "jpeg_grey.jpg", kJpegTolerance},
        ReferenceCase{"jpeg_imagemagick", "jpeg_im_baseline.jpg", kJpegTolerance}),
    [](const ::testing::TestParamInfo<ReferenceCase>& param_info) { return std::string(param_info.param.label); });

// Extended sequential (SOF1) with 8-bit precision decodes like baseline: the same file with its
// frame marker changed from C0 to C1 gives the same pixels.
TEST(PictureDecode, ExtendedSequentialJpegDecodesLikeBaseline) {
  const Bytes baseline = ReadFile(TestData("jpeg_baseline_444.jpg"));
  Bytes extended = baseline;
  size_t pos = 2;
  while (pos + 4 <= extended.size() && extended[pos + 1] != 0xC0) {
    pos += 2 + (size_t{extended[pos + 2]} << 8 | extended[pos + 3]);
  }
  ASSERT_LT(pos + 1, extended.size());
  extended[pos + 1] = 0xC1;
  const PictureResult a = Decode(baseline);
  const PictureResult b = Decode(extended);
  ASSERT_TRUE(b.ok()) << PictureErrorName(b.error);
  EXPECT_EQ(a.picture.pixels, b.picture.pixels);
}

TEST(PictureDecode, PremultipliesEveryAlphaExactly) {
  // Row y has alpha y; the columns are a few colours with extreme and odd channel values.
  const uint32_t colours[][3] = {{255, 255, 255}, {255, 128, 1}, {0, 0, 0}, {7, 254, 100}};
  const uint32_t width = 4, height = 256;
  std::vector<uint32_t> straight;
  for (uint32_t a = 0; a < height; ++a) {
    for (const auto& c : colours) straight.push_back(Straight(c[0], c[1], c[2], a));
  }
  const PictureResult r = Decode(EncodeStraight(straight, width, height), /*mask=*/0x12345678);
  ASSERT_TRUE(r.ok()) << PictureErrorName(r.error);
  for (uint32_t a = 0; a < height; ++a) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto& c = colours[x];
      ASSERT_EQ(Hex(Premultiplied(c[0], c[1], c[2], a)), Hex(r.picture.pixels[a * width + x]))
          << "alpha " << a << " colour " << x;
    }
  }
  EXPECT_TRUE(r.picture.has_alpha);
  // Spot values worked out by hand.
  EXPECT_EQ(Hex(0x80808080), Hex(r.picture.pixels[128 * width + 0]));  // white at alpha 128
  EXPECT_EQ(Hex(0x00000000), Hex(r.picture.pixels[0 * width + 1]));    // anything at alpha 0
  EXPECT_EQ(Hex(0xFFFF8001), Hex(r.picture.pixels[255 * width + 1]));  // opaque keeps its colour
  EXPECT_EQ(Hex(0x01000000), Hex(r.picture.pixels[1 * width + 3]));    // 254 * 1 / 255 = 0
}

TEST(PictureDecode, MaskAndTransparencyFlag) {
  struct Row {
    const char* label;
    uint32_t pixel;  // straight 0xAARRGGBB, the picture's only pixel beside an opaque grey one
    uint32_t mask;
    uint32_t expected;
    bool has_alpha;
  } rows[] = {
      {"opaque, no match", Straight(10, 20, 30, 255), 0, Straight(10, 20, 30, 255), false},
      {"opaque magenta masked", Straight(255, 0, 255, 255), 0xFFFF00FF, 0, true},
      {"mask compares the premultiplied value", Straight(255, 0, 0, 128), 0x80800000, 0, true},
      {"straight value does not match", Straight(255, 0, 0, 128), 0x80FF0000, 0x80800000, true},
      {"transparent black under mask 0 stays 0", 0, 0, 0, true},
      {"transparent colour becomes 0 before masking", Straight(9, 9, 9, 0), 0xFF090909, 0, true},
      {"mask 0 leaves opaque black alone", Straight(0, 0, 0, 255), 0, 0xFF000000, false},
  };
  for (const Row& row : rows) {
    const std::vector<uint32_t> straight = {row.pixel, Straight(99, 99, 99, 255)};
    const PictureResult r = Decode(EncodeStraight(straight, 2, 1), row.mask);
    ASSERT_TRUE(r.ok()) << row.label << ": " << PictureErrorName(r.error);
    EXPECT_EQ(Hex(row.expected), Hex(r.picture.pixels[0])) << row.label;
    EXPECT_EQ(Hex(0xFF636363), Hex(r.picture.pixels[1])) << row.label;
    EXPECT_EQ(row.has_alpha, r.picture.has_alpha) << row.label;
  }
}

// Writing premultiplied pixels and reading them back gives every valid pixel unchanged.
TEST(PictureEncode, PremultipliedRoundTripIsExact) {
  const uint32_t size = 256;  // row = alpha, column = colour value (clamped to alpha)
  std::vector<uint32_t> pixels;
  for (uint32_t a = 0; a < size; ++a) {
    for (uint32_t v = 0; v < size; ++v) {
      const uint32_t c = std::min(v, a);
      pixels.push_back(a << 24 | c << 16 | (a - c) << 8 | c / 2);
    }
  }
  const Bytes png = EncodePng(pixels.data(), size, size, PixelForm::Premultiplied);
  ASSERT_FALSE(png.empty());
  const PictureResult r = Decode(png);
  ASSERT_TRUE(r.ok()) << PictureErrorName(r.error);
  for (size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(Hex(pixels[i]), Hex(r.picture.pixels[i])) << "pixel " << i;
  }
}

TEST(PictureEncode, RefusesEmptyAndOversizedPictures) {
  const uint32_t pixel = 0xFFFFFFFF;
  EXPECT_TRUE(EncodePng(&pixel, 0, 1, PixelForm::Straight).empty());
  EXPECT_TRUE(EncodePng(&pixel, 1, 0, PixelForm::Straight).empty());
  EXPECT_TRUE(EncodePng(nullptr, 1, 1, PixelForm::Straight).empty());
  EXPECT_TRUE(EncodePng(&pixel, kMaxPictureSide + 1, 1, PixelForm::Straight).empty());
  EXPECT_FALSE(EncodePng(&pixel, 1, 1, PixelForm::Straight).empty());
}

// ---- Headers -------------------------------------------------------------------------

Bytes PngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type, uint8_t interlace = 0) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
  }
  b.insert(b.end(), {depth, colour_type, 0, 0, interlace, 0, 0, 0, 0});  // CRC not checked here
  return b;
}

Bytes JpegHeader(uint8_t sof, uint32_t width, uint32_t height, uint8_t precision = 8, uint8_t components = 3) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 6, 'J', 'F', 'I', 'F'};  // a short APP0 to walk over
  const uint32_t length = 8 + 3 * uint32_t{components};
  b.insert(b.end(), {0xFF, sof, uint8_t(length >> 8), uint8_t(length), precision, uint8_t(height >> 8), uint8_t(height),
                     uint8_t(width >> 8), uint8_t(width), components});
  for (uint8_t i = 0; i < components; ++i) b.insert(b.end(), {uint8_t(i + 1), 0x11, 0});
  return b;
}

TEST(PictureHeader, Table) {
  struct Row {
    const char* label;
    Bytes bytes;
    PictureError error;
    PictureFormat format;
  } rows[] = {
      {"empty", {}, PictureError::Empty, PictureFormat::Unknown},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, PictureError::UnknownFormat, PictureFormat::Unknown},
      {"text", {'h', 'e', 'l', 'l', 'o'}, PictureError::UnknownFormat, PictureFormat::Unknown},
      {"cut png signature", {0x89, 'P', 'N'}, PictureError::Corrupt, PictureFormat::Png},
      {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, PictureError::Corrupt, PictureFormat::Png},
      {"png 8-bit rgba", PngHeader(996, 681, 8, 6), PictureError::None, PictureFormat::Png},
      {"png 1-bit palette", PngHeader(5, 5, 1, 3), PictureError::None, PictureFormat::Png},
      {"png 2-bit grey", PngHeader(5, 5, 2, 0), PictureError::None, PictureFormat::Png},
      {"png interlaced", PngHeader(5, 5, 8, 2, 1), PictureError::None, PictureFormat::Png},
      {"png 16-bit grey", PngHeader(5, 5, 16, 0), PictureError::Png16Bit, PictureFormat::Png},
      {"png 16-bit truecolour", PngHeader(5, 5, 16, 2), PictureError::Png16Bit, PictureFormat::Png},
      {"png 16-bit grey+alpha", PngHeader(5, 5, 16, 4), PictureError::Png16Bit, PictureFormat::Png},
      {"png 16-bit rgba", PngHeader(5, 5, 16, 6), PictureError::Png16Bit, PictureFormat::Png},
      {"png 16-bit palette (invalid)", PngHeader(5, 5, 16, 3), PictureError::Corrupt, PictureFormat::Png},
      {"png 4-bit truecolour (invalid)", PngHeader(5, 5, 4, 2), PictureError::Corrupt, PictureFormat::Png},
      {"png colour type 5", PngHeader(5, 5, 8, 5), PictureError::Corrupt, PictureFormat::Png},
      {"png interlace 2", PngHeader(5, 5, 8, 6, 2), PictureError::Corrupt, PictureFormat::Png},
      {"png width 0", PngHeader(0, 5, 8, 6), PictureError::Corrupt, PictureFormat::Png},
      {"png at pixel bound", PngHeader(4096, 4096, 8, 6), PictureError::None, PictureFormat::Png},
      {"png past pixel bound", PngHeader(4097, 4096, 8, 6), PictureError::TooLarge, PictureFormat::Png},
      {"png at side bound", PngHeader(16384, 1, 8, 6), PictureError::None, PictureFormat::Png},
      {"png past side bound", PngHeader(16385, 1, 8, 6), PictureError::TooLarge, PictureFormat::Png},
      {"png huge", PngHeader(0x7FFFFFFF, 0x7FFFFFFF, 8, 6), PictureError::TooLarge, PictureFormat::Png},
      {"png width past 2^31", PngHeader(0x80000000u, 1, 8, 6), PictureError::Corrupt, PictureFormat::Png},
      {"jpeg soi only", {0xFF, 0xD8}, PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg first byte only", {0xFF}, PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg baseline", JpegHeader(0xC0, 996, 681), PictureError::None, PictureFormat::Jpeg},
      {"jpeg extended sequential", JpegHeader(0xC1, 13, 34), PictureError::None, PictureFormat::Jpeg},
      {"jpeg grey", JpegHeader(0xC0, 13, 34, 8, 1), PictureError::None, PictureFormat::Jpeg},
      {"jpeg cmyk", JpegHeader(0xC0, 13, 34, 8, 4), PictureError::None, PictureFormat::Jpeg},
      {"jpeg progressive", JpegHeader(0xC2, 13, 34), PictureError::ProgressiveJpeg, PictureFormat::Jpeg},
      {"jpeg differential progressive", JpegHeader(0xC6, 13, 34), PictureError::ProgressiveJpeg, PictureFormat::Jpeg},
      {"jpeg arithmetic progressive", JpegHeader(0xCA, 13, 34), PictureError::ProgressiveJpeg, PictureFormat::Jpeg},
      {"jpeg lossless", JpegHeader(0xC3, 13, 34), PictureError::UnsupportedJpeg, PictureFormat::Jpeg},
      {"jpeg arithmetic sequential", JpegHeader(0xC9, 13, 34), PictureError::UnsupportedJpeg, PictureFormat::Jpeg},
      {"jpeg 12-bit", JpegHeader(0xC1, 13, 34, 12), PictureError::UnsupportedJpeg, PictureFormat::Jpeg},
      {"jpeg 2 components", JpegHeader(0xC0, 13, 34, 8, 2), PictureError::UnsupportedJpeg, PictureFormat::Jpeg},
      {"jpeg height 0 (DNL)", JpegHeader(0xC0, 13, 0), PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg past pixel bound", JpegHeader(0xC0, 0xFFFF, 0xFFFF), PictureError::TooLarge, PictureFormat::Jpeg},
      {"jpeg scan before frame", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2}, PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg end before frame", {0xFF, 0xD8, 0xFF, 0xD9}, PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg segment past end", {0xFF, 0xD8, 0xFF, 0xE0, 0x10, 0, 1, 2}, PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg segment length 1", {0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0xFF, 0xC0}, PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg junk between segments", {0xFF, 0xD8, 0x00, 0xFF, 0xC0}, PictureError::Corrupt, PictureFormat::Jpeg},
      {"jpeg short frame segment", {0xFF, 0xD8, 0xFF, 0xC0, 0, 5, 8, 0, 1}, PictureError::Corrupt, PictureFormat::Jpeg},
  };
  for (const Row& row : rows) {
    const PictureHeaderResult r = ReadPictureHeader(row.bytes.data(), row.bytes.size());
    EXPECT_STREQ(PictureErrorName(row.error), PictureErrorName(r.error)) << row.label;
    EXPECT_EQ(int(row.format), int(r.header.format)) << row.label;
  }
  // Fill bytes before a marker and restart markers are walked over.
  Bytes filled = JpegHeader(0xC0, 7, 9);
  filled.insert(filled.begin() + 2, {0xFF, 0xD0, 0xFF, 0xFF});
  const PictureHeaderResult r = ReadPictureHeader(filled.data(), filled.size());
  EXPECT_STREQ("None", PictureErrorName(r.error));
  EXPECT_EQ(7u, r.header.width);
  EXPECT_EQ(9u, r.header.height);
}

// The refusals come from the header alone: the same verdict when everything after it is cut
// off, where a decoder would have had to report damage.
TEST(PictureDecode, RefusesFromHeaderBeforeDecoding) {
  struct Row {
    const char* file;
    size_t keep;  // bytes kept: the header and not much more
    PictureError error;
  } rows[] = {
      {"png16_grey.png", 33, PictureError::Png16Bit},
      {"png16_greyalpha.png", 33, PictureError::Png16Bit},
      {"png16_rgb.png", 33, PictureError::Png16Bit},
      {"png16_rgba.png", 33, PictureError::Png16Bit},
      {"jpeg_im_progressive.jpg", 0, PictureError::ProgressiveJpeg},
      {"jpeg_pil_progressive.jpg", 0, PictureError::ProgressiveJpeg},
  };
  for (const Row& row : rows) {
    Bytes bytes = ReadFile(TestData(row.file));
    EXPECT_STREQ(PictureErrorName(row.error), PictureErrorName(Decode(bytes).error)) << row.file;
    size_t keep = row.keep;
    if (keep == 0) {  // JPEG: up to and including the frame marker, without its segment
      keep = 2;
      while (keep + 4 <= bytes.size() && bytes[keep + 1] != 0xC2) {
        keep += 2 + (size_t{bytes[keep + 2]} << 8 | bytes[keep + 3]);
      }
      keep += 2;
    }
    ASSERT_LE(keep, bytes.size()) << row.file;
    bytes.resize(keep);
    const PictureResult r = Decode(bytes);
    EXPECT_STREQ(PictureErrorName(row.error), PictureErrorName(r.error)) << row.file << " cut at " << keep;
    EXPECT_TRUE(r.picture.pixels.empty());
  }
}

// Where each chunk of a PNG lies: the offset of its length field, its type and data length.
struct ChunkAt {
  size_t offset;
  std::string type;
  uint32_t length;
};

uint32_t ReadBe32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::vector<ChunkAt> Chunks(const Bytes& png) {
  std::vector<ChunkAt> out;
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const uint32_t length = ReadBe32(png, pos);
    out.push_back(ChunkAt{pos, std::string(png.begin() + pos + 4, png.begin() + pos + 8), length});
    if (length > png.size() - pos - 12) break;
    pos += 12 + size_t{length};
  }
  return out;
}

// Every chunk that lies inside the file gets the CRC of its type and data.
Bytes WithCrcsMended(Bytes png) {
  for (const ChunkAt& c : Chunks(png)) {
    if (c.length > png.size() - c.offset - 12) break;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + c.offset + 4, 4 + c.length));
    for (int i = 0; i < 4; ++i) png[c.offset + 8 + c.length + i] = uint8_t(crc >> (24 - 8 * i));
  }
  return png;
}

// A chunk's CRC with its last byte changed; `nth` counts chunks of that type from 0.
Bytes WithCrcDamaged(Bytes png, const std::string& type, int nth = 0) {
  for (const ChunkAt& c : Chunks(png)) {
    if (c.type != type || nth-- > 0) continue;
    png[c.offset + 8 + c.length + 3] ^= 0x01;
    return png;
  }
  ADD_FAILURE() << "no chunk " << type;
  return png;
}

// The image data of a PNG inflates to no more than the raw size its header declares (height times
// one filter byte and the row's bytes): more is refused while inflating, as soon as one byte too
// many comes out, so a tiny file cannot make the decoder allocate what its data would inflate to.
TEST(PictureDecode, ImageDataInflatesNoFurtherThanDeclared) {
  const PictureResult reference = Decode(ReadFile(TestData("png_rgb8.png")));
  ASSERT_TRUE(reference.ok());
  struct Row {
    const char* label;
    const char* file;
    PictureError error;
  } rows[] = {
      {"1 x 1 picture whose data inflates to 4 MiB", "png_bomb_1x1.png", PictureError::OverlongData},
      {"the same over 64-byte IDAT chunks", "png_bomb_1x1_split.png", PictureError::OverlongData},
      {"data one byte longer than declared", "png_rgb8_overlong_by_one.png", PictureError::OverlongData},
      {"data one byte shorter than declared", "png_rgb8_short_by_one.png", PictureError::Corrupt},
      {"exact data over 5-byte IDAT chunks", "png_rgb8_tiny_idats.png", PictureError::None},
      {"exact data, then bytes after the stream's end", "png_rgb8_after_stream.png", PictureError::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Bytes bytes = ReadFile(TestData(row.file));
#ifdef QV_HAVE_MALLOC_HOOKS
    g_largest_allocation = 0;
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif
    const PictureResult r = Decode(bytes);
#ifdef QV_HAVE_MALLOC_HOOKS
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_LT(g_largest_allocation, size_t{256} << 10) << "largest allocation " << g_largest_allocation;
#endif
    EXPECT_STREQ(PictureErrorName(row.error), PictureErrorName(r.error));
    if (row.error == PictureError::None) {
      EXPECT_EQ(reference.picture.pixels, r.picture.pixels);
    } else {
      EXPECT_TRUE(r.picture.pixels.empty());
    }
  }
}

// The declared raw size, interlaced pictures included (the seven passes' reduced pictures each
// have their own filter bytes and row rounding).
TEST(PictureDecode, DeclaredRawSizeTable) {
  struct Row {
    const char* label;
    uint32_t width, height;
    uint8_t depth, colour_type;
    bool interlaced;
    uint64_t expected;
  } rows[] = {
      {"13 x 11 truecolour", 13, 11, 8, 2, false, 11 * (1 + 39)},
      {"1 x 1 truecolour with alpha", 1, 1, 8, 6, false, 5},
      {"13 x 11 grey, 1 bit: rows end mid-byte", 13, 11, 1, 0, false, 11 * (1 + 2)},
      {"13 x 11 palette, 4 bits", 13, 11, 4, 3, false, 11 * (1 + 7)},
      {"13 x 11 truecolour with alpha, interlaced", 13, 11, 8, 6, true, 594},
      {"1 x 1 interlaced: only the first pass", 1, 1, 8, 6, true, 5},
      {"996 x 681 truecolour with alpha", 996, 681, 8, 6, false, 681 * (1 + 996 * 4)},
  };
  for (const Row& row : rows) {
    png::PngLayout layout;
    layout.width = row.width;
    layout.height = row.height;
    layout.depth = row.depth;
    layout.colour_type = row.colour_type;
    layout.interlaced = row.interlaced;
    EXPECT_EQ(row.expected, png::DeclaredRawSize(layout)) << row.label;
  }
}

// ---- Filters, from first principles ------------------------------------------------

// The Paeth predictor as the PNG format states it.
int PaethAsWritten(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The rows of an 8-bit truecolour picture (`channels` 3 or 4) filtered with the given types in
// turn, each row with its filter byte in front.
Bytes FilteredRows(const std::vector<uint8_t>& samples, uint32_t width, uint32_t height, int channels,
                   const std::vector<uint8_t>& filters) {
  const size_t stride = size_t{width} * channels;
  Bytes raw;
  std::vector<uint8_t> zero(stride, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = samples.data() + y * stride;
    const uint8_t* above = y ? row - stride : zero.data();
    const uint8_t filter = filters[y % filters.size()];
    raw.push_back(filter);
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= size_t(channels) ? row[i - channels] : 0;
      const int b = above[i];
      const int c = i >= size_t(channels) ? above[i - channels] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? PaethAsWritten(a, b, c)
                                          : 0;
      raw.push_back(uint8_t(row[i] - predicted));
    }
  }
  return raw;
}

// `raw` deflated into one IDAT chunk, between the header of that picture and IEND.
Bytes PngOfRawData(const Bytes& raw, uint32_t width, uint32_t height, int channels) {
  uLongf packed_size = compressBound(raw.size());
  Bytes packed(packed_size);
  EXPECT_EQ(Z_OK, compress2(packed.data(), &packed_size, raw.data(), raw.size(), 9));
  packed.resize(packed_size);
  Bytes png = PngHeader(width, height, 8, channels == 4 ? 6 : 2);
  auto chunk = [&png](const char* type, const Bytes& data) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(data.size() >> shift));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    png.insert(png.end(), {0, 0, 0, 0});
  };
  chunk("IDAT", packed);
  chunk("IEND", {});
  return WithCrcsMended(png);
}

// Each of the five filter types, as the first row (where the row above counts as zeros) and
// after every other type, gives back the samples it was made from, premultiplied, for pictures
// with and without alpha and rows of one pixel up to more than a cache line.
TEST(PictureDecode, EveryFilterTypeGivesBackItsSamples) {
  struct Row {
    const char* label;
    uint32_t width, height;
    int channels;
  } rows[] = {
      {"1 x 26 with alpha", 1, 26, 4},
      {"2 x 26 truecolour", 2, 26, 3},
      {"37 x 26 with alpha", 37, 26, 4},
      {"37 x 26 truecolour", 37, 26, 3},
  };
  // Every ordered pair of types follows one another, each type starts a picture once.
  const std::vector<uint8_t> sequence = {0, 1, 2, 3, 4, 0, 2, 4, 1, 3, 0, 3, 1, 4,
                                         2, 0, 4, 3, 2, 1, 1, 2, 2, 3, 3, 4, 4};
  uint32_t seed = 12345;
  for (const Row& row : rows) {
    for (uint8_t first = 0; first < 5; ++first) {
      SCOPED_TRACE(std::string(row.label) + ", first row's filter " + std::to_string(first));
      std::vector<uint8_t> samples(size_t{row.width} * row.height * row.channels);
      for (uint8_t& v : samples) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
      }
      // Alpha of 0 and 255 as well as in between.
      if (row.channels == 4) {
        for (size_t i = 3; i < samples.size(); i += 40) samples[i] = 0;
        for (size_t i = 7; i < samples.size(); i += 24) samples[i] = 255;
      }
      std::vector<uint8_t> filters(sequence.begin() + first, sequence.end());
      const Bytes raw = FilteredRows(samples, row.width, row.height, row.channels, filters);
      const PictureResult r = Decode(PngOfRawData(raw, row.width, row.height, row.channels));
      ASSERT_TRUE(r.ok()) << PictureErrorName(r.error);
      ASSERT_EQ(r.picture.pixels.size(), size_t{row.width} * row.height);
      bool translucent = false;
      for (size_t i = 0; i < r.picture.pixels.size(); ++i) {
        const uint8_t* s = samples.data() + i * row.channels;
        const uint32_t alpha = row.channels == 4 ? s[3] : 255;
        translucent |= alpha != 255;
        const uint32_t expected = Premultiplied(s[0], s[1], s[2], alpha);
        ASSERT_EQ(Hex(expected), Hex(r.picture.pixels[i])) << "pixel " << i;
      }
      EXPECT_EQ(translucent, r.picture.has_alpha);
    }
  }
}

// A row of an unknown filter type makes the picture Corrupt; a data length that is wrong as well
// is what gets reported, as when the whole data is inflated before its rows are looked at.
TEST(PictureDecode, UnknownFilterTypeIsCorruptUnlessTheLengthIsWrongToo) {
  const std::vector<uint8_t> samples(4 * 3 * 5, 0x80);
  struct Row {
    const char* label;
    std::vector<uint8_t> filters;
    int extra_bytes;  // bytes added to (or taken from) the end of the declared data
    PictureError error;
  } rows[] = {
      {"filter 5 in the third row", {0, 0, 5, 0, 0}, 0, PictureError::Corrupt},
      {"filter 255 in the first row", {255, 0, 0, 0, 0}, 0, PictureError::Corrupt},
      {"filter 5, and a byte too many", {0, 0, 5, 0, 0}, 1, PictureError::OverlongData},
      {"filter 5, and a byte too few", {0, 0, 5, 0, 0}, -1, PictureError::Corrupt},
      {"no unknown filter, a byte too many", {0, 1, 2, 3, 4}, 1, PictureError::OverlongData},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Bytes raw = FilteredRows(samples, 3, 5, 4, row.filters);
    if (row.extra_bytes > 0) raw.insert(raw.end(), size_t(row.extra_bytes), 0);
    if (row.extra_bytes < 0) raw.resize(raw.size() - size_t(-row.extra_bytes));
    const Bytes png = PngOfRawData(raw, 3, 5, 4);
    const PictureResult r = Decode(png);
    EXPECT_STREQ(PictureErrorName(row.error), PictureErrorName(r.error));
    EXPECT_TRUE(r.picture.pixels.empty());
  }
}

// A critical chunk (IHDR, PLTE, IDAT, IEND) whose CRC does not match is refused, as reference
// decoders refuse it; an ancillary chunk's CRC is not looked at.
TEST(PictureDecode, CriticalChunkWithWrongCrcIsRefused) {
  const Bytes palette = ReadFile(TestData("png_palette8_trns.png"));
  const Bytes split = ReadFile(TestData("png_rgb8_tiny_idats.png"));
  Bytes with_text = palette;  // a tEXt chunk with a wrong CRC before IEND
  const Bytes text = {0, 0, 0, 4, 't', 'E', 'X', 't', 'a', '\0', 'b', 'c', 0xDE, 0xAD, 0xBE, 0xEF};
  with_text.insert(with_text.begin() + Chunks(palette).back().offset, text.begin(), text.end());
  struct Row {
    const char* label;
    Bytes bytes;
    PictureError error;
  } rows[] = {
      {"intact", palette, PictureError::None},
      {"IHDR", WithCrcDamaged(palette, "IHDR"), PictureError::BadCrc},
      {"PLTE", WithCrcDamaged(palette, "PLTE"), PictureError::BadCrc},
      {"IDAT", WithCrcDamaged(palette, "IDAT"), PictureError::BadCrc},
      {"IEND", WithCrcDamaged(palette, "IEND"), PictureError::BadCrc},
      {"the third of many IDAT chunks", WithCrcDamaged(split, "IDAT", 2), PictureError::BadCrc},
      {"tRNS (ancillary)", WithCrcDamaged(palette, "tRNS"), PictureError::None},
      {"an unknown ancillary chunk", with_text, PictureError::None},
  };
  const PictureResult reference = Decode(palette);
  ASSERT_TRUE(reference.ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const PictureResult r = Decode(row.bytes);
    EXPECT_STREQ(PictureErrorName(row.error), PictureErrorName(r.error));
    if (row.error == PictureError::None) {
      EXPECT_EQ(reference.picture.pixels, r.picture.pixels);
    } else {
      EXPECT_TRUE(r.picture.pixels.empty());
    }
  }
}

// A whole chunk (length, type, data, CRC): the nth of its type in a file, or made of a type and data.
Bytes ChunkOf(const Bytes& png, const std::string& type, int nth = 0) {
  for (const ChunkAt& c : Chunks(png)) {
    if (c.type != type || nth-- > 0) continue;
    return Bytes(png.begin() + c.offset, png.begin() + c.offset + 12 + c.length);
  }
  ADD_FAILURE() << "no chunk " << type;
  return {};
}
Bytes MadeChunk(const std::string& type, const Bytes& data) {
  Bytes out = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8), uint8_t(data.size())};
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(4 + data.size())));
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(crc >> (24 - 8 * i)));
  return out;
}
Bytes PngOfChunks(const std::vector<Bytes>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// PLTE comes once, before tRNS and the image data, and tRNS once, before the image data. A file
// that gives either again or later is refused, as stb_image would read it differently (a second
// PLTE makes its entries opaque again, a second tRNS changes only the entries it lists): the
// differential fuzzer found the first. A suggested palette in a truecolour picture is taken (and
// not used).
TEST(PictureDecode, PaletteAndTransparencyComeOnceBeforeTheImageData) {
  const Bytes palette = ReadFile(TestData("png_palette8_trns.png"));
  const Bytes rgb = ReadFile(TestData("png_rgb8.png"));
  const Bytes ihdr = ChunkOf(palette, "IHDR"), plte = ChunkOf(palette, "PLTE"), trns = ChunkOf(palette, "tRNS"),
              idat = ChunkOf(palette, "IDAT"), iend = ChunkOf(palette, "IEND");
  const Bytes rgb_ihdr = ChunkOf(rgb, "IHDR"), rgb_idat = ChunkOf(rgb, "IDAT");
  struct Row {
    const char* label;
    Bytes bytes;
    PictureError error;
  } rows[] = {
      {"PLTE, tRNS, IDAT", PngOfChunks({ihdr, plte, trns, idat, iend}), PictureError::None},
      {"a second PLTE after the image data", PngOfChunks({ihdr, plte, trns, idat, plte, iend}), PictureError::Corrupt},
      {"a second PLTE after tRNS", PngOfChunks({ihdr, plte, trns, plte, idat, iend}), PictureError::Corrupt},
      {"a second PLTE before tRNS", PngOfChunks({ihdr, plte, plte, trns, idat, iend}), PictureError::Corrupt},
      {"a second tRNS", PngOfChunks({ihdr, plte, trns, trns, idat, iend}), PictureError::Corrupt},
      {"tRNS after the image data", PngOfChunks({ihdr, plte, idat, trns, iend}), PictureError::Corrupt},
      {"an empty PLTE", PngOfChunks({ihdr, MadeChunk("PLTE", {}), idat, iend}), PictureError::Corrupt},
      {"truecolour with a suggested palette", PngOfChunks({rgb_ihdr, plte, rgb_idat, iend}), PictureError::None},
      {"truecolour with a palette after the image data", PngOfChunks({rgb_ihdr, rgb_idat, plte, iend}),
       PictureError::Corrupt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const PictureResult r = Decode(row.bytes);
    EXPECT_STREQ(PictureErrorName(row.error), PictureErrorName(r.error));
  }
  EXPECT_EQ(Decode(palette).picture.pixels, Decode(rows[0].bytes).picture.pixels);
  EXPECT_EQ(Decode(rgb).picture.pixels, Decode(rows[7].bytes).picture.pixels);
}

// Oversized pictures are refused before anything is allocated for their pixels: a header that
// claims a huge size, with or without data behind it, is TooLarge (a decoder run would report
// the missing data as damage instead), and no allocation of pixel-buffer size happens.
TEST(PictureDecode, TooLargeRefusedWithoutAllocating) {
  Bytes png = PngHeader(8192, 8192, 8, 6);
  Bytes jpeg = JpegHeader(0xC0, 0xFFFF, 0xFFFF);
  jpeg.insert(jpeg.end(), 1000, 0);
#ifdef QV_HAVE_MALLOC_HOOKS
  g_largest_allocation = 0;
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif
  const PictureError png_error = Decode(png).error;
  const PictureError jpeg_error = Decode(jpeg).error;
#ifdef QV_HAVE_MALLOC_HOOKS
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  EXPECT_LT(g_largest_allocation, size_t{1} << 20);
  // The watch itself works: decoding a 600 x 600 picture allocates its 1.4 MB of pixels.
  const std::vector<uint32_t> grey(600 * 600, 0xFF808080);
  const Bytes big = EncodeStraight(grey, 600, 600);
  g_largest_allocation = 0;
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  const PictureError big_error = Decode(big).error;
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  EXPECT_STREQ("None", PictureErrorName(big_error));
  EXPECT_GE(g_largest_allocation, size_t{600 * 600 * 4});
#else
  GTEST_LOG_(INFO) << "allocation sizes not watched in this build";
#endif
  EXPECT_STREQ("TooLarge", PictureErrorName(png_error));
  EXPECT_STREQ("TooLarge", PictureErrorName(jpeg_error));
}

// Every cut-off prefix of a good picture either fails as damaged or, when only the tail after
// the last pixel data is missing, gives the full picture; and damaged bytes fail cleanly.
TEST(PictureDecode, TruncatedAndDamagedInputFailCleanly) {
  for (const char* file : {"png_rgba8.png", "png_palette4_trns.png", "png_rgba8_interlaced.png",
                           "jpeg_baseline_420.jpg", "jpeg_grey.jpg"}) {
    const Bytes whole = ReadFile(TestData(file));
    const PictureResult full = Decode(whole);
    ASSERT_TRUE(full.ok()) << file;
    const bool is_png = whole[0] == 0x89;
    for (size_t keep = 1; keep < whole.size(); ++keep) {
      const Bytes part(whole.begin(), whole.begin() + keep);
      const PictureResult r = Decode(part);
      if (r.ok()) {
        EXPECT_EQ(full.picture.width, r.picture.width) << file << " cut at " << keep;
        EXPECT_EQ(full.picture.height, r.picture.height) << file << " cut at " << keep;
        // PNG pixels cannot appear without their data; JPEG decoders fill a missing end.
        if (is_png) {
          EXPECT_EQ(full.picture.pixels, r.picture.pixels) << file << " cut at " << keep;
        }
      } else {
        EXPECT_STREQ("Corrupt", PictureErrorName(r.error)) << file << " cut at " << keep;
        EXPECT_TRUE(r.picture.pixels.empty());
      }
    }
    // Every byte after the signature replaced in turn by a different value.
    for (size_t at = 8; at < whole.size(); ++at) {
      Bytes damaged = whole;
      damaged[at] ^= 0x5A;
      const PictureResult r = Decode(damaged);
      if (r.ok()) {
        EXPECT_EQ(r.picture.pixels.size(), size_t{r.picture.width} * r.picture.height);
      } else {
        EXPECT_TRUE(r.picture.pixels.empty());
      }
    }
  }
  // Code counts of a Huffman table adding up to more than 256 (found by fuzzing): the decoder
  // would write past its tables, so this is refused as damaged before decoding.
  EXPECT_STREQ("Corrupt", PictureErrorName(Decode(ReadFile(TestData("jpeg_dht_overflow.jpg"))).error));
  Bytes dht = ReadFile(TestData("jpeg_baseline_444.jpg"));
  for (size_t at = 2; at + 21 < dht.size(); ++at) {
    if (dht[at] == 0xFF && dht[at + 1] == 0xC4) {
      dht[at + 5] = 0xFF;  // first code count of the first table
      dht[at + 6] = 0xFF;
      break;
    }
  }
  EXPECT_STREQ("Corrupt", PictureErrorName(Decode(dht).error));
  // A scan naming Huffman tables that the file never defines fails as damaged, the same way
  // every time (the decoder starts from empty tables, not from whatever memory held).
  Bytes undefined = ReadFile(TestData("jpeg_baseline_444.jpg"));
  for (size_t at = 2; at + 4 < undefined.size();) {
    if (undefined[at + 1] == 0xDA) {
      const size_t components = undefined[at + 4];
      for (size_t c = 0; c < components; ++c) undefined[at + 6 + 2 * c] = 0x33;
      break;
    }
    at += 2 + (size_t{undefined[at + 2]} << 8 | undefined[at + 3]);
  }
  EXPECT_STREQ("Corrupt", PictureErrorName(Decode(undefined).error));
  const Bytes fuzz_found = ReadFile(TestData("jpeg_undefined_table.jpg"));
  const PictureResult first = Decode(fuzz_found);
  for (int i = 0; i < 3; ++i) {
    const PictureResult again = Decode(fuzz_found);
    EXPECT_STREQ(PictureErrorName(first.error), PictureErrorName(again.error));
    EXPECT_EQ(first.picture.pixels, again.picture.pixels);
  }
  // A chunk that claims more bytes than the file has is refused before the decoder reserves
  // room for it (found by fuzzing: 616 bytes made it ask for 2 GiB). The fuzzer's file has
  // wrong CRCs as well, which refuse it first; with its CRCs mended the length refuses it.
  Bytes long_chunk = ReadFile(TestData("png_rgb8.png"));
  long_chunk[33] = 0x40;  // the length of the chunk after IHDR: 0x40000000 + its real length
  EXPECT_STREQ("Corrupt", PictureErrorName(Decode(long_chunk).error));
  const Bytes huge_chunk = ReadFile(TestData("png_huge_chunk.png"));
  const Bytes huge_chunk_mended = WithCrcsMended(huge_chunk);
  ASSERT_NE(huge_chunk, huge_chunk_mended);
  EXPECT_STREQ("BadCrc", PictureErrorName(Decode(huge_chunk).error));
#ifdef QV_HAVE_MALLOC_HOOKS
  g_largest_allocation = 0;
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  const PictureError oom_error = Decode(huge_chunk_mended).error;
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  EXPECT_STREQ("Corrupt", PictureErrorName(oom_error));
  EXPECT_LT(g_largest_allocation, size_t{1} << 20);
#else
  EXPECT_STREQ("Corrupt", PictureErrorName(Decode(huge_chunk_mended).error));
#endif
  const Bytes garbage = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0xDE, 0xAD, 0xBE, 0xEF};
  EXPECT_STREQ("Corrupt", PictureErrorName(Decode(garbage).error));
}

}  // namespace
