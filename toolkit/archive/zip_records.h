// The three ZIP records the skin archive reader meets, each read from a byte span by offset into a
// struct of named fields: the end-of-central-directory record, a central-directory header and a
// local file header. Each reader checks that its fixed part and its signature lie inside the span
// it is given and reports failure otherwise; what the fields mean for the archive is decided by
// the caller (skin_archive.cpp). Fields are little-endian, as the format stores them.
//
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::archive::zip {

// True when [offset, offset + length) lies inside a span of `size` bytes. 64-bit sums: the
// operands are at most 32-bit values and a size_t, so nothing wraps.
inline bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// End of central directory: 22 fixed bytes, then a comment of up to 65,535 bytes.
struct EndRecord {
  static constexpr std::uint32_t kSignature = 0x06054b50;
  static constexpr std::size_t kFixedSize = 22;
  static constexpr std::size_t kMaxCommentSize = 0xFFFF;

  std::size_t position = 0;  // offset of the record's signature in the span
  std::uint16_t thisDisk = 0;
  std::uint16_t directoryDisk = 0;
  std::uint16_t entriesOnThisDisk = 0;
  std::uint16_t entriesTotal = 0;
  std::uint32_t directorySize = 0;
  std::uint32_t directoryOffset = 0;
  std::uint16_t commentLength = 0;
};

// Seeks the record backwards from the end of [data, data + size): the last signature whose record,
// comment included, fits inside the data. False when there is none.
bool FindEndRecord(const std::uint8_t* data, std::size_t size, EndRecord& out);

// Central directory file header: 46 fixed bytes, then the name, the extra field and the comment.
struct CentralHeader {
  static constexpr std::uint32_t kSignature = 0x02014b50;
  static constexpr std::size_t kFixedSize = 46;

  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskStart = 0;
  std::uint32_t localHeaderOffset = 0;
  std::string_view name;  // points into the span

  std::uint64_t RecordLength() const {
    return kFixedSize + static_cast<std::uint64_t>(nameLength) + extraLength + commentLength;
  }
};

// Reads the header at `offset`, which with its variable fields must end at or before `limit`
// (the end of the central directory, itself inside the span). False when it does not fit there or
// its signature is wrong.
bool ReadCentralHeader(const std::uint8_t* data, std::uint64_t offset, std::uint64_t limit, CentralHeader& out);

// Local file header: 30 fixed bytes, then the name and the extra field, then the entry's data.
struct LocalHeader {
  static constexpr std::uint32_t kSignature = 0x04034b50;
  static constexpr std::size_t kFixedSize = 30;

  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;

  // Where the entry's data begins, for a header at `offset`.
  std::uint64_t DataOffset(std::uint64_t offset) const {
    return offset + kFixedSize + static_cast<std::uint64_t>(nameLength) + extraLength;
  }
};

// Reads the fixed part of the header at `offset`, which must end at or before `limit`. False when
// it does not fit there or its signature is wrong.
bool ReadLocalHeader(const std::uint8_t* data, std::uint64_t offset, std::uint64_t limit, LocalHeader& out);

}  // namespace qv::archive::zip
