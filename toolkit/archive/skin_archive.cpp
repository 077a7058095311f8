#include "toolkit/archive/skin_archive.h"

#include <zlib.h>

#include <algorithm>
#include <numeric>

namespace qv::archive {

namespace {

constexpr std::uint32_t kSigEndRecord = 0x06054b50;
constexpr std::uint32_t kSigDirRecord = 0x02014b50;
constexpr std::uint32_t kSigLocalHeader = 0x04034b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kDirRecordSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxCommentSize = 0xFFFF;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

// Little-endian reads; the caller has checked that the bytes lie inside the span.
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// True when [offset, offset + length) lies inside a span of `size` bytes. 64-bit sums: the
// operands are at most 32-bit values and a size_t, so nothing wraps.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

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

SkinArchive SkinArchive::Open(const std::uint8_t* data, std::size_t size) {
  SkinArchive a;
  if (data == nullptr || size == 0) {
    a.m_openError = ArchiveError::NoData;
    return a;
  }
  a.m_pData = data;
  a.m_nSize = size;
  auto fail = [&a](ArchiveError e) {
    a.m_pData = nullptr;
    a.m_nSize = 0;
    a.m_entries.clear();
    a.m_dataOffsets.clear();
    a.m_openError = e;
    return a;
  };

  // The end record: sought backwards from the end of the data; the last signature whose record,
  // comment included, fits inside the data.
  if (size < kEndRecordSize) return fail(ArchiveError::NoEndRecord);
  std::size_t endPos = 0;
  bool found = false;
  const std::size_t lowest = size - kEndRecordSize > kMaxCommentSize ? size - kEndRecordSize - kMaxCommentSize : 0;
  for (std::size_t pos = size - kEndRecordSize + 1; pos-- > lowest;) {
    if (Get32(data + pos) != kSigEndRecord) continue;
    std::uint64_t commentLength = Get16(data + pos + 20);
    if (Fits(pos + kEndRecordSize, commentLength, size)) {
      endPos = pos;
      found = true;
      break;
    }
  }
  if (!found) return fail(ArchiveError::NoEndRecord);

  const std::uint8_t* end = data + endPos;
  const std::uint16_t thisDisk = Get16(end + 4);
  const std::uint16_t dirDisk = Get16(end + 6);
  const std::uint16_t entriesHere = Get16(end + 8);
  const std::uint16_t entriesTotal = Get16(end + 10);
  const std::uint32_t dirSize = Get32(end + 12);
  const std::uint32_t dirOffset = Get32(end + 16);
  if (thisDisk != 0 || dirDisk != 0 || entriesHere != entriesTotal) return fail(ArchiveError::MultiDisk);
  if (!Fits(dirOffset, dirSize, endPos)) return fail(ArchiveError::DirectoryOutOfRange);

  // The central directory: exactly entriesTotal records, all inside [dirOffset, dirOffset + dirSize).
  const std::uint64_t dirEnd = static_cast<std::uint64_t>(dirOffset) + dirSize;
  std::uint64_t pos = dirOffset;
  a.m_entries.reserve(entriesTotal);
  for (std::uint32_t i = 0; i < entriesTotal; ++i) {
    if (!Fits(pos, kDirRecordSize, dirEnd)) return fail(ArchiveError::BadDirectory);
    const std::uint8_t* r = data + pos;
    if (Get32(r) != kSigDirRecord) return fail(ArchiveError::BadDirectory);
    const std::uint64_t recordLength = kDirRecordSize + static_cast<std::uint64_t>(Get16(r + 28)) +
                                       Get16(r + 30) + Get16(r + 32);
    if (!Fits(pos, recordLength, dirEnd)) return fail(ArchiveError::BadDirectory);
    ArchiveEntryInfo e;
    e.flags = Get16(r + 8);
    e.method = Get16(r + 10);
    e.crc32 = Get32(r + 16);
    e.compressedSize = Get32(r + 20);
    e.uncompressedSize = Get32(r + 24);
    e.localHeaderOffset = Get32(r + 42);
    e.name = std::string_view(reinterpret_cast<const char*>(r + kDirRecordSize), Get16(r + 28));
    if (Get16(r + 34) != 0) e.problem = ArchiveError::MultiDisk;
    a.m_entries.push_back(e);
    pos += recordLength;
  }

  // Each entry's own checks, and where its bytes lie: [local header, end of data).
  const std::size_t n = a.m_entries.size();
  a.m_dataOffsets.assign(n, 0);
  struct Extent {
    std::uint64_t begin, end;
    std::size_t index;
  };
  std::vector<Extent> extents;
  extents.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ArchiveEntryInfo& e = a.m_entries[i];
    auto mark = [&e](ArchiveError err) {
      if (e.problem == ArchiveError::None) e.problem = err;
    };
    if (e.flags & kFlagEncrypted) mark(ArchiveError::Encrypted);
    if (e.method != kMethodStored && e.method != kMethodDeflated) mark(ArchiveError::UnsupportedMethod);
    if (e.uncompressedSize > kMaxArchiveEntryBytes) mark(ArchiveError::TooLarge);

    // Local headers lie before the central directory.
    if (!Fits(e.localHeaderOffset, kLocalHeaderSize, dirOffset)) {
      mark(ArchiveError::Corrupt);
      continue;
    }
    const std::uint8_t* h = data + e.localHeaderOffset;
    if (Get32(h) != kSigLocalHeader) {
      mark(ArchiveError::Corrupt);
      continue;
    }
    if (Get16(h + 8) != e.method) mark(ArchiveError::LocalHeaderMismatch);
    if (!(e.flags & kFlagDataDescriptor) &&
        (Get32(h + 14) != e.crc32 || Get32(h + 18) != e.compressedSize || Get32(h + 22) != e.uncompressedSize))
      mark(ArchiveError::LocalHeaderMismatch);
    const std::uint64_t dataBegin = static_cast<std::uint64_t>(e.localHeaderOffset) + kLocalHeaderSize +
                                    Get16(h + 26) + Get16(h + 28);
    const std::uint64_t dataEnd = dataBegin + e.compressedSize;
    if (dataEnd > size) {
      mark(ArchiveError::Corrupt);
      continue;
    }
    if (dataEnd > dirOffset) mark(ArchiveError::Overlap);
    a.m_dataOffsets[i] = dataBegin;
    extents.push_back({e.localHeaderOffset, dataEnd, i});
  }

  // Entries sharing bytes: sorted by start, an extent overlaps an earlier one when it starts
  // before the furthest end seen so far, and a later one when it ends after its successor's start.
  std::sort(extents.begin(), extents.end(),
            [](const Extent& x, const Extent& y) { return x.begin < y.begin; });
  std::uint64_t furthestEnd = 0;
  for (std::size_t k = 0; k < extents.size(); ++k) {
    const bool overlapsEarlier = k > 0 && extents[k].begin < furthestEnd;
    const bool overlapsLater = k + 1 < extents.size() && extents[k].end > extents[k + 1].begin;
    if (overlapsEarlier || overlapsLater) {
      ArchiveEntryInfo& e = a.m_entries[extents[k].index];
      if (e.problem == ArchiveError::None) e.problem = ArchiveError::Overlap;
    }
    furthestEnd = std::max(furthestEnd, extents[k].end);
  }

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
