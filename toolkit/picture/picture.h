// Picture decoding for the skin: PNG with 8 bits per sample and baseline JPEG, turned into
// premultiplied 32-bit pixels ready for a Windows 32-bit top-down DIB; and a small PNG writer.
// Portable: no Windows headers; builds natively for the tests and the fuzzer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::picture {

// Why a picture could not be read. None means success.
enum class PictureError {
  None,
  Empty,            // no bytes at all
  UnknownFormat,    // neither a PNG signature nor a JPEG start-of-image marker
  Png16Bit,         // PNG with 16 bits per sample: refused from its header
  ProgressiveJpeg,  // progressive JPEG (SOF2, SOF6, SOF10, SOF14): refused from its header
  UnsupportedJpeg,  // lossless, hierarchical or arithmetic-coded JPEG, or precision other than 8
  TooLarge,         // a side or the pixel count passes the bounds below (checked before decoding)
  Corrupt,          // damaged, truncated or inconsistent data
  OutOfMemory,      // the pixel buffer could not be allocated
  BadCrc,           // a critical PNG chunk (IHDR, PLTE, IDAT, IEND) does not match its CRC
  OverlongData,     // PNG image data that inflates past the raw size its header declares
};

// Readable name of an error kind, for test output and diagnostics ("Png16Bit" ...).
const char* PictureErrorName(PictureError error);

// Bounds checked on the header before anything is allocated. The skin's largest picture is
// 996 x 681; these leave ample room while keeping one picture's pixel buffer at 64 MiB at most
// in a 32-bit process.
inline constexpr uint32_t kMaxPictureSide = 16384;                 // pixels per side
inline constexpr uint64_t kMaxPicturePixels = uint64_t{16} << 20;  // 16 Mi pixels, 64 MiB of BGRA

// TooLarge when a width x height picture passes the bounds above, else None: the rule decoding
// and EncodePng apply, for callers that say why a picture is refused.
PictureError CheckPictureBounds(uint32_t width, uint32_t height);

enum class PictureFormat { Unknown, Png, Jpeg };

struct PictureHeader {
  PictureFormat format = PictureFormat::Unknown;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct PictureHeaderResult {
  PictureHeader header;
  PictureError error = PictureError::None;
};

// Looks only at the header: PNG signature and IHDR (bit depth, colour type), or the JPEG
// marker segments up to the first start-of-frame marker. Refuses 16-bit PNG, progressive and
// other non-sequential JPEG, and sizes past the bounds. Accepted: PNG of colour types 0, 2, 3,
// 4, 6 with bit depths up to 8 (1, 2, 4 only for grey and palette), interlaced or not; JPEG
// SOF0 (baseline) and SOF1 (extended sequential) with 8-bit precision and 1, 3 or 4 components.
PictureHeaderResult ReadPictureHeader(const uint8_t* data, size_t size);

// A decoded picture: width x height pixels, top row first, no padding. Each pixel is the
// uint32 0xAARRGGBB, so in memory (little-endian) byte 0 is blue, 1 green, 2 red, 3 alpha,
// as a 32-bit DIB wants. Colours are premultiplied by alpha.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  // True when at least one pixel has alpha below 255 after premultiplying and masking, so the
  // picture must be blended rather than copied. A pixel that was already fully transparent
  // black counts like any other pixel with alpha below 255: it sets the flag.
  bool has_alpha = false;
  std::vector<uint32_t> pixels;
};

struct PictureResult {
  Picture picture;
  PictureError error = PictureError::None;
  bool ok() const { return error == PictureError::None; }
};

// Decodes PNG or JPEG bytes. A PNG is refused when a critical chunk fails its CRC (BadCrc) or
// when its image data would inflate past the raw size its header declares (OverlongData; the
// inflation stops there, so no more than that size is ever allocated for it). Every pixel with
// alpha below 255 gets each colour channel multiplied by its alpha and divided by 255 (rounded
// down). Then every pixel whose value equals `mask` becomes 0 (fully transparent black). On
// failure the picture is empty.
PictureResult DecodePicture(const uint8_t* data, size_t size, uint32_t mask = 0);

// DecodePicture into pixels the caller holds, such as a bitmap's own: `out` has room for `count`
// pixels, which must be the header's width × height (Corrupt otherwise, nothing written). Sets
// *has_alpha as Picture::has_alpha. On failure `out` may hold part of the picture.
PictureError DecodePictureInto(const uint8_t* data, size_t size, uint32_t mask, uint32_t* out, size_t count,
                               bool* has_alpha);

// The pixel form EncodePng is given.
enum class PixelForm {
  Premultiplied,  // as DecodePicture returns them; un-premultiplied on writing
  Straight,       // 0xAARRGGBB with colours not multiplied by alpha; written as they are
};

// Writes width x height pixels (0xAARRGGBB, top row first, no padding) as an 8-bit RGBA PNG.
// Premultiplied colours are divided by alpha rounding up, so DecodePicture gives back exactly
// the pixels written, and premultiplied pixels with alpha 0 are written as transparent black;
// straight pixels are written unchanged. Returns the file
// bytes, or nothing when a size is 0 or too large (the same bounds as decoding).
std::vector<uint8_t> EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, PixelForm form);

}  // namespace qv::picture
