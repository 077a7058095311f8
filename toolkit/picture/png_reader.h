// The PNG container: the chunk walk with its CRC checks, and the image data inflated into a
// buffer of exactly the size the header declares. What the pixels then look like (filters,
// interlacing, palette) is worked out from that buffer by the picture decoder.
// Portable: no Windows headers; builds natively for the tests and the fuzzer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/picture/picture.h"

namespace qv::picture::png {

// A run of bytes inside the file.
struct ByteSpan {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// What the chunks of one PNG file say, as far as decoding needs it.
struct PngLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t depth = 0;
  uint8_t colour_type = 0;
  bool interlaced = false;
  ByteSpan palette;                  // PLTE data (3 bytes an entry); empty when there is none
  ByteSpan transparency;             // tRNS data; empty when there is none
  std::vector<ByteSpan> image_data;  // the IDAT chunks' data, in file order
};

struct PngLayoutResult {
  PngLayout layout;
  PictureError error = PictureError::None;
};

// Walks every chunk from IHDR to IEND. Each chunk must lie wholly inside the data; every
// critical chunk (IHDR, PLTE, IDAT, IEND and any other whose name starts with a capital) must
// match its CRC (BadCrc otherwise); a critical chunk of unknown kind (Apple's CgBI among them),
// a second IHDR, a palette picture without PLTE before its image data, a tRNS after the image
// data or of the wrong length, and a file without IDAT or IEND are Corrupt. The header itself
// was checked by ReadPictureHeader before.
PngLayoutResult ReadPngLayout(const uint8_t* data, size_t size);

// The size of the image data once inflated, as the header declares it: for each row one filter
// byte and the row's bytes (width × samples per pixel × bit depth, rounded up to whole bytes);
// for an interlaced picture the sum of that over the seven passes' reduced pictures.
uint64_t DeclaredRawSize(const PngLayout& layout);

// The inflated image data, exactly DeclaredRawSize bytes.
struct RawImage {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

struct RawImageResult {
  RawImage raw;
  PictureError error = PictureError::None;
};

// Inflates the IDAT chunks into a buffer of the declared size, and never further: data that
// would inflate past it is refused as OverlongData as soon as one byte more comes out, and a
// stream that ends short of it, is damaged or fails its Adler-32 is Corrupt. Bytes after the
// end of the stream are not looked at.
RawImageResult InflateImageData(const PngLayout& layout);

}  // namespace qv::picture::png
