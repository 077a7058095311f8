// Folder listings as the file system returns them, the portable half: a reader of the records
// of a FileIdBothDirectoryInformation listing, taken from the bytes the system wrote, each
// record checked against the listing's size before any field is read. No <windows.h> here;
// the cache cleaner (cache_cleaner_win.cpp) asks the system for the listing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::game {

// One listed entry. The name is UTF-16 in the listing's bytes at name_offset (an even offset),
// name_units code units long, never zero.
struct DirRecord {
  uint32_t attributes = 0;
  uint64_t file_id = 0;
  size_t name_offset = 0;
  size_t name_units = 0;
};

enum class DirListingError {
  kNone,
  kTruncated,      // a record's fixed part or its name runs past the listing's end
  kBadNextOffset,  // the offset to the next record is odd, inside this record or past the end
  kBadNameLength,  // the name is empty or an odd number of bytes
};

// Byte layout of one FILE_ID_BOTH_DIR_INFORMATION record (the same on 32- and 64-bit Windows).
namespace dir_record_layout {
constexpr size_t kNextEntryOffset = 0;  // ULONG, 0 in the last record
constexpr size_t kFileAttributes = 56;  // ULONG
constexpr size_t kFileNameLength = 60;  // ULONG, bytes
constexpr size_t kFileId = 96;          // LARGE_INTEGER
constexpr size_t kFileName = 104;       // WCHAR[], not terminated
}  // namespace dir_record_layout

// Reads the records of one listing batch one after another. A malformed record ends the batch:
// Next returns false and Error tells why; the records before it were valid.
class DirListingReader {
 public:
  DirListingReader(const uint8_t* bytes, size_t size) : m_pBytes(bytes), m_nSize(size) {}
  bool Next(DirRecord* out);
  DirListingError Error() const { return m_error; }

 private:
  const uint8_t* m_pBytes;
  size_t m_nSize;
  size_t m_nAt = 0;
  bool m_bDone = false;
  DirListingError m_error = DirListingError::kNone;
};

// True when the record's name can be opened as a child of its folder: not "." or "..", and
// no path separator ("\" or "/") that would reach past the child.
bool IsChildName(const uint8_t* bytes, const DirRecord& record);

}  // namespace qv::game
