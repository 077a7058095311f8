#include "toolkit/archive/skin_archive.h"

#include "toolkit/archive/zip_records.h"

#include <zlib.h>

#include <algorithm>
#include <numeric>

namespace qv::archive {

namespace {

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

using zip::Fits;

char FoldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One lookup-name byte against one entry-name byte: "\" in the lookup name counts as "/",
// letters compare without case, every other byte exactly.
bool SameNameByte(char lookup, char stored) {
  if (lookup == '\\') lookup = '/';
  return FoldLetter(lookup) == FoldLetter(stored);
}

std::uint32_t Crc32Of(const std::uint8_t* p, std::size_t n) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (n > 0) {
    uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    crc = crc32(crc, p, chunk);
    p += chunk;
    n -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

// Raw inflate of exactly `in`..`in + inSize` into exactly `expected` bytes. The stream must end
// where the compressed data ends and produce the declared size, no more and no less.
ArchiveError Inflate(const std::uint8_t* in, std::uint32_t inSize, std::uint32_t expected,
                     std::vector<std::uint8_t>& out) {
  // One spare byte: a stream that would produce more than declared fills it, and is refused
  // without ever writing past the buffer.
  out.assign(static_cast<std::size_t>(expected) + 1, 0);
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return ArchiveError::Corrupt;
  zs.next_in = const_cast<Bytef*>(in);  // zlib's interface is not const; it does not write
  zs.avail_in = inSize;
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_FINISH);
  const uLong produced = zs.total_out;
  const uInt leftIn = zs.avail_in;
  inflateEnd(&zs);
  if (rc == Z_STREAM_END) {
    if (produced != expected || leftIn != 0) return ArchiveError::SizeMismatch;
    out.resize(expected);
    return ArchiveError::None;
  }
  // Z_BUF_ERROR with the output full: the stream goes on past the declared size.
  if (rc == Z_BUF_ERROR && zs.avail_out == 0) return ArchiveError::SizeMismatch;
  // Input ran out before the end of the stream, or the stream is damaged.
  return ArchiveError::Corrupt;
}

}  // namespace

const char* ArchiveErrorName(ArchiveError error) {
  switch (error) {
    case ArchiveError::None: return "None";
    case ArchiveError::NoData: return "NoData";
    case ArchiveError::NoEndRecord: return "NoEndRecord";
    case ArchiveError::MultiDisk: return "MultiDisk";
    case ArchiveError::DirectoryOutOfRange: return "DirectoryOutOfRange";
    case ArchiveError::BadDirectory: return "BadDirectory";
    case ArchiveError::Unusable: return "Unusable";
    case ArchiveError::NotFound: return "NotFound";
    case ArchiveError::Encrypted: return "Encrypted";
    case ArchiveError::UnsupportedMethod: return "UnsupportedMethod";
    case ArchiveError::TooLarge: return "TooLarge";
    case ArchiveError::LocalHeaderMismatch: return "LocalHeaderMismatch";
    case ArchiveError::Corrupt: return "Corrupt";
    case ArchiveError::Overlap: return "Overlap";
    case ArchiveError::SizeMismatch: return "SizeMismatch";
    case ArchiveError::CrcMismatch: return "CrcMismatch";
    case ArchiveError::EmptyLayout: return "EmptyLayout";
    case ArchiveError::LayoutTooLong: return "LayoutTooLong";
  }
  return "?";
}

namespace {

// Sets a problem on an entry unless an earlier check already found one.
void Mark(ArchiveEntryInfo& e, ArchiveError err) {
  if (e.problem == ArchiveError::None) e.problem = err;
}

// The end record's own checks: one disk, and a central directory that lies inside the data before
// the record.
ArchiveError CheckEndRecord(const zip::EndRecord& end) {
  if (end.thisDisk != 0 || end.directoryDisk != 0 || end.entriesOnThisDisk != end.entriesTotal)
    return ArchiveError::MultiDisk;
  if (!Fits(end.directoryOffset, end.directorySize, end.position)) return ArchiveError::DirectoryOutOfRange;
  return ArchiveError::None;
}

// The central directory: exactly entriesTotal records, all inside [offset, offset + size).
bool ReadDirectory(const std::uint8_t* data, const zip::EndRecord& end, std::vector<ArchiveEntryInfo>& entries) {
  const std::uint64_t directoryEnd = static_cast<std::uint64_t>(end.directoryOffset) + end.directorySize;
  std::uint64_t pos = end.directoryOffset;
  entries.reserve(end.entriesTotal);
  for (std::uint32_t i = 0; i < end.entriesTotal; ++i) {
    zip::CentralHeader h;
    if (!zip::ReadCentralHeader(data, pos, directoryEnd, h)) return false;
    ArchiveEntryInfo e;
    e.flags = h.flags;
    e.method = h.method;
    e.crc32 = h.crc32;
    e.compressedSize = h.compressedSize;
    e.uncompressedSize = h.uncompressedSize;
    e.localHeaderOffset = h.localHeaderOffset;
    e.name = h.name;
    if (h.diskStart != 0) e.problem = ArchiveError::MultiDisk;
    entries.push_back(e);
    pos += h.RecordLength();
  }
  return true;
}

// Where an entry's bytes lie: [local header, end of data).
struct Extent {
  std::uint64_t begin, end;
  std::size_t index;
};

// An entry's own checks (flags, method, size bound) and its local header, which lies before the
// central directory and repeats the directory's fields. True, with where its data begins and the
// extent of its bytes, when the data lies inside the span; the entry may still carry a problem.
bool PlaceEntry(const std::uint8_t* data, std::size_t size, std::uint32_t directoryOffset, ArchiveEntryInfo& e,
                std::uint64_t& dataBegin, std::uint64_t& dataEnd) {
  if (e.flags & kFlagEncrypted) Mark(e, ArchiveError::Encrypted);
  if (e.method != kMethodStored && e.method != kMethodDeflated) Mark(e, ArchiveError::UnsupportedMethod);
  if (e.uncompressedSize > kMaxArchiveEntryBytes) Mark(e, ArchiveError::TooLarge);

  zip::LocalHeader h;
  if (!zip::ReadLocalHeader(data, e.localHeaderOffset, directoryOffset, h)) {
    Mark(e, ArchiveError::Corrupt);
    return false;
  }
  if (h.method != e.method) Mark(e, ArchiveError::LocalHeaderMismatch);
  if (!(e.flags & kFlagDataDescriptor) &&
      (h.crc32 != e.crc32 || h.compressedSize != e.compressedSize || h.uncompressedSize != e.uncompressedSize))
    Mark(e, ArchiveError::LocalHeaderMismatch);
  dataBegin = h.DataOffset(e.localHeaderOffset);
  dataEnd = dataBegin + e.compressedSize;
  if (dataEnd > size) {
    Mark(e, ArchiveError::Corrupt);
    return false;
  }
  if (dataEnd > directoryOffset) Mark(e, ArchiveError::Overlap);
  return true;
}

// Entries sharing bytes: sorted by start, an extent overlaps an earlier one when it starts before
// the furthest end seen so far, and a later one when it ends after its successor's start.
void MarkOverlaps(std::vector<Extent>& extents, std::vector<ArchiveEntryInfo>& entries) {
  std::sort(extents.begin(), extents.end(), [](const Extent& x, const Extent& y) { return x.begin < y.begin; });
  std::uint64_t furthestEnd = 0;
  for (std::size_t k = 0; k < extents.size(); ++k) {
    const bool overlapsEarlier = k > 0 && extents[k].begin < furthestEnd;
    const bool overlapsLater = k + 1 < extents.size() && extents[k].end > extents[k + 1].begin;
    if (overlapsEarlier || overlapsLater) Mark(entries[extents[k].index], ArchiveError::Overlap);
    furthestEnd = std::max(furthestEnd, extents[k].end);
  }
}

}  // namespace

SkinArchive SkinArchive::Open(const std::uint8_t* data, std::size_t size) {
  SkinArchive a;
  if (data == nullptr || size == 0) {
    a.m_openError = ArchiveError::NoData;
    return a;
  }
  auto fail = [&a](ArchiveError e) {
    a.m_entries.clear();
    a.m_dataOffsets.clear();
    a.m_openError = e;
    return a;
  };

  zip::EndRecord end;
  if (!zip::FindEndRecord(data, size, end)) return fail(ArchiveError::NoEndRecord);
  if (const ArchiveError err = CheckEndRecord(end); err != ArchiveError::None) return fail(err);
  if (!ReadDirectory(data, end, a.m_entries)) return fail(ArchiveError::BadDirectory);

  const std::size_t n = a.m_entries.size();
  a.m_dataOffsets.assign(n, 0);
  std::vector<Extent> extents;
  extents.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ArchiveEntryInfo& e = a.m_entries[i];
    std::uint64_t dataBegin = 0, dataEnd = 0;
    if (!PlaceEntry(data, size, end.directoryOffset, e, dataBegin, dataEnd)) continue;
    a.m_dataOffsets[i] = dataBegin;
    extents.push_back({e.localHeaderOffset, dataEnd, i});
  }
  MarkOverlaps(extents, a.m_entries);

  a.m_pData = data;
  a.m_nSize = size;
  a.m_bUsable = true;
  a.m_openError = ArchiveError::None;
  return a;
}

long SkinArchive::Find(std::string_view ansiName, std::size_t utf16Length) const {
  if (!m_bUsable || utf16Length >= kMaxLookupNameUnits) return -1;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const std::string_view stored = m_entries[i].name;
    if (stored.size() != ansiName.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < stored.size() && same; ++k) same = SameNameByte(ansiName[k], stored[k]);
    if (same) return static_cast<long>(i);
  }
  return -1;
}

long SkinArchive::Find(std::u16string_view name) const {
  std::string ansi;
  ansi.reserve(name.size());
  for (char16_t c : name) {
    if (c >= 0x80) return -1;
    ansi.push_back(static_cast<char>(c));
  }
  return Find(ansi, name.size());
}

ArchiveReadResult SkinArchive::ReadEntry(std::size_t index) const {
  ArchiveReadResult result;
  if (!m_bUsable) {
    result.error = ArchiveError::Unusable;
    return result;
  }
  if (index >= m_entries.size()) {
    result.error = ArchiveError::NotFound;
    return result;
  }
  const ArchiveEntryInfo& e = m_entries[index];
  if (e.problem != ArchiveError::None) {
    result.error = e.problem;
    return result;
  }
  // Open() has placed [data, data + compressedSize) inside the span.
  const std::uint8_t* data = m_pData + m_dataOffsets[index];
  ArchiveError err = ArchiveError::None;
  if (e.method == kMethodStored) {
    if (e.compressedSize != e.uncompressedSize)
      err = ArchiveError::SizeMismatch;
    else
      result.bytes.assign(data, data + e.compressedSize);
  } else {
    err = Inflate(data, e.compressedSize, e.uncompressedSize, result.bytes);
  }
  if (err == ArchiveError::None && Crc32Of(result.bytes.data(), result.bytes.size()) != e.crc32)
    err = ArchiveError::CrcMismatch;
  if (err != ArchiveError::None) {
    result.bytes.clear();
    result.bytes.shrink_to_fit();
    result.error = err;
  }
  return result;
}

ArchiveReadResult SkinArchive::Read(std::string_view ansiName, std::size_t utf16Length) const {
  if (!m_bUsable) return {{}, ArchiveError::Unusable};
  const long index = Find(ansiName, utf16Length);
  if (index < 0) return {{}, ArchiveError::NotFound};
  return ReadEntry(static_cast<std::size_t>(index));
}

ArchiveReadResult SkinArchive::Read(std::u16string_view name) const {
  if (!m_bUsable) return {{}, ArchiveError::Unusable};
  const long index = Find(name);
  if (index < 0) return {{}, ArchiveError::NotFound};
  return ReadEntry(static_cast<std::size_t>(index));
}

namespace {

LayoutReadResult LayoutFromEntry(const SkinArchive& archive, long index) {
  LayoutReadResult result;
  if (!archive.usable()) {
    result.error = ArchiveError::Unusable;
    return result;
  }
  if (index < 0) {
    result.error = ArchiveError::NotFound;
    return result;
  }
  const auto i = static_cast<std::size_t>(index);
  const ArchiveEntryInfo& e = archive.entries()[i];
  // An unreadable entry fails as such; a readable one is refused on its declared length before
  // it is inflated, and on its real length after (the read checks they are equal).
  if (e.problem == ArchiveError::None && !IsAcceptedLayoutLength(e.uncompressedSize)) {
    result.error = e.uncompressedSize == 0 ? ArchiveError::EmptyLayout : ArchiveError::LayoutTooLong;
    return result;
  }
  ArchiveReadResult read = archive.ReadEntry(i);
  if (!read.ok()) {
    result.error = read.error;
    return result;
  }
  if (!IsAcceptedLayoutLength(read.bytes.size())) {
    result.error = read.bytes.empty() ? ArchiveError::EmptyLayout : ArchiveError::LayoutTooLong;
    return result;
  }
  result.bytes.assign(read.bytes.begin(), read.bytes.end());
  return result;
}

}  // namespace

LayoutReadResult ReadLayoutBytes(const SkinArchive& archive, std::string_view ansiName, std::size_t utf16Length) {
  return LayoutFromEntry(archive, archive.Find(ansiName, utf16Length));
}

LayoutReadResult ReadLayoutBytes(const SkinArchive& archive, std::u16string_view name) {
  return LayoutFromEntry(archive, archive.Find(name));
}

}  // namespace qv::archive
