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
// a second IHDR, a palette picture without PLTE before its image data, a PLTE that is empty, comes
// a second time or after tRNS or the image data, a tRNS that comes a second time, after the image
// data or is of the wrong length, and a file without IDAT or IEND are Corrupt. The header itself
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

// The IDAT chunks inflated a piece at a time, into the caller's buffers, with the limits of
// InflateImageData: reading past the declared size is never asked for, and Finish checks that the
// stream ends right there. Read fails (Corrupt) when the stream ends or the data runs out before
// the bytes asked for, is damaged or fails its Adler-32, and OutOfMemory when zlib cannot get its
// own state.
class ImageDataInflater {
 public:
  explicit ImageDataInflater(const PngLayout& layout);
  ~ImageDataInflater();
  ImageDataInflater(const ImageDataInflater&) = delete;
  ImageDataInflater& operator=(const ImageDataInflater&) = delete;

  // The next `size` bytes of the inflated data into `out`; false on failure (then error() says
  // why, and every later call fails the same way).
  bool Read(uint8_t* out, size_t size);
  // After the last declared byte has been read: None when the stream ends there; OverlongData as
  // soon as one byte more comes out; Corrupt when the data ends first or is damaged.
  PictureError Finish();
  PictureError error() const { return m_error; }

 private:
  struct Stream;
  // Offers the next chunk to zlib once it has used up the one before; false when none is left.
  bool FeedNextChunk();

  const PngLayout& m_layout;
  std::unique_ptr<Stream> m_stream;
  size_t m_nextChunk = 0;
  bool m_bEnded = false;  // the stream's end has been reached
  PictureError m_error = PictureError::None;
};

// Inflates the IDAT chunks into a buffer of the declared size, and never further: data that
// would inflate past it is refused as OverlongData as soon as one byte more comes out, and a
// stream that ends short of it, is damaged or fails its Adler-32 is Corrupt. Bytes after the
// end of the stream are not looked at.
RawImageResult InflateImageData(const PngLayout& layout);

}  // namespace qv::picture::png
