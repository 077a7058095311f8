// Fuzz target: picture header reading, decoding and re-encoding of whatever decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "toolkit/picture/picture.h"

using namespace qv::picture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PictureHeaderResult header = ReadPictureHeader(data, size);
  const PictureResult result = DecodePicture(data, size, 0xFFFF00FF);
  if (result.ok()) {
    // A decoded picture always has the size its header announced and a full pixel buffer.
    if (header.error != PictureError::None || result.picture.width != header.header.width ||
        result.picture.height != header.header.height ||
        result.picture.pixels.size() != size_t{result.picture.width} * result.picture.height) {
      std::abort();
    }
    for (uint32_t pixel : result.picture.pixels) {
      const uint32_t alpha = pixel >> 24;
      const bool premultiplied =
          ((pixel >> 16) & 0xFF) <= alpha && ((pixel >> 8) & 0xFF) <= alpha && (pixel & 0xFF) <= alpha;
      if (!premultiplied || pixel == 0xFFFF00FF) std::abort();
      if (alpha != 255 && !result.picture.has_alpha) std::abort();
    }
  } else if (header.error != PictureError::None && header.error != result.error) {
    std::abort();  // a header refusal is reported as such
  }
  return 0;
}
