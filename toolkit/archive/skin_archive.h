// The skin archive: a read-only ZIP reader over a byte span in memory.
//
// The skin package is one ZIP archive kept in the program's resources; the toolkit copies it into
// a buffer that lives for the whole process and opens it here. The reader accepts one disk, no
// encryption, entries stored (method 0) or deflated (method 8), and every entry's local header
// repeating the method of its central-directory record, and also its CRC-32 and both sizes
// unless general-purpose flag bit 3 (data descriptor) is set.
//
// Any input is safe: every offset and length is checked against the span, inflation never
// writes beyond the declared size, and an entry whose data is damaged (bad stream, wrong size,
// wrong CRC-32, bytes shared with another entry or with the central directory) cannot be read
// at all rather than being read in part. An entry may declare at most kMaxArchiveEntryBytes;
// larger ones are refused before anything is allocated.
//
// Portable: no Windows headers. The name conversion to the system's ANSI code page is done by
// the Win32 side; this reader takes the converted bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::archive {

enum class ArchiveError : std::uint8_t {
  None,
  // Why an archive is unusable (SkinArchive::openError()).
  NoData,               // empty span
  NoEndRecord,          // no end-of-central-directory record
  MultiDisk,            // the archive (or an entry) spans more than one disk
  DirectoryOutOfRange,  // the central directory does not lie inside the data before its end record
  BadDirectory,         // a central-directory record is truncated or has a wrong signature
  // Why an entry cannot be read.
  Unusable,             // the archive itself is unusable, so nothing in it can be read
  NotFound,             // no entry of that name (or the name has 256 or more UTF-16 units)
  Encrypted,            // general-purpose flag bit 0
  UnsupportedMethod,    // a method other than 0 (stored) or 8 (deflated)
  TooLarge,             // declared uncompressed size above kMaxArchiveEntryBytes
  LocalHeaderMismatch,  // local header disagrees with the central directory
  Corrupt,              // no local header where the directory says, data outside the span, damaged deflate stream
  Overlap,              // the entry's bytes overlap another entry or run into the central directory
  SizeMismatch,         // the data does not have the declared size
  CrcMismatch,          // the data does not have the declared CRC-32
  // Why a layout file cannot be used (ReadLayoutBytes).
  EmptyLayout,    // the entry is empty
  LayoutTooLong,  // the entry is longer than kMaxLayoutBytes
};

// A short fixed name of the kind ("CrcMismatch"), for tools and test messages.
const char* ArchiveErrorName(ArchiveError error);

// Largest uncompressed size an entry may declare. The skin's largest picture is far below it;
// the bound keeps a lying size from making the reader allocate gigabytes.
inline constexpr std::uint32_t kMaxArchiveEntryBytes = 64u * 1024u * 1024u;

// Longest layout file accepted, from the archive and from disk alike; exactly this length is
// accepted, one byte more is refused, and so is an empty file.
inline constexpr std::uint64_t kMaxLayoutBytes = 4194304;

// The rule on a layout file's length, shared with the Win32 path that reads layouts from files.
inline constexpr bool IsAcceptedLayoutLength(std::uint64_t length) { return length > 0 && length <= kMaxLayoutBytes; }

// Names of this many UTF-16 code units or more match no entry.
inline constexpr std::size_t kMaxLookupNameUnits = 256;

// One central-directory record, as found when the archive was opened.
struct ArchiveEntryInfo {
  std::string_view name;  // the name bytes as stored (points into the archive's span)
  std::uint16_t method = 0;
  std::uint16_t flags = 0;  // general-purpose bit flags
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint32_t localHeaderOffset = 0;
  // None if the entry passed the checks made at opening (flags, method, size bound, local header,
  // placement); reading may still find Corrupt, SizeMismatch or CrcMismatch in the data itself.
  ArchiveError problem = ArchiveError::None;
};

struct ArchiveReadResult {
  std::vector<std::uint8_t> bytes;  // the entry's content; empty on failure
  ArchiveError error = ArchiveError::None;
  bool ok() const { return error == ArchiveError::None; }
};

class SkinArchive {
 public:
  // An unusable archive (openError() NoData).
  SkinArchive() = default;

  // Opens the ZIP data in [data, data + size). The span is the caller's and must outlive the
  // archive (entry names and reads point into it). Never fails as a call: a span that is not a
  // readable archive gives an unusable archive, whose every lookup and read fails, with the
  // reason in openError().
  static SkinArchive Open(const std::uint8_t* data, std::size_t size);

  bool usable() const { return m_bUsable; }
  ArchiveError openError() const { return m_openError; }

  // Entries in central-directory order (empty when unusable).
  const std::vector<ArchiveEntryInfo>& entries() const { return m_entries; }

  // Looks a name up. `ansiName` is the name already converted to the system's ANSI code page
  // (the launcher converts with WideCharToMultiByte(CP_ACP) on the Win32 side); `utf16Length`
  // is the length of the original UTF-16 name. A name of kMaxLookupNameUnits units or more
  // matches nothing. Every "\" counts as "/", the letters a-z equal A-Z, every other byte must
  // be equal; the first match in central-directory order is taken. No folder is put in front.
  // Returns the entry's index, or -1.
  long Find(std::string_view ansiName, std::size_t utf16Length) const;

  // Convenience for native tests and tools: a UTF-16 name made only of ASCII characters is its
  // own ANSI form in every code page, so it is converted directly. A name with any other
  // character finds nothing here; the launcher looks such names up through the ANSI overload.
  long Find(std::u16string_view name) const;

  // Reads entry `index`: copied if stored, inflated if deflated, size and CRC-32 checked.
  ArchiveReadResult ReadEntry(std::size_t index) const;

  // Find, then ReadEntry (NotFound when the lookup fails, Unusable when the archive is).
  ArchiveReadResult Read(std::string_view ansiName, std::size_t utf16Length) const;
  ArchiveReadResult Read(std::u16string_view name) const;

 private:
  const std::uint8_t* m_pData = nullptr;
  std::size_t m_nSize = 0;
  bool m_bUsable = false;
  ArchiveError m_openError = ArchiveError::NoData;
  std::vector<ArchiveEntryInfo> m_entries;
  std::vector<std::uint64_t> m_dataOffsets;  // where each entry's data begins (valid when problem is None)
};

struct LayoutReadResult {
  std::string bytes;  // the layout file's UTF-8 bytes, for the layout parser
  ArchiveError error = ArchiveError::None;
  bool ok() const { return error == ArchiveError::None; }
};

// Reads a layout file from the archive: fails when there is no such entry, when it cannot be
// read, when it is empty (EmptyLayout) or longer than kMaxLayoutBytes (LayoutTooLong).
LayoutReadResult ReadLayoutBytes(const SkinArchive& archive, std::string_view ansiName, std::size_t utf16Length);
// The same with the ASCII-only UTF-16 convenience lookup (tests and tools).
LayoutReadResult ReadLayoutBytes(const SkinArchive& archive, std::u16string_view name);

}  // namespace qv::archive
