/*
 * Checks that SkinArchive opens ZIP data, finds names, reads entries and reports a specific error
 * for each kind of damage. Fixture archives from real ZIP writers are compared with the plain
 * source files. For the rest, MakeZip builds a small correct archive in memory and notes where
 * each record landed, a test overwrites chosen fields through Put16 and Put32, and only then is
 * the archive opened. The error returned is as important as the failure itself, so damage is
 * usually applied to the local header and the central directory together, which keeps an earlier
 * consistency check from answering first. The last tests cover ReadLayoutBytes, which adds length
 * limits on top of a plain read.
 */
#include "toolkit/archive/skin_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace qv::archive;

namespace {

using Bytes = std::vector<std::uint8_t>;

// QV_SOURCE_DIR makes the path independent of the directory the test is started from.
std::string TestData(const std::string& rel) { return std::string(QV_SOURCE_DIR) + "/toolkit/archive/testdata/" + rel; }

// A file that cannot be opened is recorded as a test failure and yields an empty vector. EXPECT is
// needed here because the ASSERT macros only work in functions returning void.
Bytes LoadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The iterator pair keeps zero bytes, so binary content compares in full and not just up to the
// first zero.
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Returns a C string, so an EXPECT_EQ on two names must wrap one side in std::string; otherwise
// the pointers would be compared.
const char* Name(ArchiveError e) { return ArchiveErrorName(e); }

// Little-endian, low byte first. at() throws when an offset lies outside the archive, so a wrong
// offset fails the test instead of writing past the buffer.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  // For v = 0x12345678 the bytes written are 78 56 34 12.
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
  // by 24 would not fit in a signed int.
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

// Field offsets inside the three record kinds.
enum : std::size_t {
  // The kLoc values count from an offset in HandZip::local, the kDir values from one in
  // HandZip::central and the kEnd values from HandZip::endOffset. Mixing the groups would damage
  // an unrelated field.
  kLocFlags = 6,
  kLocMethod = 8,
  kLocCrc = 14,
  kLocCSize = 18,
  kLocUSize = 22,
  kDirFlags = 8,
  kDirMethod = 10,
  kDirCrc = 16,
  kDirCSize = 20,
  kDirUSize = 24,
  kDirDisk = 34,
  kDirLocal = 42,
  kEndDisk = 4,
  kEndDirDisk = 6,
  kEndHere = 8,
  kEndTotal = 10,
  kEndDirSize = 12,
  kEndDirOffset = 16,
  // Position of the 16-bit comment length; the comment text itself starts two bytes later, at 22.
  kEndComment = 20,
};

// Compresses the whole string in one call and returns a bare deflate stream, the form in which a
// ZIP entry holds its data.
Bytes RawDeflate(const std::string& data) {
  z_stream zs{};
  // Negative window bits leave out the zlib header and trailer. With them present, the entry data
  // would not be valid for method 8.
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst-case size, so the single Z_FINISH call below can reach
  // Z_STREAM_END without needing more output space.
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
  // The cast only satisfies zlib's non-const pointer type; deflate does not write to its input.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // Drops the unused tail of the worst-case buffer, since out.size() becomes the entry's
  // compressed size.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A hand-made archive whose records the tests then damage field by field.
struct HandEntry {
  // Copied byte for byte into both headers, so a test can use code-page bytes or a trailing slash
  // for a folder.
  std::string name;
  std::string data;
  // With 8 the data is deflated; with another value MakeZip copies it unchanged and just writes
  // the number.
  std::uint16_t method = 8;
  // Written to both headers. Bit 3 (value 8) announces a data descriptor, yet MakeZip still fills
  // in the local CRC and sizes and appends no descriptor.
  std::uint16_t flags = 0;
};

// The three vectors run parallel to the entries passed to MakeZip: index i means the same entry in
// each. The offsets hold as long as bytes are overwritten in place or appended at the end.
struct HandZip {
  Bytes bytes;
  std::vector<std::size_t> local;    // offset of each local header
  std::vector<std::size_t> dataAt;   // offset of each entry's data
  std::vector<std::size_t> central;  // offset of each central-directory record
  std::size_t dirOffset = 0;
  std::size_t endOffset = 0;

  // Damage has to be done before this call, and the HandZip should outlive the archive, which is
  // given a pointer into bytes.
  SkinArchive Open() const { return SkinArchive::Open(bytes.data(), bytes.size()); }
};

// Writes a local header, name and data per entry, then one central record per entry, then the end
// record, noting each offset as it goes. The fixed parts take 30, 46 and 22 bytes. One stored
// entry "a" with data "1" gives local 0, dataAt 31, dirOffset 32 and endOffset 32 + 46 + 1 = 79,
// for 101 bytes in total.
HandZip MakeZip(const std::vector<HandEntry>& entries) {
  HandZip z;
  Bytes& b = z.bytes;
  auto add16 = [&b](std::uint16_t v) {
    // Low byte first; add32 relies on this and sends its low half first as well.
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
  };
  auto add32 = [&](std::uint32_t v) {
    add16(v & 0xffff);
    add16(v >> 16);
  };
  auto addStr = [&b](const std::string& s) { b.insert(b.end(), s.begin(), s.end()); };
  struct Meta {
    std::uint32_t crc, csize, usize;
  };
  std::vector<Meta> meta;
  for (const HandEntry& e : entries) {
    // Only method 8 is compressed; a stored entry's body is its data, so both of its sizes are
    // equal.
    const Bytes body = e.method == 8 ? RawDeflate(e.data) : Bytes(e.data.begin(), e.data.end());
    // The CRC covers the uncompressed data, whatever the method.
    const Meta m{static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))),
                 static_cast<std::uint32_t>(body.size()), static_cast<std::uint32_t>(e.data.size())};
    // Kept for the second loop, since the central record must repeat the same CRC and sizes as the
    // local header.
    meta.push_back(m);
    // Taken before the signature is written, so it is the offset the central record must later
    // point to.
    z.local.push_back(b.size());
    add32(0x04034b50);
    add16(20);
    add16(e.flags);
    add16(e.method);
    add16(0);
    add16(0x5021);
    add32(m.crc);
    add32(m.csize);
    add32(m.usize);
    add16(static_cast<std::uint16_t>(e.name.size()));
    // No extra field, so the data begins directly after the name.
    add16(0);
    addStr(e.name);
    z.dataAt.push_back(b.size());
    b.insert(b.end(), body.begin(), body.end());
  }
  z.dirOffset = b.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const HandEntry& e = entries[i];
    z.central.push_back(b.size());
    add32(0x02014b50);
    add16(20);
    add16(20);
    add16(e.flags);
    add16(e.method);
    add16(0);
    add16(0x5021);
    add32(meta[i].crc);
    add32(meta[i].csize);
    add32(meta[i].usize);
    add16(static_cast<std::uint16_t>(e.name.size()));
    add16(0);
    add16(0);
    add16(0);
    add16(0);
    add32(0);
    // Counted from the start of the archive, which is also the start of bytes.
    add32(static_cast<std::uint32_t>(z.local[i]));
    addStr(e.name);
  }
  z.endOffset = b.size();
  add32(0x06054b50);
  add16(0);
  add16(0);
  // Entries on this disk and entries in total. They must agree, because a difference is reported
  // as MultiDisk.
  add16(static_cast<std::uint16_t>(entries.size()));
  add16(static_cast<std::uint16_t>(entries.size()));
  // The directory ends exactly where the end record begins, so its size is the distance between
  // the two offsets.
  add32(static_cast<std::uint32_t>(z.endOffset - z.dirOffset));
  add32(static_cast<std::uint32_t>(z.dirOffset));
  // Zero comment length: the end record closes the archive. A test that wants a comment sets this
  // field and appends the text.
  add16(0);
  return z;
}

// ---------------------------------------------------------------------------------------------
// Archives made by real writers, compared with the plain files they were made from.

struct WriterCase {
  const char* label;
  const char* file;
  bool descriptors;  // every entry has flag bit 3
};

// The order matters: the test expects entry i of each fixture to carry name i. Further entries may
// follow these.
const char* const kSourceNames[] = {"login.xml", "GameWnd.xml",  "TipWnd.xml",
                                    "title/",    "title/bk.jpg", "title/btn_close_nor.png"};

// Reads the leading entries of each fixture by index and compares name, flags and content with the
// source tree. The piped variants matter because their writer could not go back and fill in the
// local header.
TEST(ArchiveRealWriters, EveryEntryReadsAsItsSourceFile) {
  const WriterCase cases[] = {
      {"Python zipfile to a file", "python.zip", false},
      {"Python zipfile to a pipe", "python_stream.zip", true},
      {"Info-ZIP to a file", "infozip.zip", false},
      {"Info-ZIP to a pipe", "infozip_stream.zip", true},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes zip = LoadFile(TestData(c.file));
    const SkinArchive a = SkinArchive::Open(zip.data(), zip.size());
    ASSERT_TRUE(a.usable()) << Name(a.openError());
    // At least, not exactly: the Python fixture holds extra entries that the lookup test uses.
    ASSERT_GE(a.entries().size(), std::size(kSourceNames));
    bool stored = false, deflated = false;
    for (std::size_t i = 0; i < std::size(kSourceNames); ++i) {
      const std::string name = kSourceNames[i];
      SCOPED_TRACE(name);
      const ArchiveEntryInfo& e = a.entries()[i];
      EXPECT_EQ(std::string(e.name), name);
      if (name != "title/") {  // Info-ZIP writes its folder entry without a descriptor
        EXPECT_EQ((e.flags & 8) != 0, c.descriptors) << "flags " << e.flags;
      }
      if (c.descriptors && name != "title/") {  // the local header really leaves the CRC to the descriptor
        // With zero here, a correct read shows that the expected CRC was not taken from the local
        // header.
        EXPECT_EQ(Get32(zip, e.localHeaderOffset + kLocCrc), 0u);
      }
      // The conditional picks which of the two flags is set. The folder is left out, as it has no
      // data to prove a method with.
      if (name != "title/") (e.method == 0 ? stored : deflated) = true;
      const ArchiveReadResult r = a.ReadEntry(i);
      ASSERT_TRUE(r.ok()) << Name(r.error);
      // A folder entry has no source file and must read successfully as zero bytes.
      const Bytes expected = name == "title/" ? Bytes() : LoadFile(TestData("src/" + name));
      EXPECT_EQ(AsText(r.bytes), AsText(expected));
    }
    // Guards the fixture itself: if it were rebuilt with one method only, half of the reading code
    // would silently go untested.
    EXPECT_TRUE(stored && deflated) << "the fixture should hold both methods";
  }
}

// ---------------------------------------------------------------------------------------------
// Looking names up.

struct LookupCase {
  const char* label;
  std::u16string name;
  const char* entry;    // the entry's stored name, or nullptr for no match
  const char* content;  // expected bytes when the entry is short text, else nullptr
};

// Runs each name through both Find and Read, which must agree. A requested name has its
// backslashes turned into slashes and its ASCII case ignored, while stored names keep their
// backslashes, so an entry stored with one is found under neither spelling.
TEST(ArchiveLookup, NamesInThePythonFixture) {
  const Bytes zip = LoadFile(TestData("python.zip"));
  const SkinArchive a = SkinArchive::Open(zip.data(), zip.size());
  ASSERT_TRUE(a.usable()) << Name(a.openError());
  const LookupCase cases[] = {
      {"layout backslash", u"title\\bk.jpg", "title/bk.jpg", nullptr},
      {"slash", u"title/bk.jpg", "title/bk.jpg", nullptr},
      {"backslash in capitals", u"TITLE\\BK.JPG", "title/bk.jpg", nullptr},
      {"slash in capitals", u"TITLE/BK.JPG", "title/bk.jpg", nullptr},
      {"layout name in small letters", u"gamewnd.xml", "GameWnd.xml", nullptr},
      {"exact layout name", u"GameWnd.xml", "GameWnd.xml", nullptr},
      {"upper-case entry found in small letters", u"logo.png", "LOGO.PNG", "upper-case entry name"},
      {"first of two names equal but for case", u"DUP.txt", "dup.txt", "first"},
      {"folder entry itself", u"title/", "title/", ""},
      {"entry stored with a backslash: lookup turns it to slash", u"odd\\name.txt", nullptr, nullptr},
      {"entry stored with a backslash: slash differs", u"odd/name.txt", nullptr, nullptr},
      {"no folder prefix is added", u"skin\\login.xml", nullptr, nullptr},
      {"leading slash", u"/login.xml", nullptr, nullptr},
      {"shorter", u"login.xm", nullptr, nullptr},
      {"longer", u"login.xml ", nullptr, nullptr},
      {"empty name", u"", nullptr, nullptr},
      {"non-ASCII name through the UTF-16 convenience", u"l\u00f6gin.xml", nullptr, nullptr},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Index of the first match in directory order, or -1. Thus "DUP.txt" gives the entry
    // "dup.txt", not a later one that differs only in case.
    const long i = a.Find(c.name);
    if (c.entry == nullptr) {
      EXPECT_EQ(i, -1) << "found " << (i >= 0 ? std::string(a.entries()[i].name) : "");
      // Read must turn the -1 into NotFound and not use it as an index.
      EXPECT_EQ(a.Read(c.name).error, ArchiveError::NotFound);
      continue;
    }
    ASSERT_GE(i, 0) << "expected " << c.entry;
    EXPECT_EQ(std::string(a.entries()[i].name), c.entry);
    const ArchiveReadResult r = a.Read(c.name);
    ASSERT_TRUE(r.ok()) << Name(r.error);
    // An empty string is still checked: the folder row expects exactly zero bytes, while nullptr
    // skips the comparison.
    if (c.content != nullptr) {
      EXPECT_EQ(AsText(r.bytes), c.content);
    }
  }
}

// Guards against folding case by setting bit 0x20 in any byte. That would make "@" (0x40) equal to
// a grave accent (0x60) as well as "A" (0x41) equal to "a" (0x61).
TEST(ArchiveLookup, OnlyAsciiLettersIgnoreCase) {
  // "[" and "{" differ by the same bit as "A" and "a", and so do the code-page letters 0xC9/0xE9.
  const HandZip z = MakeZip({{"a[b", "1"}, {"\xc9t\xe9", "2"}, {"x@y", "3"}, {"x`y", "4"}});
  const SkinArchive a = z.Open();
  struct Row {
    const char* label;
    std::string ansi;
    long expected;
  };
  const Row rows[] = {
      {"bracket against brace", "A{B", -1},
      {"bracket exact, letters folded", "A[B", 0},
      {"code-page letters compared exactly", "\xe9t\xc9", -1},
      {"code-page letters exact", "\xc9T\xe9", 1},
      {"at sign is not a grave accent", "X`Y", 3},
      {"grave accent is not an at sign", "x@Y", 2},
  };
  // The second argument is the name's length in UTF-16 units. Here each byte stands for one unit,
  // so the byte count serves.
  for (const Row& r : rows) EXPECT_EQ(a.Find(r.ansi, r.ansi.size()), r.expected) << r.label;
}

// Both names exist in the archive, so a failed lookup can only come from the length rule: 255
// units are accepted, 256 are not.
TEST(ArchiveLookup, NamesOf256UnitsOrMoreMatchNothing) {
  const std::string n255(255, 'a'), n256(256, 'b');
  const HandZip z = MakeZip({{n255, "short enough", 0}, {n256, "too long", 0}});
  const SkinArchive a = z.Open();
  ASSERT_TRUE(a.usable());
  EXPECT_EQ(a.Find(std::u16string(255, u'a')), 0);
  EXPECT_EQ(a.Find(std::u16string(256, u'b')), -1);
  EXPECT_EQ(a.Read(std::u16string(256, u'b')).error, ArchiveError::NotFound);
  // The limit counts the UTF-16 name, not the ANSI bytes: a double-byte code page may turn
  // 128 units into 256 bytes, which are still looked up.
  EXPECT_EQ(a.Find(n256, 128), 1);
  // The bytes match entry 0 exactly; the stated 256 units alone make the lookup fail.
  EXPECT_EQ(a.Find(n255, 256), -1);
  EXPECT_EQ(a.Find(n255, 255), 0);
}

// A lookup settles on the first matching record before anything is read, so a later readable
// duplicate does not stand in for a damaged first one.
TEST(ArchiveLookup, FirstOfExactDuplicatesIsTakenEvenWhenUnreadable) {
  HandZip z = MakeZip({{"GameWnd.xml", "first"}, {"GameWnd.xml", "second"}});
  {
    const SkinArchive a = z.Open();
    const ArchiveReadResult r = a.Read(u"gamewnd.xml");
    ASSERT_TRUE(r.ok()) << Name(r.error);
    EXPECT_EQ(AsText(r.bytes), "first");
  }
  // The same wrong CRC goes into both headers. Changing one alone would give LocalHeaderMismatch
  // before the data is checked.
  Put32(z.bytes, z.central[0] + kDirCrc, 1);
  Put32(z.bytes, z.local[0] + kLocCrc, 1);
  const SkinArchive a = z.Open();
  // Find looks at names only, so the damage does not change its answer.
  EXPECT_EQ(a.Find(u"GameWnd.xml"), 0);
  EXPECT_EQ(a.Read(u"GameWnd.xml").error, ArchiveError::CrcMismatch);
}

// ---------------------------------------------------------------------------------------------
// Damaged entries: the archive opens, the damaged entry cannot be read, the others can.

struct DamageCase {
  const char* label;
  std::uint16_t flags;  // flags of both entries before damage
  // A plain function pointer, so the lambdas cannot capture and must take all offsets from the
  // HandZip they receive.
  void (*damage)(HandZip&);
  ArchiveError first;   // expected read result of entry 0 (deflated)
  ArchiveError second;  // of entry 1 (stored)
};

// Changes a field in both headers of entry i so that they still agree. The read then passes the
// header comparison and reaches the check the test is aimed at.
void SetBoth32(HandZip& z, std::size_t i, std::size_t loc, std::size_t dir, std::uint32_t v) {
  Put32(z.bytes, z.local[i] + loc, v);
  Put32(z.bytes, z.central[i] + dir, v);
}

// Each row damages one fresh archive with a deflated entry 0 and a stored entry 1, then reads
// both. An error must stay with the entries it concerns, and a failed read must return no bytes.
TEST(ArchiveDamage, EntryCannotBeReadOthersCan) {
  using E = ArchiveError;
  // Rows that change only one header expect LocalHeaderMismatch or an error about locating the
  // entry; rows that change both expect the later checks on method, size, data or CRC. The bound
  // rows differ on purpose: one byte over kMaxArchiveEntryBytes is refused as TooLarge, while
  // exactly the bound is allowed and fails as SizeMismatch, because the stream yields only 2000
  // bytes.
  const DamageCase cases[] = {
      {"intact", 0, [](HandZip&) {}, E::None, E::None},
      {"intact with descriptors", 8, [](HandZip&) {}, E::None, E::None},
      {"local method differs", 0, [](HandZip& z) { Put16(z.bytes, z.local[0] + kLocMethod, 0); },
       E::LocalHeaderMismatch, E::None},
      {"local method differs with descriptors", 8, [](HandZip& z) { Put16(z.bytes, z.local[1] + kLocMethod, 8); },
       E::None, E::LocalHeaderMismatch},
      {"local CRC differs", 0, [](HandZip& z) { Put32(z.bytes, z.local[0] + kLocCrc, 0); }, E::LocalHeaderMismatch,
       E::None},
      {"local compressed size differs", 0, [](HandZip& z) { Put32(z.bytes, z.local[1] + kLocCSize, 5); }, E::None,
       E::LocalHeaderMismatch},
      {"local uncompressed size differs", 0, [](HandZip& z) { Put32(z.bytes, z.local[0] + kLocUSize, 7); },
       E::LocalHeaderMismatch, E::None},
      {"with descriptors the local CRC and sizes may be zero", 8,
       [](HandZip& z) {
         // Applied to both entries, since the descriptor flag is set on both.
         for (std::size_t i : {0, 1})
           for (std::size_t f : {kLocCrc, kLocCSize, kLocUSize}) Put32(z.bytes, z.local[i] + f, 0);
       },
       E::None, E::None},
      {"local header signature gone", 0, [](HandZip& z) { z.bytes[z.local[1]] = 'X'; }, E::None, E::Corrupt},
      {"local header offset into the other entry's data", 0,
       [](HandZip& z) { Put32(z.bytes, z.central[1] + kDirLocal, static_cast<std::uint32_t>(z.dataAt[0])); }, E::None,
       E::Corrupt},
      {"local header offset past the directory", 0,
       [](HandZip& z) { Put32(z.bytes, z.central[0] + kDirLocal, 0xFFFFFFF0u); }, E::Corrupt, E::None},
      {"wrong CRC in both headers", 0, [](HandZip& z) { SetBoth32(z, 0, kLocCrc, kDirCrc, 0x12345678); },
       E::CrcMismatch, E::None},
      {"stored data damaged", 0, [](HandZip& z) { z.bytes[z.dataAt[1] + 3] ^= 0x20; }, E::None, E::CrcMismatch},
      {"deflate stream with a reserved block type", 0, [](HandZip& z) { z.bytes[z.dataAt[0]] = 0x07; }, E::Corrupt,
       E::None},
      {"declared size larger than the stream", 0, [](HandZip& z) { SetBoth32(z, 0, kLocUSize, kDirUSize, 2001); },
       E::SizeMismatch, E::None},
      {"declared size smaller than the stream", 0, [](HandZip& z) { SetBoth32(z, 0, kLocUSize, kDirUSize, 1999); },
       E::SizeMismatch, E::None},
      {"declared size zero for a non-empty stream", 0, [](HandZip& z) { SetBoth32(z, 0, kLocUSize, kDirUSize, 0); },
       E::SizeMismatch, E::None},
      {"compressed size cut short", 0,
       [](HandZip& z) {
         const std::uint32_t c = Get32(z.bytes, z.central[0] + kDirCSize);
         // Without its last three bytes the deflate stream has no proper end, so this is Corrupt
         // and not SizeMismatch.
         SetBoth32(z, 0, kLocCSize, kDirCSize, c - 3);
       },
       E::Corrupt, E::None},
      {"stored sizes differ", 0, [](HandZip& z) { SetBoth32(z, 1, kLocUSize, kDirUSize, 8); }, E::None,
       E::SizeMismatch},
      {"encrypted flag", 0,
       [](HandZip& z) {
         // Bit 0 of the flags marks an encrypted entry.
         Put16(z.bytes, z.local[1] + kLocFlags, 1);
         Put16(z.bytes, z.central[1] + kDirFlags, 1);
       },
       E::None, E::Encrypted},
      {"method 12", 0,
       [](HandZip& z) {
         // Set in both headers, so the answer is UnsupportedMethod and not LocalHeaderMismatch.
         Put16(z.bytes, z.local[0] + kLocMethod, 12);
         Put16(z.bytes, z.central[0] + kDirMethod, 12);
       },
       E::UnsupportedMethod, E::None},
      {"method 1", 0,
       [](HandZip& z) {
         Put16(z.bytes, z.local[1] + kLocMethod, 1);
         Put16(z.bytes, z.central[1] + kDirMethod, 1);
       },
       E::None, E::UnsupportedMethod},
      {"declared size above the bound", 0,
       [](HandZip& z) { SetBoth32(z, 0, kLocUSize, kDirUSize, kMaxArchiveEntryBytes + 1); }, E::TooLarge, E::None},
      {"declared size 4 GiB - 1", 0, [](HandZip& z) { SetBoth32(z, 0, kLocUSize, kDirUSize, 0xFFFFFFFFu); },
       E::TooLarge, E::None},
      {"declared size at the bound but false", 0,
       [](HandZip& z) { SetBoth32(z, 0, kLocUSize, kDirUSize, kMaxArchiveEntryBytes); }, E::SizeMismatch, E::None},
      {"entry on another disk", 0, [](HandZip& z) { Put16(z.bytes, z.central[0] + kDirDisk, 1); }, E::MultiDisk,
       E::None},
      {"first entry's data runs into the second", 0,
       [](HandZip& z) {
         const std::uint32_t c = Get32(z.bytes, z.central[0] + kDirCSize);
         // Four bytes more reach into the local header of entry 1. Both entries are refused,
         // because neither can be told to be the right owner of the shared bytes.
         SetBoth32(z, 0, kLocCSize, kDirCSize, c + 4);
       },
       E::Overlap, E::Overlap},
      {"last entry's data runs into the central directory", 0,
       [](HandZip& z) {
         // The stored text has 9 bytes, so 12 runs three bytes into the central directory. Both
         // sizes are raised together to keep a stored entry's sizes equal.
         SetBoth32(z, 1, kLocCSize, kDirCSize, 12);
         SetBoth32(z, 1, kLocUSize, kDirUSize, 12);
       },
       E::None, E::Overlap},
      {"last entry's data runs past the end of the data", 0,
       [](HandZip& z) {
         // Far beyond the whole buffer, so the result is Corrupt; Overlap is for data that
         // collides with another part of the archive.
         SetBoth32(z, 1, kLocCSize, kDirCSize, 100000);
         SetBoth32(z, 1, kLocUSize, kDirUSize, 100000);
       },
       E::None, E::Corrupt},
      {"both records name one local header", 0,
       [](HandZip& z) {
         // Record 1 names record 0's local header, with record 0's method, CRC and sizes.
         for (std::size_t f : {kDirFlags, kDirMethod})
           Put16(z.bytes, z.central[1] + f, static_cast<std::uint16_t>(Get32(z.bytes, z.central[0] + f)));
         // Record 1 keeps its own name but now agrees fully with the shared local header, leaving
         // the overlap as the only thing wrong.
         for (std::size_t f : {kDirCrc, kDirCSize, kDirUSize, kDirLocal})
           Put32(z.bytes, z.central[1] + f, Get32(z.bytes, z.central[0] + f));
       },
       E::Overlap, E::Overlap},
  };
  // The length 2000 is what the rows with declared sizes 2001 and 1999 miss by one on either side.
  const std::string text(2000, 'x');
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Built anew for each row, so damage does not add up from one row to the next.
    HandZip z = MakeZip({{"login.xml", text, 8, c.flags}, {"TipWnd.xml", "<Window/>", 0, c.flags}});
    c.damage(z);
    const SkinArchive a = z.Open();
    // Damage to a single entry must not make the whole archive unusable.
    ASSERT_TRUE(a.usable()) << Name(a.openError());
    const ArchiveError expected[] = {c.first, c.second};
    for (std::size_t i = 0; i < 2; ++i) {
      const ArchiveReadResult r = a.ReadEntry(i);
      // Comparing names rather than enum values makes a failure message readable.
      EXPECT_EQ(Name(r.error), std::string(Name(expected[i]))) << "entry " << i;
      if (!r.ok()) {
        EXPECT_TRUE(r.bytes.empty()) << "a failed read hands out " << r.bytes.size() << " bytes";
      }
    }
    if (c.first == E::None) {
      EXPECT_EQ(AsText(a.ReadEntry(0).bytes), text);
    }
    if (c.second == E::None) {
      EXPECT_EQ(AsText(a.ReadEntry(1).bytes), "<Window/>");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Broken archives open as unusable archives.

struct BrokenCase {
  const char* label;
  void (*damage)(HandZip&);
  // Expected from openError(); lookups and reads afterwards report Unusable instead.
  ArchiveError expected;
};

// When the end record or the directory cannot be relied on, no entries are offered at all, not
// even those whose records are intact. Open still returns an object, and every way of reading from
// it must answer Unusable.
TEST(ArchiveUnusable, BrokenArchiveOpensButEveryLookupAndReadFails) {
  using E = ArchiveError;
  const BrokenCase cases[] = {
      {"not a ZIP at all", [](HandZip& z) { z.bytes.assign(300, 'x'); }, E::NoEndRecord},
      {"shorter than an end record",
       [](HandZip& z) {
         // Only the four signature bytes, fewer than the 22 of a complete end record.
         z.bytes.assign({'P', 'K', 5, 6});
       },
       E::NoEndRecord},
      {"end record without its comment", [](HandZip& z) { Put16(z.bytes, z.endOffset + kEndComment, 1); },
       E::NoEndRecord},
      {"directory offset past the data", [](HandZip& z) { Put32(z.bytes, z.endOffset + kEndDirOffset, 0x7FFFFFFF); },
       E::DirectoryOutOfRange},
      {"directory offset + size wraps", [](HandZip& z) { Put32(z.bytes, z.endOffset + kEndDirOffset, 0xFFFFFFFFu); },
       E::DirectoryOutOfRange},
      {"directory size past the end record",
       [](HandZip& z) { Put32(z.bytes, z.endOffset + kEndDirSize, static_cast<std::uint32_t>(z.endOffset)); },
       E::DirectoryOutOfRange},
      {"directory size cuts the last record",
       [](HandZip& z) {
         // One byte short, so the last record no longer fits inside the declared directory.
         Put32(z.bytes, z.endOffset + kEndDirSize, static_cast<std::uint32_t>(z.endOffset - z.dirOffset - 1));
       },
       E::BadDirectory},
      {"more entries declared than recorded",
       [](HandZip& z) {
         // Both counts are raised to 3 for two records. Changing only one would be taken for a
         // split archive and give MultiDisk.
         Put16(z.bytes, z.endOffset + kEndHere, 3);
         Put16(z.bytes, z.endOffset + kEndTotal, 3);
       },
       E::BadDirectory},
      {"directory record signature gone", [](HandZip& z) { z.bytes[z.central[1]] = 'X'; }, E::BadDirectory},
      {"directory offset one byte early",
       [](HandZip& z) { Put32(z.bytes, z.endOffset + kEndDirOffset, static_cast<std::uint32_t>(z.dirOffset - 1)); },
       E::BadDirectory},
      {"end record on disk 1", [](HandZip& z) { Put16(z.bytes, z.endOffset + kEndDisk, 1); }, E::MultiDisk},
      {"directory on disk 1", [](HandZip& z) { Put16(z.bytes, z.endOffset + kEndDirDisk, 1); }, E::MultiDisk},
      {"entries split over disks", [](HandZip& z) { Put16(z.bytes, z.endOffset + kEndHere, 1); }, E::MultiDisk},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.label);
    HandZip z = MakeZip({{"login.xml", "<Window/>"}, {"title/bk.jpg", "jpeg", 0}});
    c.damage(z);
    const SkinArchive a = z.Open();
    EXPECT_FALSE(a.usable());
    EXPECT_EQ(Name(a.openError()), std::string(Name(c.expected)));
    EXPECT_TRUE(a.entries().empty());
    // Find has only -1 to return here, so Read and openError() are what tell a broken archive from
    // a missing name.
    EXPECT_EQ(a.Find(u"login.xml"), -1);
    EXPECT_EQ(a.Read(u"login.xml").error, E::Unusable);
    // Index 0 does not exist in the empty list, yet the answer is still Unusable.
    EXPECT_EQ(a.ReadEntry(0).error, E::Unusable);
    EXPECT_EQ(ReadLayoutBytes(a, u"login.xml").error, E::Unusable);
  }
  // No data at all has its own error, separate from data without an end record.
  const SkinArchive none = SkinArchive::Open(nullptr, 0);
  EXPECT_FALSE(none.usable());
  EXPECT_EQ(none.openError(), E::NoData);
  EXPECT_FALSE(SkinArchive().usable());
}

// Cuts a real archive at each possible length, first from the end and then from the front, to show
// that no length leads to a bad read or a half-filled result.
TEST(ArchiveUnusable, EveryTruncationOfARealArchive) {
  const Bytes zip = LoadFile(TestData("infozip_stream.zip"));
  for (std::size_t n = 0; n < zip.size(); ++n) {
    // Copied so that AddressSanitizer sees any read past the shortened data.
    const Bytes cut(zip.begin(), zip.begin() + n);
    const SkinArchive a = SkinArchive::Open(cut.data(), cut.size());
    // Even the longest prefix lacks the final byte of the end record, so none may open.
    EXPECT_FALSE(a.usable()) << "first " << n << " bytes";
  }
  // The front cut off instead: offsets no longer fit; whatever is read must still be whole.
  for (std::size_t n = 1; n < zip.size(); ++n) {
    const Bytes cut(zip.begin() + n, zip.end());
    const SkinArchive a = SkinArchive::Open(cut.data(), cut.size());
    // An archive that did not open has no entries, so the loop does nothing for it.
    for (std::size_t i = 0; i < a.entries().size(); ++i) {
      const ArchiveReadResult r = a.ReadEntry(i);
      if (r.ok()) {
        EXPECT_EQ(r.bytes.size(), a.entries()[i].uncompressedSize) << "without the first " << n;
      }
    }
  }
}

TEST(ArchiveOpen, EmptyArchiveAndArchiveComment) {
  // With no entries the archive is just the 22-byte end record; that is valid, and a lookup gives
  // NotFound rather than Unusable.
  HandZip empty = MakeZip({});
  const SkinArchive a = empty.Open();
  EXPECT_TRUE(a.usable()) << Name(a.openError());
  EXPECT_TRUE(a.entries().empty());
  EXPECT_EQ(a.Read(u"login.xml").error, ArchiveError::NotFound);

  // The end record is sought backwards, past a comment that itself holds an end signature.
  HandZip z = MakeZip({{"web.xml", "<Window/>"}});
  const std::string comment = "PK\x05\x06 not a record";
  // Declares the 17 bytes appended below, which puts the start of the end record 22 + 17 = 39
  // bytes before the end of the data.
  Put16(z.bytes, z.endOffset + kEndComment, static_cast<std::uint16_t>(comment.size()));
  z.bytes.insert(z.bytes.end(), comment.begin(), comment.end());
  const SkinArchive b = z.Open();
  ASSERT_TRUE(b.usable()) << Name(b.openError());
  EXPECT_EQ(AsText(b.Read(u"web.xml").bytes), "<Window/>");
}

// ---------------------------------------------------------------------------------------------
// Layout files.

TEST(ArchiveLayout, LengthLimitsAndFailures) {
  // The limit itself is accepted and one byte more is not; the two strings stand on either side of
  // that edge.
  const std::string atLimit(kMaxLayoutBytes, 'a');
  const std::string overLimit(kMaxLayoutBytes + 1, 'b');
  HandZip z = MakeZip({{"GameWnd.xml", atLimit},
                       {"login.xml", overLimit},
                       {"TipWnd.xml", "", 0},
                       {"web.xml", "<Window/>", 0},
                       {"title/", "", 0}});
  Put32(z.bytes, z.central[3] + kDirCrc, 0);  // web.xml: unreadable
  // The local CRC is zeroed too, so web.xml fails as CrcMismatch and not because its headers
  // differ. Index 3 follows the order of the list above.
  Put32(z.bytes, z.local[3] + kLocCrc, 0);
  const SkinArchive a = z.Open();
  ASSERT_TRUE(a.usable());

  const LayoutReadResult ok = ReadLayoutBytes(a, u"gamewnd.xml");
  ASSERT_TRUE(ok.ok()) << Name(ok.error);
  EXPECT_EQ(ok.bytes.size(), kMaxLayoutBytes);
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing megabytes of text.
  EXPECT_TRUE(ok.bytes == atLimit);

  struct Row {
    const char* label;
    std::u16string name;
    ArchiveError expected;
  };
  // Read errors such as CrcMismatch pass through unchanged; EmptyLayout and LayoutTooLong are for
  // entries that exist but have an unacceptable length.
  const Row rows[] = {
      {"one byte over the limit", u"login.xml", ArchiveError::LayoutTooLong},
      {"empty", u"TipWnd.xml", ArchiveError::EmptyLayout},
      {"folder entry", u"title/", ArchiveError::EmptyLayout},
      {"unreadable", u"web.xml", ArchiveError::CrcMismatch},
      {"missing", u"missing.xml", ArchiveError::NotFound},
      {"name too long", std::u16string(300, u'x'), ArchiveError::NotFound},
  };
  for (const Row& r : rows) {
    const LayoutReadResult res = ReadLayoutBytes(a, r.name);
    EXPECT_EQ(Name(res.error), std::string(Name(r.expected))) << r.label;
    EXPECT_TRUE(res.bytes.empty()) << r.label;
  }
  // The ANSI form gives the same answers.
  EXPECT_TRUE(ReadLayoutBytes(a, "GAMEWND.XML", 11).ok());
  // The name exists, but a stated length of 256 units is over the name limit.
  EXPECT_EQ(ReadLayoutBytes(a, "GameWnd.xml", 256).error, ArchiveError::NotFound);

  // The accepted range is 1 to 4194304 bytes, both ends included.
  EXPECT_FALSE(IsAcceptedLayoutLength(0));
  EXPECT_TRUE(IsAcceptedLayoutLength(1));
  EXPECT_TRUE(IsAcceptedLayoutLength(4194304));
  EXPECT_FALSE(IsAcceptedLayoutLength(4194305));
}

TEST(ArchiveLayout, RealLayoutPassesThroughUnchanged) {
  const Bytes zip = LoadFile(TestData("infozip.zip"));
  const SkinArchive a = SkinArchive::Open(zip.data(), zip.size());
  const LayoutReadResult r = ReadLayoutBytes(a, u"LOGIN.XML");
  ASSERT_TRUE(r.ok()) << Name(r.error);
  EXPECT_EQ(r.bytes, AsText(LoadFile(TestData("src/login.xml"))));
  // The CRLF line ends must survive, as layout bytes are handed on without any newline conversion.
  EXPECT_NE(r.bytes.find("\r\n"), std::string::npos);
}

}  // namespace
