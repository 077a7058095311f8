/*
 * Walks a batch of chained, variable-length records: Next checks the record at m_nAt, fills the
 * caller's DirRecord and advances by the record's own offset. A DirRecord holds the name's
 * position, not a copy, so IsChildName needs the same bytes, still alive.
 */
#include "game/dir_listing.h"

namespace qv::game {

namespace {

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Unit(const uint8_t* bytes, const DirRecord& record, size_t i) {
  const uint8_t* p = bytes + record.name_offset + 2 * i;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool DirListingReader::Next(DirRecord* out) {
  namespace L = dir_record_layout;
  if (m_bDone || m_nAt >= m_nSize) return false;
  // Comparing what remains avoids a sum that could wrap; m_nAt is below m_nSize here.
  if (m_nSize - m_nAt < L::kFileName) {
    m_error = DirListingError::kTruncated;
    m_bDone = true;
    return false;
  }
  const uint8_t* rec = m_pBytes + m_nAt;
  const uint32_t name_bytes = Read32(rec + L::kFileNameLength);
  if (name_bytes == 0 || name_bytes % 2 != 0) {
    m_error = DirListingError::kBadNameLength;
    m_bDone = true;
    return false;
  }
  if (name_bytes > m_nSize - m_nAt - L::kFileName) {
    m_error = DirListingError::kTruncated;
    m_bDone = true;
    return false;
  }
  const uint32_t next = Read32(rec + L::kNextEntryOffset);
  // A 10-byte name needs an offset of at least 104 + 10 = 114, so records never overlap and the
  // walk always advances. An offset equal to the remaining size passes; the following call then
  // ends without an error.
  if (next != 0 && (next % 2 != 0 || next < L::kFileName + name_bytes || next > m_nSize - m_nAt)) {
    m_error = DirListingError::kBadNextOffset;
    m_bDone = true;
    return false;
  }
  out->attributes = Read32(rec + L::kFileAttributes);
  out->file_id = static_cast<uint64_t>(Read32(rec + L::kFileId)) | static_cast<uint64_t>(Read32(rec + L::kFileId + 4))
                                                                       << 32;
  out->name_offset = m_nAt + L::kFileName;
  out->name_units = name_bytes / 2;
  // The last record is still returned; m_bDone stops only the next call.
  if (next == 0)
    m_bDone = true;
  else
    m_nAt += next;
  return true;
}

bool IsChildName(const uint8_t* bytes, const DirRecord& record) {
  const size_t n = record.name_units;
  if (n == 1 && Unit(bytes, record, 0) == '.') return false;
  if (n == 2 && Unit(bytes, record, 0) == '.' && Unit(bytes, record, 1) == '.') return false;
  for (size_t i = 0; i < n; ++i) {
    const uint16_t c = Unit(bytes, record, i);
    if (c == '\\' || c == '/') return false;
  }
  return n != 0;
}

}  // namespace qv::game
