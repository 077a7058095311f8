// The settings under which the picture code uses stb_image and stb_image_write: only the two
// formats of the skin, no file access (pictures come from memory), and stb's own dimension
// bound set to ours.
#pragma once
#include "toolkit/picture/picture.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_WRITE_NO_STDIO

static_assert(STBI_MAX_DIMENSIONS == qv::picture::kMaxPictureSide, "stb's dimension bound is the picture side bound");

namespace qv::picture::detail {

// stb_image's JPEG loader with its decoder state cleared and all eight Huffman tables set up
// as empty tables before the file is read. stb_image of this version allocates that state
// without clearing it, so a scan that names a table the file never defined would decode with
// whatever the heap held (and read outside the tables); an empty table instead makes every
// code invalid and the decode fails. Returns RGBA bytes (free with stbi_image_free) or null.
unsigned char* LoadJpegRgba(const unsigned char* data, int size, int* width, int* height);

// The pixels of a PNG from its inflated image data (exactly the declared raw size): stb_image's
// own filter, de-interlacing, transparency and palette steps, as its loader runs them after
// inflating, but on data that was inflated within bounds. `palette` holds `palette_entries`
// RGB triples, `transparency` the tRNS chunk's bytes (either may be empty). Returns RGBA bytes
// (free with stbi_image_free) or null.
struct PngPixelInput {
  const unsigned char* raw = nullptr;
  unsigned raw_size = 0;
  unsigned width = 0;
  unsigned height = 0;
  int depth = 0;
  int colour_type = 0;
  bool interlaced = false;
  const unsigned char* palette = nullptr;
  int palette_entries = 0;
  const unsigned char* transparency = nullptr;
  int transparency_size = 0;
};
unsigned char* BuildPngRgba(const PngPixelInput& in);

}  // namespace qv::picture::detail
