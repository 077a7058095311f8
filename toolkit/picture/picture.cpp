#include "toolkit/picture/picture.h"

#include <cstring>
#include <new>

#include "toolkit/picture/png_reader.h"
#include "toolkit/picture/png_rows.h"
#include "toolkit/picture/stb_config.h"
#include <stb_image.h>
#include <stb_image_write.h>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "pixels are stored as uint32 0xAARRGGBB, which is BGRA in memory only on little-endian"
#endif

namespace qv::picture {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

PictureError CheckBounds(uint32_t width, uint32_t height) { return CheckPictureBounds(width, height); }

// PNG: the signature, then IHDR as the first chunk (length 13) at offset 8.
PictureHeaderResult ReadPngHeader(const uint8_t* data, size_t size) {
  PictureHeaderResult r;
  r.header.format = PictureFormat::Png;
  constexpr size_t kIhdrData = 8 + 4 + 4;  // signature, chunk length, chunk type
  constexpr size_t kIhdrLength = 13;
  if (size < kIhdrData || size - kIhdrData < kIhdrLength || Be32(data + 8) != kIhdrLength ||
      std::memcmp(data + 12, "IHDR", 4) != 0) {
    r.error = PictureError::Corrupt;
    return r;
  }
  const uint8_t* ihdr = data + kIhdrData;
  const uint32_t width = Be32(ihdr);
  const uint32_t height = Be32(ihdr + 4);
  const uint8_t depth = ihdr[8];
  const uint8_t colour_type = ihdr[9];
  const uint8_t compression = ihdr[10];
  const uint8_t filter = ihdr[11];
  const uint8_t interlace = ihdr[12];
  r.header.width = width;
  r.header.height = height;

  const bool has_16bit_form = colour_type == 0 || colour_type == 2 || colour_type == 4 || colour_type == 6;
  if (depth == 16 && has_16bit_form) {
    r.error = PictureError::Png16Bit;
    return r;
  }
  bool valid_depth = false;
  switch (colour_type) {
    case 0:  // grey
    case 3:  // palette
      valid_depth = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 2:  // truecolour
    case 4:  // grey + alpha
    case 6:  // truecolour + alpha
      valid_depth = depth == 8;
      break;
    default: break;
  }
  if (!valid_depth || compression != 0 || filter != 0 || interlace > 1 || width == 0 || height == 0 ||
      width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    r.error = PictureError::Corrupt;
    return r;
  }
  r.error = CheckBounds(width, height);
  return r;
}

// JPEG: walk the marker segments after start-of-image up to the first start-of-frame marker.
PictureHeaderResult ReadJpegHeader(const uint8_t* data, size_t size) {
  PictureHeaderResult r;
  r.header.format = PictureFormat::Jpeg;
  r.error = PictureError::Corrupt;
  size_t pos = 2;  // after FF D8
  for (;;) {
    if (pos >= size || data[pos] != 0xFF) return r;
    while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) return r;
    const uint8_t marker = data[pos++];
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length field
    // 00 is a stuffed byte, D8 a second start-of-image, D9 the end of the image, DA the
    // start of a scan: none may come before the frame header.
    if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return r;
    const bool is_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // The kind of frame is known from the marker alone.
    if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE) {
      r.error = PictureError::ProgressiveJpeg;
      return r;
    }
    if (is_frame && marker != 0xC0 && marker != 0xC1) {
      r.error = PictureError::UnsupportedJpeg;  // lossless, hierarchical, arithmetic coding
      return r;
    }
    if (size - pos < 2) return r;
    const uint32_t length = Be16(data + pos);
    if (length < 2 || length > size - pos) return r;
    if (!is_frame) {
      pos += length;
      continue;
    }
    if (length < 8) return r;
    const uint8_t* sof = data + pos + 2;
    const uint8_t precision = sof[0];
    r.header.height = Be16(sof + 1);
    r.header.width = Be16(sof + 3);
    const uint8_t components = sof[5];
    if (length < 8 + 3 * uint32_t{components}) return r;
    if (precision != 8 || (components != 1 && components != 3 && components != 4)) {
      r.error = PictureError::UnsupportedJpeg;
      return r;
    }
    // A height of 0 means "given later by a DNL marker", which the decoder does not support.
    if (r.header.width == 0 || r.header.height == 0) return r;
    r.error = CheckBounds(r.header.width, r.header.height);
    return r;
  }
}

// The JPEG decoder of this stb_image version builds a Huffman table from the 16 code counts of
// a DHT segment without checking that they add up to at most 256, and then writes past the
// table's arrays. So before decoding, every place where the decoder could meet a DHT marker
// is checked: every FF C4 in the data (after any FF fill bytes), wherever it lies, read the
// way the decoder reads it (a byte past the end reads as 0). A stray FF C4 inside other data
// can make a picture be refused, never let a bad table through.
bool HuffmanTablesFit(const uint8_t* data, size_t size) {
  auto byte_at = [data, size](size_t at) -> uint32_t { return at < size ? data[at] : 0; };
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] != 0xFF || data[i + 1] != 0xC4) continue;
    size_t pos = i + 2;
    long remaining = static_cast<long>((byte_at(pos) << 8) | byte_at(pos + 1)) - 2;
    pos += 2;
    while (remaining > 0 && pos < size) {
      const uint32_t table = byte_at(pos);
      if ((table >> 4) > 1 || (table & 15) > 3) break;  // the decoder stops here itself
      uint32_t count = 0;
      for (size_t k = 1; k <= 16; ++k) count += byte_at(pos + k);
      if (count > 256) return false;
      pos += 17 + count;
      remaining -= static_cast<long>(17 + count);
    }
  }
  return true;
}

bool OutOfMemoryReported() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr && std::strcmp(reason, "outofmem") == 0;
}

// PNG other than DecodeRows takes: the image data inflated within its declared size, then the
// pixels worked out from it. On success *rgba holds RGBA bytes (free with stbi_image_free).
PictureError DecodePngRgba(const png::PngLayout& layout, stbi_uc** rgba) {
  const png::RawImageResult raw = png::InflateImageData(layout);
  if (raw.error != PictureError::None) return raw.error;
  detail::PngPixelInput in;
  in.raw = raw.raw.bytes.get();
  in.raw_size = static_cast<unsigned>(raw.raw.size);
  in.width = layout.width;
  in.height = layout.height;
  in.depth = layout.depth;
  in.colour_type = layout.colour_type;
  in.interlaced = layout.interlaced;
  in.palette = layout.palette.data;
  in.palette_entries = static_cast<int>(layout.palette.size / 3);
  in.transparency = layout.transparency.data;
  in.transparency_size = static_cast<int>(layout.transparency.size);
  *rgba = detail::BuildPngRgba(in);
  if (*rgba == nullptr) return OutOfMemoryReported() ? PictureError::OutOfMemory : PictureError::Corrupt;
  return PictureError::None;
}

uint8_t Unpremultiply(uint32_t channel, uint32_t alpha) {
  if (alpha == 0) return 0;
  if (alpha == 255) return static_cast<uint8_t>(channel);
  // Rounding up makes the premultiplication of the written value give `channel` back.
  const uint32_t straight = (channel * 255 + alpha - 1) / alpha;
  return static_cast<uint8_t>(straight > 255 ? 255 : straight);
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

const char* PictureErrorName(PictureError error) {
  switch (error) {
    case PictureError::None: return "None";
    case PictureError::Empty: return "Empty";
    case PictureError::UnknownFormat: return "UnknownFormat";
    case PictureError::Png16Bit: return "Png16Bit";
    case PictureError::ProgressiveJpeg: return "ProgressiveJpeg";
    case PictureError::UnsupportedJpeg: return "UnsupportedJpeg";
    case PictureError::TooLarge: return "TooLarge";
    case PictureError::Corrupt: return "Corrupt";
    case PictureError::OutOfMemory: return "OutOfMemory";
    case PictureError::BadCrc: return "BadCrc";
    case PictureError::OverlongData: return "OverlongData";
  }
  return "?";
}

PictureHeaderResult ReadPictureHeader(const uint8_t* data, size_t size) {
  PictureHeaderResult r;
  if (data == nullptr || size == 0) {
    r.error = PictureError::Empty;
    return r;
  }
  const size_t signature_part = size < sizeof kPngSignature ? size : sizeof kPngSignature;
  if (std::memcmp(data, kPngSignature, signature_part) == 0) {
    if (size < sizeof kPngSignature) {  // a cut-off PNG signature
      r.header.format = PictureFormat::Png;
      r.error = PictureError::Corrupt;
      return r;
    }
    return ReadPngHeader(data, size);
  }
  if (data[0] == 0xFF && (size == 1 || data[1] == 0xD8)) {
    if (size == 1) {
      r.header.format = PictureFormat::Jpeg;
      r.error = PictureError::Corrupt;
      return r;
    }
    return ReadJpegHeader(data, size);
  }
  r.error = PictureError::UnknownFormat;
  return r;
}

PictureError DecodePictureInto(const uint8_t* data, size_t size, uint32_t mask, uint32_t* out, size_t count,
                               bool* has_alpha) {
  *has_alpha = false;
  const PictureHeaderResult header = ReadPictureHeader(data, size);
  if (header.error != PictureError::None) return header.error;
  if (count != size_t{header.header.width} * header.header.height || out == nullptr) return PictureError::Corrupt;
  if (size > 0x7FFFFFFF) return PictureError::TooLarge;  // stb takes the length as int
  int width = 0;
  int height = 0;
  stbi_uc* rgba = nullptr;
  if (header.header.format == PictureFormat::Png) {
    const png::PngLayoutResult chunks = png::ReadPngLayout(data, size);
    if (chunks.error != PictureError::None) return chunks.error;
    if (png::RowsDecodable(chunks.layout)) return png::DecodeRows(chunks.layout, mask, out, has_alpha);
    const PictureError error = DecodePngRgba(chunks.layout, &rgba);
    if (error != PictureError::None) return error;
    width = static_cast<int>(header.header.width);
    height = static_cast<int>(header.header.height);
  } else {
    if (!HuffmanTablesFit(data, size)) return PictureError::Corrupt;
    rgba = detail::LoadJpegRgba(data, static_cast<int>(size), &width, &height);
  }
  if (rgba == nullptr) {
    const char* reason = stbi_failure_reason();
    const bool no_memory = reason != nullptr && std::strcmp(reason, "outofmem") == 0;
    return no_memory ? PictureError::OutOfMemory : PictureError::Corrupt;
  }
  if (static_cast<uint32_t>(width) != header.header.width || static_cast<uint32_t>(height) != header.header.height) {
    stbi_image_free(rgba);
    return PictureError::Corrupt;
  }
  *has_alpha = png::ConvertRgbaSamples(rgba, count, mask, out);
  stbi_image_free(rgba);
  return PictureError::None;
}

PictureResult DecodePicture(const uint8_t* data, size_t size, uint32_t mask) {
  PictureResult result;
  const PictureHeaderResult header = ReadPictureHeader(data, size);
  if (header.error != PictureError::None) {
    result.error = header.error;
    return result;
  }
  Picture& picture = result.picture;
  const size_t count = size_t{header.header.width} * header.header.height;
  try {
    picture.pixels.resize(count);
  } catch (const std::bad_alloc&) {
    picture.pixels = {};
    result.error = PictureError::OutOfMemory;
    return result;
  }
  bool has_alpha = false;
  result.error = DecodePictureInto(data, size, mask, picture.pixels.data(), count, &has_alpha);
  if (result.error != PictureError::None) {
    picture.pixels = {};
    return result;
  }
  picture.width = header.header.width;
  picture.height = header.header.height;
  picture.has_alpha = has_alpha;
  return result;
}

PictureError CheckPictureBounds(uint32_t width, uint32_t height) {
  if (width > kMaxPictureSide || height > kMaxPictureSide) return PictureError::TooLarge;
  if (uint64_t{width} * height > kMaxPicturePixels) return PictureError::TooLarge;
  return PictureError::None;
}

std::vector<uint8_t> EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, PixelForm form) {
  std::vector<uint8_t> out;
  if (pixels == nullptr || width == 0 || height == 0 || CheckBounds(width, height) != PictureError::None) {
    return out;
  }
  try {
    const size_t count = size_t{width} * height;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t pixel = pixels[i];
      const uint32_t alpha = pixel >> 24;
      uint8_t* q = rgba.data() + i * 4;
      for (int c = 0; c < 3; ++c) {
        const uint32_t channel = (pixel >> (16 - 8 * c)) & 0xFF;  // red, green, blue
        q[c] = form == PixelForm::Premultiplied ? Unpremultiply(channel, alpha) : static_cast<uint8_t>(channel);
      }
      q[3] = static_cast<uint8_t>(alpha);
    }
    const int ok = stbi_write_png_to_func(AppendBytes, &out, static_cast<int>(width), static_cast<int>(height), 4,
                                          rgba.data(), static_cast<int>(width * 4));
    if (!ok) out.clear();
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  return out;
}

}  // namespace qv::picture
