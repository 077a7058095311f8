// The built skin archive read through the toolkit's own archive reader, picture decoder and XML
// reader: every entry the windows need is there with the right method, every picture and its
// 1.5x and 2x variants decode to their sizes with the right transparency, every layout file parses
// and names only pictures that the archive holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "toolkit/archive/skin_archive.h"
#include "toolkit/layout/picture_variant.h"
#include "toolkit/layout/scale.h"
#include "toolkit/markup/xml.h"
#include "toolkit/picture/picture.h"

namespace {

// A path that cannot be opened gives an empty vector rather than an error, so a missing archive
// shows up later, as an open error with "0 bytes" in the first test.
std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Widens char by char, which is right for ASCII only. The names passed here, from the tables and
// from the layouts' attributes, have to stay ASCII for the lookup to match.
std::u16string Ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SkinPackage : public ::testing::Test {
 protected:
  // Runs once for the suite, so the archive is read and opened a single time and the tests share
  // it. Nothing is asserted here: an archive that did not open is reported by the first test
  // through usable().
  static void SetUpTestSuite() {
    s_bytes = new std::vector<std::uint8_t>(ReadFile(QV_SKIN_ZIP));
    s_archive = new qv::archive::SkinArchive(qv::archive::SkinArchive::Open(s_bytes->data(), s_bytes->size()));
  }
  static void TearDownTestSuite() {
    // The archive is deleted before the bytes it was opened over, so the buffer outlives it even
    // if it still points into it.
    delete s_archive;
    delete s_bytes;
    s_archive = nullptr;
    s_bytes = nullptr;
  }
  static std::vector<std::uint8_t>* s_bytes;
  static qv::archive::SkinArchive* s_archive;
};
std::vector<std::uint8_t>* SkinPackage::s_bytes = nullptr;
qv::archive::SkinArchive* SkinPackage::s_archive = nullptr;

// name is a borrowed pointer, either to a literal or into the static deque of PictureTable. Rows
// with composed names are therefore good only until the next call of PictureTable.
struct PictureRow {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  bool transparent;
  qv::picture::PictureFormat format;
};

// Builds the expected list by rule: 7 fixed rows, 8 link button pictures, 2 for the notice's
// button and 30 for the title bar make 47 base pictures, and the loop at the end adds the scaled
// variants of each one. A picture added to the skin needs a row here, or the archive test reports
// it as an unexpected entry.
std::vector<PictureRow> PictureTable() {
  using qv::picture::PictureFormat;
  std::vector<PictureRow> rows = {
      {"bk.png", 996, 681, true, PictureFormat::Png},       {"min_normal.png", 32, 32, true, PictureFormat::Png},
      {"min_over.png", 32, 32, true, PictureFormat::Png},   {"close_normal.png", 35, 35, true, PictureFormat::Png},
      {"close_over.png", 35, 35, true, PictureFormat::Png}, {"title/bk.jpg", 13, 34, false, PictureFormat::Jpeg},
      {"title/logo.png", 28, 28, true, PictureFormat::Png},
  };
  static std::deque<std::string> names;  // keeps the composed names alive (a deque never moves them)
  // The deque is static, so without this each call would add to the names of the one before. It
  // also ends the life of the names in any table returned earlier, so two tables must not be in
  // use at once.
  names.clear();
  for (const char* k : {"gw", "zh", "kf", "wj"}) {
    names.push_back(std::string("btn_") + k + "_nor.png");
    rows.push_back({names.back().c_str(), 130, 43, false, PictureFormat::Png});
    names.push_back(std::string("btn_") + k + "_hot.png");
    rows.push_back({names.back().c_str(), 130, 43, true, PictureFormat::Png});
  }
  // the notice's push button: the wide buttons' plate without words
  rows.push_back({"btn_retry_nor.png", 130, 43, false, PictureFormat::Png});
  rows.push_back({"btn_retry_hot.png", 130, 43, true, PictureFormat::Png});
  // round icons 28 x 28, square buttons 29 x 28; all three states of each are transparent
  for (const char* k : {"cz", "gw", "lt", "kf", "set"})
    for (const char* st : {"nor", "hot", "down"}) {
      names.push_back(std::string("title/btn_") + k + "_" + st + ".png");
      rows.push_back({names.back().c_str(), 28, 28, true, PictureFormat::Png});
    }
  for (const char* k : {"hide", "min", "max", "restore", "close"})
    for (const char* st : {"nor", "hot", "down"}) {
      names.push_back(std::string("title/btn_") + k + "_" + st + ".png");
      rows.push_back({names.back().c_str(), 29, 28, true, PictureFormat::Png});
    }
  // Every picture has its 1.5x and 2x variants: the 1x size times the scale, a half rounded up.
  const size_t pictures = rows.size();
  // The bound is the count taken before the loop. The loop appends to rows, and testing
  // rows.size() instead would make variants of variants without end.
  for (size_t i = 0; i < pictures; ++i)
    for (const qv::layout::PictureVariantKind& kind : qv::layout::kPictureVariants) {
      // The base scale is in the kinds' table too, and its pictures are already in rows under
      // their plain names.
      if (kind.dpi == qv::layout::kBaseDpi) continue;
      // Copied out by index on each pass, since the push_back below may move the whole vector.
      const PictureRow row = rows[i];
      std::string suffix(kind.suffix.begin(), kind.suffix.end());
      std::string name(row.name);
      // The suffix goes before the last dot, between stem and extension: for "title/bk.jpg" that
      // is position 8. insert changes name and returns it, and the deque stores its own copy.
      names.push_back(name.insert(name.rfind('.'), suffix));
      const qv::layout::UiScale scale{kind.dpi};
      // At 1.5x a 35 x 35 button becomes 53 x 53 (52.5 rounded up), and the 996 x 681 background
      // becomes 1494 x 1022. Transparency and format carry over from the base picture.
      rows.push_back({names.back().c_str(), std::uint32_t(qv::layout::ScaleLength(row.width, scale)),
                      std::uint32_t(qv::layout::ScaleLength(row.height, scale)), row.transparent, row.format});
    }
  return rows;
}

// These names serve both as the expected layout entries of the archive and as the list of files
// whose bytes are checked for encoding and line ends.
const char* const kLayouts[] = {"login.xml", "web.xml", "GameWnd.xml", "TipWnd.xml", "NoticeWnd.xml"};

TEST_F(SkinPackage, ArchiveOpensWithLayoutsDeflatedAndPicturesStored) {
  ASSERT_TRUE(s_archive->usable()) << "open error " << qv::archive::ArchiveErrorName(s_archive->openError()) << " for "
                                   << QV_SKIN_ZIP << " (" << s_bytes->size() << " bytes)";
  std::set<std::string> layouts(std::begin(kLayouts), std::end(kLayouts));
  std::set<std::string> pictures;
  for (const PictureRow& row : PictureTable()) pictures.insert(row.name);

  // The comparison runs both ways: the loop rejects an entry that no table knows, and the two
  // checks after it use seen to find a table name that the archive lacks.
  std::set<std::string> seen;
  for (const qv::archive::ArchiveEntryInfo& e : s_archive->entries()) {
    std::string name(e.name);
    EXPECT_EQ(e.problem, qv::archive::ArchiveError::None) << name << ": " << qv::archive::ArchiveErrorName(e.problem);
    // Entry names use forward slashes, though the layouts write "title\..."; the last test checks
    // that such names are still found.
    EXPECT_EQ(name.find('\\'), std::string::npos) << name;
    seen.insert(name);
    if (layouts.count(name)) {
      // In the ZIP format method 8 is deflate and method 0 is stored, that is, kept without
      // compression.
      EXPECT_EQ(e.method, 8) << name << " should be deflated";
    } else if (pictures.count(name)) {
      EXPECT_EQ(e.method, 0) << name << " should be stored";
    } else {
      // The directory entry "title/" is the one name allowed outside both tables. It may also be
      // absent, as nothing below asks for it.
      EXPECT_EQ(name, "title/") << "unexpected entry";
    }
  }
  for (const std::string& n : layouts) EXPECT_TRUE(seen.count(n)) << "missing " << n;
  for (const std::string& n : pictures) EXPECT_TRUE(seen.count(n)) << "missing " << n;
}

TEST_F(SkinPackage, EveryPictureDecodesToItsSizeAndTransparency) {
  for (const PictureRow& row : PictureTable()) {
    SCOPED_TRACE(row.name);
    qv::archive::ArchiveReadResult r = s_archive->Read(Ascii16(row.name));
    ASSERT_TRUE(r.ok()) << qv::archive::ArchiveErrorName(r.error);
    // The format is read from the bytes themselves, so a picture saved in one format under the
    // other's extension fails here.
    qv::picture::PictureHeaderResult h = qv::picture::ReadPictureHeader(r.bytes.data(), r.bytes.size());
    EXPECT_EQ(h.header.format, row.format);
    qv::picture::PictureResult p = qv::picture::DecodePicture(r.bytes.data(), r.bytes.size());
    ASSERT_TRUE(p.ok()) << qv::picture::PictureErrorName(p.error);
    EXPECT_EQ(p.picture.width, row.width);
    EXPECT_EQ(p.picture.height, row.height);
    EXPECT_EQ(p.picture.has_alpha, row.transparent);
  }
}

// Where the login window's controls and the web pane sit, the background is fully opaque; its
// corners, outside the frame, are fully transparent (the desktop shows through there).
TEST_F(SkinPackage, BackgroundIsOpaqueUnderPaneAndButtonsAndClearOutside) {
  qv::archive::ArchiveReadResult r = s_archive->Read(u"bk.png");
  ASSERT_TRUE(r.ok());
  qv::picture::PictureResult p = qv::picture::DecodePicture(r.bytes.data(), r.bytes.size());
  ASSERT_TRUE(p.ok());
  // Pixels lie row by row with alpha in the top byte. The row length 996 is the width of bk.png,
  // so the last corner (995, 680) is index 680 * 996 + 995 = 678275, the last pixel of 996 x 681.
  auto alpha = [&](int x, int y) { return p.picture.pixels[static_cast<size_t>(y) * 996 + x] >> 24; };
  int notOpaque = 0;
  // The pane is 516 x 320 at (290, 172), so the loops cover x 290 to 805 and y 172 to 491.
  for (int y = 172; y < 172 + 320; ++y)
    for (int x = 290; x < 290 + 516; ++x) notOpaque += alpha(x, y) != 255;
  EXPECT_EQ(notOpaque, 0) << "pixels under the web pane that are not opaque";
  // The strip is 520 x 43 at (298, 128): four link buttons of 130 x 43 side by side.
  for (int y = 128; y < 171; ++y)
    for (int x = 298; x < 818; ++x) notOpaque += alpha(x, y) != 255;
  EXPECT_EQ(notOpaque, 0) << "pixels under the link buttons that are not opaque";
  for (auto [x, y] : {std::pair{0, 0}, {995, 0}, {0, 680}, {995, 680}}) EXPECT_EQ(alpha(x, y), 0u) << x << "," << y;
}

TEST_F(SkinPackage, LayoutFilesAreUtf8WithCrlfAndNoByteOrderMark) {
  for (const char* name : kLayouts) {
    SCOPED_TRACE(name);
    qv::archive::LayoutReadResult r = qv::archive::ReadLayoutBytes(*s_archive, Ascii16(name));
    ASSERT_TRUE(r.ok()) << qv::archive::ArchiveErrorName(r.error);
    const std::string& b = r.bytes;
    // rfind with position 0 can match only at the very start, so this is a prefix test: npos means
    // that the file begins with something else.
    EXPECT_NE(b.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\r\n", 0), std::string::npos);
    EXPECT_NE(b.rfind("\xEF\xBB\xBF", 0), 0u) << "byte-order mark";
    size_t bareLf = 0, bareCr = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      // A line feed needs a carriage return before it, and a carriage return a line feed after it.
      // Looking both ways catches either one alone, also at the first and last byte.
      if (b[i] == '\n' && (i == 0 || b[i - 1] != '\r')) ++bareLf;
      if (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n')) ++bareCr;
    }
    EXPECT_EQ(bareLf, 0u);
    EXPECT_EQ(bareCr, 0u);
    EXPECT_EQ(b.substr(b.size() - 2), "\r\n");
    // UTF-8: lead bytes followed by the right number of continuation bytes, no overlong
    // two-byte forms, nothing above U+10FFFF.
    size_t bad = 0;
    for (size_t i = 0; i < b.size();) {
      unsigned char c = static_cast<unsigned char>(b[i]);
      // n is the number of continuation bytes the lead byte calls for. 99 marks a byte that cannot
      // start a sequence, such as a stray continuation byte from 0x80 to 0xBF.
      size_t n = c < 0x80                  ? 0
                 : (c >= 0xC2 && c < 0xE0) ? 1
                 : (c >= 0xE0 && c < 0xF0) ? 2
                 : (c >= 0xF0 && c < 0xF5) ? 3
                                           : 99;
      // The second condition catches a sequence cut off by the end of the file: in 10 bytes, a
      // three-byte lead at index 8 gives 8 + 2 >= 10. Stepping on by a single byte lets the check
      // pick up again at the next character.
      if (n == 99 || i + n >= b.size()) {
        ++bad;
        ++i;
        continue;
      }
      for (size_t k = 1; k <= n; ++k)
        if ((static_cast<unsigned char>(b[i + k]) & 0xC0) != 0x80) ++bad;
      i += n + 1;
    }
    EXPECT_EQ(bad, 0u) << "invalid UTF-8 sequences";
  }
}

// Walks the tree depth first, an element's own pictures before its children's. Only the four
// attributes named here are looked at, so a picture named by another attribute would go unchecked.
void CollectImages(const qv::markup::Element& el, std::vector<std::string>& out) {
  for (const qv::markup::Attribute& a : el.attributes) {
    if (a.name != "bkimage" && a.name != "normalimage" && a.name != "hotimage" && a.name != "pushedimage") continue;
    std::string v(a.value);
    size_t f = v.find("file='");
    // The value is either a bare name or a description with a file='...' part; 6 is the length of
    // "file='". In "file='bk.png'" the name starts at 6 and the closing quote is at 12, which
    // leaves the 6 characters "bk.png".
    if (f != std::string::npos) v = v.substr(f + 6, v.find('\'', f + 6) - (f + 6));
    out.push_back(v);
  }
  for (const qv::markup::Element& c : el.children) CollectImages(c, out);
}

// The layouts parse with the toolkit's reader, declare their fonts before the control tree, and
// every picture they name is found in the archive by the name exactly as written ("title\...").
TEST_F(SkinPackage, LayoutsParseAndNameOnlyPicturesInTheArchive) {
  struct Row {
    const char* file;
    size_t fonts;
  } rows[] = {{"login.xml", 0}, {"web.xml", 0}, {"GameWnd.xml", 6}, {"TipWnd.xml", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    qv::archive::LayoutReadResult r = qv::archive::ReadLayoutBytes(*s_archive, Ascii16(row.file));
    ASSERT_TRUE(r.ok());
    qv::markup::ParseResult x = qv::markup::ParseXml(r.bytes);
    ASSERT_TRUE(x.ok()) << qv::markup::XmlErrorName(x.error) << " at " << x.errorPos.line << ":" << x.errorPos.column;
    EXPECT_EQ(x.root.name, "Window");
    size_t fonts = 0, controls = 0;
    // Only the root's direct children are counted. Anything that is not a Font counts as a
    // control, so the check for 1 below means a single control tree under each Window.
    for (const qv::markup::Element& c : x.root.children) {
      if (c.name == "Font") {
        EXPECT_EQ(controls, 0u) << "Font after the control tree";
        ++fonts;
      } else {
        ++controls;
      }
    }
    EXPECT_EQ(fonts, row.fonts);
    EXPECT_EQ(controls, 1u);
    std::vector<std::string> images;
    CollectImages(x.root, images);
    for (const std::string& img : images) {
      long idx = s_archive->Find(Ascii16(img));
      EXPECT_GE(idx, 0) << img << " is not in the archive";
      // A negative index means not found; cast to size_t it would become a huge entry number.
      // Reading the entry then shows that its data can be extracted, not just that its name is
      // listed.
      if (idx >= 0) {
        EXPECT_TRUE(s_archive->ReadEntry(static_cast<size_t>(idx)).ok()) << img;
      }
    }
  }
}

}  // namespace
