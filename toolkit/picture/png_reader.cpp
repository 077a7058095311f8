#include "toolkit/picture/png_reader.h"

#include <cstring>
#include <new>

#include <zlib.h>

// The fuzz build compares no checksums (chunk CRCs, the stream's Adler-32), as reference decoders'
// fuzzers do: a mutated byte would otherwise almost always stop at the checksum, and the fuzzer
// would never reach the inflater and the pixel code behind it. Every other build checks them.
#ifdef QV_PNG_FUZZ_SKIP_CHECKSUMS
constexpr bool kCompareChecksums = false;
#else
constexpr bool kCompareChecksums = true;
#endif

namespace qv::picture::png {
namespace {

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool IsType(const uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// The CRC of a chunk covers its type and its data.
bool CrcMatches(const uint8_t* type, size_t length) {
  if (!kCompareChecksums) return true;
  const uint32_t stored = Be32(type + 4 + length);
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as uInt: a chunk is at most 2^31 - 1 bytes, which fits.
  crc = crc32(crc, type, static_cast<uInt>(4 + length));
  return static_cast<uint32_t>(crc) == stored;
}

// Samples per pixel of a colour type (a palette index is one sample).
uint32_t SamplesPerPixel(uint8_t colour_type) {
  switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// One filter byte and the row's bytes, for each of `rows` rows of `columns` pixels.
uint64_t ReducedImageSize(const PngLayout& layout, uint64_t columns, uint64_t rows) {
  if (columns == 0 || rows == 0) return 0;
  const uint64_t row_bits = columns * SamplesPerPixel(layout.colour_type) * layout.depth;
  return rows * (1 + (row_bits + 7) / 8);
}

}  // namespace

PngLayoutResult ReadPngLayout(const uint8_t* data, size_t size) {
  PngLayoutResult r;
  PngLayout& out = r.layout;
  bool seen_ihdr = false;
  bool seen_plte = false;
  bool seen_trns = false;
  size_t pos = 8;  // after the signature
  for (;;) {
    if (pos > size || size - pos < 12) {  // length, type, CRC
      r.error = PictureError::Corrupt;    // the data ends before IEND
      return r;
    }
    const uint32_t length = Be32(data + pos);
    if (length > 0x7FFFFFFFu || length > size - pos - 12) {
      r.error = PictureError::Corrupt;
      return r;
    }
    const uint8_t* type = data + pos + 4;
    const uint8_t* body = type + 4;
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && !CrcMatches(type, length)) {
      r.error = PictureError::BadCrc;
      return r;
    }
    pos += 12 + size_t{length};
    if (!seen_ihdr) {  // ReadPictureHeader has checked that IHDR comes first, 13 bytes long
      if (!IsType(type, "IHDR") || length != 13) {
        r.error = PictureError::Corrupt;
        return r;
      }
      seen_ihdr = true;
      out.width = Be32(body);
      out.height = Be32(body + 4);
      out.depth = body[8];
      out.colour_type = body[9];
      out.interlaced = body[12] == 1;
      continue;
    }
    if (IsType(type, "IEND")) {
      if (out.image_data.empty()) r.error = PictureError::Corrupt;
      return r;
    }
    if (IsType(type, "IDAT")) {
      if (out.colour_type == 3 && out.palette.size == 0) {
        r.error = PictureError::Corrupt;  // palette indices without a palette
        return r;
      }
      out.image_data.push_back(ByteSpan{body, length});
    } else if (IsType(type, "PLTE")) {
      // Once, with 1 to 256 entries, before tRNS and the image data.
      if (seen_plte || seen_trns || !out.image_data.empty() || length == 0 || length > 256 * 3 || length % 3 != 0) {
        r.error = PictureError::Corrupt;
        return r;
      }
      seen_plte = true;
      out.palette = ByteSpan{body, length};
    } else if (IsType(type, "tRNS")) {
      const bool fits = out.colour_type == 3   ? out.palette.size != 0 && length <= out.palette.size / 3
                        : out.colour_type == 0 ? length == 2
                        : out.colour_type == 2 ? length == 6
                                               : false;  // types 4 and 6 carry their own alpha
      if (seen_trns || !out.image_data.empty() || !fits) {
        r.error = PictureError::Corrupt;
        return r;
      }
      seen_trns = true;
      out.transparency = ByteSpan{body, length};
    } else if (IsType(type, "IHDR") || critical) {
      r.error = PictureError::Corrupt;  // a second header, or a critical chunk not understood
      return r;
    }
  }
}

uint64_t DeclaredRawSize(const PngLayout& layout) {
  if (!layout.interlaced) return ReducedImageSize(layout, layout.width, layout.height);
  // Adam7: the passes' first column and row and their steps.
  static constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : kPass) {
    const uint64_t columns = layout.width > p[0] ? (uint64_t{layout.width} - p[0] + p[2] - 1) / p[2] : 0;
    const uint64_t rows = layout.height > p[1] ? (uint64_t{layout.height} - p[1] + p[3] - 1) / p[3] : 0;
    total += ReducedImageSize(layout, columns, rows);
  }
  return total;
}

struct ImageDataInflater::Stream {
  z_stream zs;
  bool ready = false;  // inflateInit succeeded; inflateEnd is owed
  ~Stream() {
    if (ready) inflateEnd(&zs);
  }
};

ImageDataInflater::ImageDataInflater(const PngLayout& layout) : m_layout(layout) {
  m_stream.reset(new (std::nothrow) Stream);
  if (!m_stream) {
    m_error = PictureError::OutOfMemory;
    return;
  }
  std::memset(&m_stream->zs, 0, sizeof m_stream->zs);
  const int init = inflateInit(&m_stream->zs);
  if (init != Z_OK) {
    m_error = init == Z_MEM_ERROR ? PictureError::OutOfMemory : PictureError::Corrupt;
    return;
  }
  m_stream->ready = true;
  if (!kCompareChecksums) inflateValidate(&m_stream->zs, 0);
}

ImageDataInflater::~ImageDataInflater() = default;

bool ImageDataInflater::FeedNextChunk() {
  if (m_nextChunk == m_layout.image_data.size()) return false;
  const ByteSpan& chunk = m_layout.image_data[m_nextChunk++];
  m_stream->zs.next_in = const_cast<Bytef*>(chunk.data);  // zlib's interface is not const; it does not write
  m_stream->zs.avail_in = static_cast<uInt>(chunk.size);
  return true;
}

bool ImageDataInflater::Read(uint8_t* out, size_t size) {
  if (m_error != PictureError::None) return false;
  if (size == 0) return true;
  if (m_bEnded) {  // the stream ended before the declared size
    m_error = PictureError::Corrupt;
    return false;
  }
  z_stream& zs = m_stream->zs;
  zs.next_out = out;
  zs.avail_out = static_cast<uInt>(size);  // a row or the whole image: far below 4 GiB
  while (zs.avail_out > 0) {
    // zlib may still hold output of the last input, so it is asked again before giving up.
    if (zs.avail_in == 0 && FeedNextChunk()) continue;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      m_bEnded = true;
      if (zs.avail_out == 0) break;
      m_error = PictureError::Corrupt;  // shorter than declared
      return false;
    }
    if (rc != Z_OK) {  // damaged data, a dictionary, or no input left (Z_BUF_ERROR)
      m_error = rc == Z_MEM_ERROR ? PictureError::OutOfMemory : PictureError::Corrupt;
      return false;
    }
  }
  return true;
}

PictureError ImageDataInflater::Finish() {
  if (m_error != PictureError::None || m_bEnded) return m_error;
  // Inflation goes on into this one byte only: any byte that comes out there shows the data to be
  // longer than declared, and inflation stops.
  z_stream& zs = m_stream->zs;
  uint8_t beyond = 0;
  zs.next_out = &beyond;
  zs.avail_out = 1;
  for (;;) {
    if (zs.avail_in == 0 && FeedNextChunk()) continue;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (zs.avail_out == 0) {
      m_error = PictureError::OverlongData;
    } else if (rc == Z_STREAM_END) {
      m_bEnded = true;
      return PictureError::None;
    } else if (rc != Z_OK) {  // damaged, or the data ends before the stream does
      m_error = rc == Z_MEM_ERROR ? PictureError::OutOfMemory : PictureError::Corrupt;
    } else {
      continue;
    }
    return m_error;
  }
}

RawImageResult InflateImageData(const PngLayout& layout) {
  RawImageResult r;
  const uint64_t declared = DeclaredRawSize(layout);
  // The picture bounds keep this far below 4 GiB (64 MiB of pixels and their filter bytes).
  if (declared == 0 || declared > 0x7FFFFFFFu) {
    r.error = PictureError::TooLarge;
    return r;
  }
  r.raw.size = static_cast<size_t>(declared);
  r.raw.bytes.reset(new (std::nothrow) uint8_t[r.raw.size]);
  if (!r.raw.bytes) {
    r.raw.size = 0;
    r.error = PictureError::OutOfMemory;
    return r;
  }
  ImageDataInflater inflater(layout);
  inflater.Read(r.raw.bytes.get(), r.raw.size);
  r.error = inflater.Finish();
  if (r.error != PictureError::None) r.raw = {};
  return r;
}

}  // namespace qv::picture::png
