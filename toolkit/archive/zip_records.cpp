/*
 * Decodes the three ZIP record kinds from raw bytes into plain structs. FindEndRecord locates the
 * end record, whose directory offset and size tell a caller where central records lie, and each
 * central record gives the offset of a local header. The functions share no state, report failure
 * by returning false, and leave the output untouched in that case. They check bounds and
 * signatures only; whether the values make sense together is left to the caller.
 */
#include "toolkit/archive/zip_records.h"

namespace qv::archive::zip {

namespace {

// Little-endian reads; the caller has checked that the bytes lie inside the span.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before shifting, so a top byte of 0x80 or more does not run into the sign
// bit of an int.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Byte offsets of the fields inside each record's fixed part.
namespace end_at {
constexpr std::size_t kThisDisk = 4, kDirectoryDisk = 6, kEntriesOnThisDisk = 8, kEntriesTotal = 10,
                      kDirectorySize = 12, kDirectoryOffset = 16, kCommentLength = 20;
}
namespace central_at {
constexpr std::size_t kFlags = 8, kMethod = 10, kCrc32 = 16, kCompressedSize = 20, kUncompressedSize = 24,
                      kNameLength = 28, kExtraLength = 30, kCommentLength = 32, kDiskStart = 34,
                      kLocalHeaderOffset = 42;
}
namespace local_at {
constexpr std::size_t kMethod = 8, kCrc32 = 14, kCompressedSize = 18, kUncompressedSize = 22, kNameLength = 26,
                      kExtraLength = 28;
}

}  // namespace

// Searches backwards, because a comment of variable length may follow the record. For 101 bytes
// without a comment the first position tried is 101 - 22 = 79.
bool FindEndRecord(const std::uint8_t* data, std::size_t size, EndRecord& out) {
  if (size < EndRecord::kFixedSize) return false;
  const std::size_t last = size - EndRecord::kFixedSize;
  // The comparison avoids unsigned wrap-around when the data is shorter than the longest possible
  // comment.
  const std::size_t lowest = last > EndRecord::kMaxCommentSize ? last - EndRecord::kMaxCommentSize : 0;
  // Tests before decrementing, so the body sees last down to lowest and the loop also ends
  // correctly when lowest is 0.
  for (std::size_t pos = last + 1; pos-- > lowest;) {
    const std::uint8_t* r = data + pos;
    if (Get32(r) != EndRecord::kSignature) continue;
    const std::uint16_t commentLength = Get16(r + end_at::kCommentLength);
    // A signature can occur by chance in other data, so a candidate whose comment would run past
    // the end is skipped and the search goes on.
    if (!Fits(pos + EndRecord::kFixedSize, commentLength, size)) continue;
    out.position = pos;
    out.thisDisk = Get16(r + end_at::kThisDisk);
    out.directoryDisk = Get16(r + end_at::kDirectoryDisk);
    out.entriesOnThisDisk = Get16(r + end_at::kEntriesOnThisDisk);
    out.entriesTotal = Get16(r + end_at::kEntriesTotal);
    out.directorySize = Get32(r + end_at::kDirectorySize);
    out.directoryOffset = Get32(r + end_at::kDirectoryOffset);
    out.commentLength = commentLength;
    return true;
  }
  return false;
}

bool ReadCentralHeader(const std::uint8_t* data, std::uint64_t offset, std::uint64_t limit, CentralHeader& out) {
  if (!Fits(offset, CentralHeader::kFixedSize, limit)) return false;
  const std::uint8_t* r = data + offset;
  if (Get32(r) != CentralHeader::kSignature) return false;
  // Filled locally and copied to out only after the final bounds check.
  CentralHeader h;
  h.flags = Get16(r + central_at::kFlags);
  h.method = Get16(r + central_at::kMethod);
  h.crc32 = Get32(r + central_at::kCrc32);
  h.compressedSize = Get32(r + central_at::kCompressedSize);
  h.uncompressedSize = Get32(r + central_at::kUncompressedSize);
  h.nameLength = Get16(r + central_at::kNameLength);
  h.extraLength = Get16(r + central_at::kExtraLength);
  h.commentLength = Get16(r + central_at::kCommentLength);
  h.diskStart = Get16(r + central_at::kDiskStart);
  h.localHeaderOffset = Get32(r + central_at::kLocalHeaderOffset);
  // The first check covered the fixed part only; the lengths just read come from the data and need
  // their own.
  if (!Fits(offset, h.RecordLength(), limit)) return false;
  // A view into data, not a copy: it is valid only as long as that buffer and has no terminating
  // zero.
  h.name = std::string_view(reinterpret_cast<const char*>(r + CentralHeader::kFixedSize), h.nameLength);
  out = h;
  return true;
}

// Only the fixed part is checked against limit. A caller that uses nameLength and extraLength to
// reach the entry's data has to check that position itself.
bool ReadLocalHeader(const std::uint8_t* data, std::uint64_t offset, std::uint64_t limit, LocalHeader& out) {
  if (!Fits(offset, LocalHeader::kFixedSize, limit)) return false;
  const std::uint8_t* r = data + offset;
  if (Get32(r) != LocalHeader::kSignature) return false;
  out.method = Get16(r + local_at::kMethod);
  out.crc32 = Get32(r + local_at::kCrc32);
  out.compressedSize = Get32(r + local_at::kCompressedSize);
  out.uncompressedSize = Get32(r + local_at::kUncompressedSize);
  out.nameLength = Get16(r + local_at::kNameLength);
  out.extraLength = Get16(r + local_at::kExtraLength);
  return true;
}

}  // namespace qv::archive::zip
