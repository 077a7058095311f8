// The reader of FileIdBothDirectoryInformation listings on listings built byte by byte.
#include "game/dir_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qv::game;

namespace {

namespace L = dir_record_layout;

// Builds directory listings in a byte vector and checks what DirListingReader makes of them.
// AppendRecord lays down single records through Put32, and ThreeRecords chains three of them by
// patching each next offset once the following record's start is known. The tests then walk such a
// buffer with Next, comparing names, attributes and ids, and read Error after the walk has ended.
// Malformed input is made by spoiling a good chain, so each row differs from valid data in one
// place.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends one record; next is the offset to the following record (0 for the last). The record
// is padded to a multiple of 8 bytes, as the system lays them out.
size_t AppendRecord(std::vector<uint8_t>& b, const std::u16string& name, uint32_t attrs, uint64_t id) {
  const size_t at = b.size();
  // Adding 7 before the division rounds up: "Content.IE5" needs 104 + 22 = 126 bytes and takes
  // 128.
  const size_t size = (L::kFileName + 2 * name.size() + 7) / 8 * 8;
  // The zero fill also sets the next offset to 0, so a record ends the chain until a caller
  // patches it.
  b.resize(at + size, 0);
  Put32(b, at + L::kFileAttributes, attrs);
  Put32(b, at + L::kFileNameLength, static_cast<uint32_t>(2 * name.size()));
  Put32(b, at + L::kFileId, static_cast<uint32_t>(id));
  Put32(b, at + L::kFileId + 4, static_cast<uint32_t>(id >> 32));
  for (size_t i = 0; i < name.size(); ++i) {
    b[at + L::kFileName + 2 * i] = static_cast<uint8_t>(name[i]);
    b[at + L::kFileName + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  return at;
}

// Three records chained: ".", "Content.IE5" (a folder), a file with a CJK name.
std::vector<uint8_t> ThreeRecords() {
  std::vector<uint8_t> b;
  const size_t a = AppendRecord(b, u".", 0x10, 5);
  const size_t c = AppendRecord(b, u"Content.IE5", 0x10, 0x0000000100000007ull);
  // Offsets count from the start of the record that holds them, not from the buffer: here 112, and
  // 240 - 112 = 128 for the second record.
  Put32(b, a + L::kNextEntryOffset, static_cast<uint32_t>(c - a));
  const size_t d = AppendRecord(b, u"\u6e38\u620f.bin", 0x20, 9);
  Put32(b, c + L::kNextEntryOffset, static_cast<uint32_t>(d - c));
  return b;
}

std::u16string NameOf(const std::vector<uint8_t>& b, const DirRecord& r) {
  std::u16string s;
  // name_offset counts from the start of the whole buffer, so b must be the buffer the reader was
  // given. The units are joined low byte first.
  for (size_t i = 0; i < r.name_units; ++i)
    s += static_cast<char16_t>(b[r.name_offset + 2 * i] | b[r.name_offset + 2 * i + 1] << 8);
  return s;
}

TEST(DirListing, ReadsChainedRecordsInOrder) {
  const std::vector<uint8_t> b = ThreeRecords();
  DirListingReader reader(b.data(), b.size());
  struct Want {
    std::u16string name;
    uint32_t attrs;
    uint64_t id;
  };
  // The second id has bits in both halves, so a reader that took just the low 32 bits would return
  // 7 and fail.
  const Want want[] = {{u".", 0x10, 5}, {u"Content.IE5", 0x10, 0x0000000100000007ull}, {u"\u6e38\u620f.bin", 0x20, 9}};
  for (const Want& w : want) {
    DirRecord r;
    ASSERT_TRUE(reader.Next(&r));
    EXPECT_TRUE(NameOf(b, r) == w.name) << "record " << &w - want;
    EXPECT_EQ(r.attributes, w.attrs);
    EXPECT_EQ(r.file_id, w.id);
    EXPECT_EQ(r.name_offset % 2, 0u);
  }
  DirRecord r;
  // Running off the end of a sound chain returns false too; kNone is what tells it from a broken
  // one.
  EXPECT_FALSE(reader.Next(&r));
  EXPECT_EQ(reader.Error(), DirListingError::kNone);
}

TEST(DirListing, MalformedRecordsEndTheBatch) {
  struct Row {
    const char* label;
    void (*spoil)(std::vector<uint8_t>&);  // spoils the second record (at offset 112)
    DirListingError error;
  };
  // The first record (".") is 112 bytes long, so the second starts at 112.
  const Row rows[] = {
      {"fixed part cut short", [](std::vector<uint8_t>& b) { b.resize(112 + L::kFileName - 1); },
       DirListingError::kTruncated},
      {"name runs past the end", [](std::vector<uint8_t>& b) { Put32(b, 112 + L::kFileNameLength, 4000); },
       DirListingError::kTruncated},
      {"empty name", [](std::vector<uint8_t>& b) { Put32(b, 112 + L::kFileNameLength, 0); },
       DirListingError::kBadNameLength},
      {"odd name length", [](std::vector<uint8_t>& b) { Put32(b, 112 + L::kFileNameLength, 21); },
       DirListingError::kBadNameLength},
      {"odd next offset", [](std::vector<uint8_t>& b) { Put32(b, 112, 129); }, DirListingError::kBadNextOffset},
      {"next inside the record", [](std::vector<uint8_t>& b) { Put32(b, 112, 104); }, DirListingError::kBadNextOffset},
      {"next past the end", [](std::vector<uint8_t>& b) { Put32(b, 112, 4096); }, DirListingError::kBadNextOffset},
  };
  // Each row spoils a fresh copy. The length 4000 is even and so fails on size alone, while 129
  // would land inside the buffer and fails for being odd. 104 is even but falls before the name's
  // end at 126.
  for (const Row& row : rows) {
    std::vector<uint8_t> b = ThreeRecords();
    row.spoil(b);
    DirListingReader reader(b.data(), b.size());
    DirRecord r;
    // Damage in the second record must not cost the caller the first one.
    ASSERT_TRUE(reader.Next(&r)) << row.label;
    EXPECT_TRUE(NameOf(b, r) == u".") << row.label;
    EXPECT_FALSE(reader.Next(&r)) << row.label;
    EXPECT_EQ(static_cast<int>(reader.Error()), static_cast<int>(row.error)) << row.label;
    EXPECT_FALSE(reader.Next(&r)) << row.label << ": the batch stays ended";
  }
}

TEST(DirListing, EmptyBatchHasNoRecords) {
  DirListingReader reader(nullptr, 0);
  DirRecord r;
  EXPECT_FALSE(reader.Next(&r));
  EXPECT_EQ(reader.Error(), DirListingError::kNone);
}

TEST(DirListing, ChildNames) {
  struct Row {
    const char* label;
    std::u16string name;
    bool child;
  };
  const Row rows[] = {
      {"dot", u".", false},
      {"dot dot", u"..", false},
      {"three dots", u"...", true},
      {"dot file", u".index", true},
      {"backslash", u"a\\b", false},
      {"slash", u"a/b", false},
      {"plain", u"page[1].htm", true},
      {"CJK", u"\u6e38\u620f", true},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> b;
    AppendRecord(b, row.name, 0x20, 1);
    DirListingReader reader(b.data(), b.size());
    DirRecord r;
    // The reader itself hands out "." and names with separators; refusing them is left to
    // IsChildName, which callers have to ask.
    ASSERT_TRUE(reader.Next(&r)) << row.label;
    EXPECT_EQ(IsChildName(b.data(), r), row.child) << row.label;
  }
}

}  // namespace
