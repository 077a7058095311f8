// Differential fuzz target: the picture decoder's PNG pixels against stb_image's own full decoder
// on the same bytes. Every PNG the decoder accepts must decode in stb_image too, to the same size,
// and each pixel must be stb's RGBA sample premultiplied and masked by the plain formulas below
// (colour × alpha / 255 rounded down, the mask colour turned into 0), with the transparency flag
// to match. A wrong unfilter in the row decoder, a wrong premultiplication or a picture drawn from
// data that stb would not read is a finding.
//
// Our decoder is stricter than stb_image by design, so a refusal of ours is never a finding: it
// checks chunk CRCs and the Adler-32 (not in the fuzz build, where both are skipped as stb skips
// them), refuses image data that inflates past or short of the declared size (stb takes any
// longer data), 16-bit samples, sizes past its bounds, unknown critical chunks and misplaced
// chunks, and zlib refuses some streams that stb's inflater takes. One place where the two read
// the same bytes differently on purpose is left out: a palette picture whose PLTE has fewer
// entries than its bit depth can index, where ours reads an index past the end as opaque black
// and stb reads a palette array it never filled.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/picture/picture.h"
#include "toolkit/picture/png_reader.h"
#include "toolkit/picture/stb_config.h"
#include <stb_image.h>

using namespace qv::picture;

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// An opaque colour that also occurs in the seeds' pictures, so that masking is exercised.
constexpr uint32_t kMask = 0xFFFF00FF;
// Larger pictures cost time and find nothing the small ones do not.
constexpr uint64_t kMostPixels = uint64_t{1} << 20;

[[noreturn]] void Finding(const char* what, size_t index, uint32_t width, uint32_t ours, uint32_t expected) {
  std::fprintf(stderr, "differential: %s at pixel %zu (x %zu, y %zu): ours %08X, stb %08X\n", what, index,
               width ? index % width : 0, width ? index / width : 0, ours, expected);
  std::abort();
}

// stb's straight RGBA sample as the decoder's pixels must be.
uint32_t Premultiplied(const uint8_t* rgba) {
  uint32_t red = rgba[0], green = rgba[1], blue = rgba[2];
  const uint32_t alpha = rgba[3];
  red = red * alpha / 255;
  green = green * alpha / 255;
  blue = blue * alpha / 255;
  const uint32_t pixel = alpha << 24 | red << 16 | green << 8 | blue;
  return pixel == kMask ? 0 : pixel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) return 0;
  const PictureHeaderResult header = ReadPictureHeader(data, size);
  if (header.error != PictureError::None) return 0;
  const uint32_t width = header.header.width;
  const uint64_t count = uint64_t{width} * header.header.height;
  if (count > kMostPixels) return 0;
  std::vector<uint32_t> ours(static_cast<size_t>(count));
  bool has_alpha = false;
  if (DecodePictureInto(data, size, kMask, ours.data(), ours.size(), &has_alpha) != PictureError::None) return 0;

  const png::PngLayoutResult chunks = png::ReadPngLayout(data, size);
  if (chunks.error != PictureError::None) Finding("decoded, but its chunks are refused", 0, width, 0, 0);
  if (chunks.layout.colour_type == 3 && chunks.layout.palette.size / 3 < (size_t{1} << chunks.layout.depth)) return 0;

  int stb_width = 0, stb_height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &stb_width, &stb_height, &channels, 4);
  if (rgba == nullptr) {
    std::fprintf(stderr, "differential: stb refuses (%s) what ours decodes\n", stbi_failure_reason());
    std::abort();
  }
  if (static_cast<uint32_t>(stb_width) != width || static_cast<uint32_t>(stb_height) != header.header.height)
    Finding("another size", 0, width, static_cast<uint32_t>(stb_width), static_cast<uint32_t>(stb_height));
  bool translucent = false;
  for (size_t i = 0; i < ours.size(); ++i) {
    const uint32_t expected = Premultiplied(rgba + 4 * i);
    if (ours[i] != expected) Finding("another pixel", i, width, ours[i], expected);
    translucent |= (expected >> 24) != 255;
  }
  if (has_alpha != translucent) Finding("another transparency flag", 0, width, has_alpha, translucent);
  stbi_image_free(rgba);
  return 0;
}
