/*
 * Turns a skin on disk, a folder or a finished archive file, into archive bytes in memory and
 * opens them. For a folder the entry names come from package.txt when there is one, else from a
 * sorted scan, and PackSkin reads the named files and writes the ZIP structures itself. LoadSkin
 * sets absent listed files aside before packing, so a folder with gaps can still load and the gaps
 * be reported.
 */
#include "skintools/skin_source.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace qv::skintools {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kDosTime = 0;
// Bits 9 up hold the years since 1980, bits 5 to 8 the month, the low 5 the day: 44, 1 and 1 give
// 0x5821. A fixed stamp keeps file times out of the archive.
constexpr uint16_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;

// Folds the case of s alone, and of ASCII letters only, so the suffix must be given in small
// letters.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  std::string tail(suffix);
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Deflate(const std::vector<uint8_t>& data, std::vector<uint8_t>* out) {
  z_stream z{};
  // The negative window bits give a raw deflate stream without zlib's header and checksum, which
  // is what ZIP method 8 holds.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // With room for deflateBound, one deflate call with Z_FINISH can complete; the vector is cut to
  // the real length afterwards.
  out->resize(deflateBound(&z, uLong(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out->data();
  z.avail_out = uInt(out->size());
  int rc = deflate(&z, Z_FINISH);
  out->resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

// Joins the parts one by one and skips empty ones, so the folder entry "img/" becomes dir/img and
// a slash in front does not make the path absolute.
fs::path EntryPath(const std::string& dir, const std::string& name) {
  fs::path p = fs::u8path(dir);
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) p /= fs::u8path(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return p;
}

}  // namespace

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::u8path(path), ec);
}

// An empty file reads as success with no bytes; if the open fails, *bytes keeps its old content.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Written beside the target and renamed, so an interrupted run leaves no half-written file.
  fs::path target = fs::u8path(path);
  fs::path tmp = target;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return false;
  }
  // The inner scope has closed the stream by now; Windows would refuse to rename a file still open
  // in it.
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// Fills entries in file order; the first bad line ends the read with false, and entries then holds
// the names before it. Blank lines and lines starting with "#" are skipped but counted, so
// lineNumber is the line's place in the file.
bool ReadPackageList(const std::string& path, std::vector<PackageLine>* entries, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  entries->clear();
  std::string text(bytes.begin(), bytes.end());
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < text.size()) {
    ++lineNumber;
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    // Surrounding white space is not part of a name (Python's str.strip()).
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!line.empty() && space(line.back())) line.pop_back();
    size_t lead = 0;
    while (lead < line.size() && space(line[lead])) ++lead;
    line.erase(0, lead);
    // 1-based column of the name's first byte: a name after two spaces has lead 2 and column 3.
    const int column = int(lead) + 1;
    if (line.empty() || line[0] == '#') continue;
    bool dotdot = false;
    // Compares whole parts between slashes, so "img/../a.png" is refused while "img/a..b.png"
    // passes this test.
    for (size_t s = 0; s <= line.size();) {
      size_t e = line.find('/', s);
      if (line.substr(s, e == std::string::npos ? std::string::npos : e - s) == "..") dotdot = true;
      if (e == std::string::npos) break;
      s = e + 1;
    }
    if (line.find('\\') != std::string::npos || line[0] == '/' || dotdot) {
      *error = "bad entry name '" + line + "' in " + path;
      return false;
    }
    for (unsigned char c : line) {
      if (c >= 0x80) {
        *error = "entry name '" + line + "' is not ASCII in " + path;
        return false;
      }
    }
    for (const PackageLine& e : *entries) {
      if (e.name == line) {
        *error = "duplicate entry '" + line + "' in " + path;
        return false;
      }
    }
    entries->push_back(PackageLine{line, lineNumber, column});
  }
  return true;
}

bool ReadPackageList(const std::string& path, std::vector<std::string>* names, std::string* error) {
  std::vector<PackageLine> entries;
  if (!ReadPackageList(path, &entries, error)) return false;
  names->clear();
  for (PackageLine& e : entries) names->push_back(std::move(e.name));
  return true;
}

// Gives layouts first, then pictures, each group sorted because directory iteration has no defined
// order. Files of other types are left out.
bool ListSkinFolder(const std::string& dir, std::vector<std::string>* names, std::string* error) {
  std::vector<std::string> layouts, pictures;
  std::error_code ec;
  fs::path root = fs::u8path(dir);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_u8string();
    if (ec) break;
    if (EndsWithNoCase(rel, ".xml"))
      layouts.push_back(rel);
    else if (EndsWithNoCase(rel, ".png") || EndsWithNoCase(rel, ".jpg") || EndsWithNoCase(rel, ".jpeg"))
      pictures.push_back(rel);
  }
  if (ec) {
    *error = "cannot list " + dir + ": " + ec.message();
    return false;
  }
  std::sort(layouts.begin(), layouts.end());
  std::sort(pictures.begin(), pictures.end());
  names->clear();
  std::set<std::string> folders;
  for (const std::vector<std::string>* group : {&layouts, &pictures}) {
    for (const std::string& name : *group) {
      // Puts every parent folder ahead of its first file, once across both groups: "img/btn/x.png"
      // gives "img/", "img/btn/", then itself.
      for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        std::string folder = name.substr(0, slash + 1);
        if (folders.insert(folder).second) names->push_back(folder);
      }
      names->push_back(name);
    }
  }
  return true;
}

// Writes each entry's local header and data to out and its directory record to central, which is
// appended after the last entry. Entries keep the order of names; *zip is set at the very end, so
// a failure leaves it as it was.
bool PackSkin(const std::string& dir, const std::vector<std::string>& names, std::vector<uint8_t>* zip,
              std::string* error) {
  std::vector<uint8_t> out, central;
  for (const std::string& name : names) {
    bool isDir = !name.empty() && name.back() == '/';
    std::vector<uint8_t> data;
    if (!isDir && !ReadWholeFile(EntryPath(dir, name).u8string(), &data)) {
      *error = "cannot read " + EntryPath(dir, name).u8string() + " (entry '" + name + "')";
      return false;
    }
    // Version needed to extract, times ten: 1.0 suffices for stored files, while folders and
    // deflated entries need 2.0.
    uint16_t method = 0, version = isDir ? 20 : 10;
    std::vector<uint8_t> deflated;
    const std::vector<uint8_t>* payload = &data;
    if (!isDir && EndsWithNoCase(name, ".xml")) {
      if (!Deflate(data, &deflated)) {
        *error = "cannot deflate " + name;
        return false;
      }
      method = 8;
      version = 20;
      payload = &deflated;
    }
    // ZIP keeps these sizes and offsets in 32 bits and name lengths in 16; the casts below would
    // cut larger values without notice.
    if (data.size() > 0xFFFFFFFFu || out.size() > 0xFFFFFFFFu || name.size() > 0xFFFF) {
      *error = "entry '" + name + "' is too large for the archive";
      return false;
    }
    uint32_t crc = uint32_t(crc32(0L, data.data(), uInt(data.size())));
    // Taken before the header is written, as the directory record must point at the header's first
    // byte.
    uint32_t offset = uint32_t(out.size());
    Put32(out, 0x04034B50);
    Put16(out, version);
    // No flags: sizes and CRC stand in this header, not in a descriptor after the data, and the
    // name is not marked as UTF-8.
    Put16(out, 0);
    Put16(out, method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    Put32(out, uint32_t(payload->size()));
    Put32(out, uint32_t(data.size()));
    Put16(out, uint32_t(name.size()));
    Put16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), payload->begin(), payload->end());

    Put32(central, 0x02014B50);
    Put16(central, 20);
    Put16(central, version);
    Put16(central, 0);
    Put16(central, method);
    Put16(central, kDosTime);
    Put16(central, kDosDate);
    Put32(central, crc);
    Put32(central, uint32_t(payload->size()));
    Put32(central, uint32_t(data.size()));
    Put16(central, uint32_t(name.size()));
    Put16(central, 0);                    // extra
    Put16(central, 0);                    // comment
    Put16(central, 0);                    // disk
    Put16(central, 0);                    // internal attributes
    Put32(central, isDir ? 0x10 : 0x20);  // MS-DOS directory / archive attribute
    Put32(central, offset);
    central.insert(central.end(), name.begin(), name.end());
  }
  if (names.size() > 0xFFFF) {
    *error = "too many entries";
    return false;
  }
  uint32_t cdOffset = uint32_t(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  // Entries on this disk, then in total: equal, as the archive is one piece.
  Put16(out, uint32_t(names.size()));
  Put16(out, uint32_t(names.size()));
  Put32(out, uint32_t(central.size()));
  Put32(out, cdOffset);
  Put16(out, 0);
  *zip = std::move(out);
  return true;
}

// When package.txt exists it alone decides the content; a listed file that is absent makes
// PackSkin fail here.
bool PackSkinFolder(const std::string& dir, std::vector<uint8_t>* zip, std::string* error) {
  std::vector<std::string> names;
  fs::path list = fs::u8path(dir) / "package.txt";
  std::error_code ec;
  bool ok = fs::exists(list, ec) ? ReadPackageList(list.u8string(), &names, error) : ListSkinFolder(dir, &names, error);
  return ok && PackSkin(dir, names, zip, error);
}

// Takes a folder with package.txt, a folder without it, or else an archive file, whose bytes are
// used as read. The lists missing and unlisted are appended to without clearing, so pass a fresh
// skin.
bool LoadSkin(const std::string& path, LoadedSkin* skin, std::string* error) {
  fs::path list = fs::u8path(path) / "package.txt";
  std::error_code ec;
  if (IsDirectory(path) && fs::exists(list, ec)) {
    std::vector<PackageLine> entries;
    if (!ReadPackageList(list.u8string(), &entries, error)) return false;
    std::vector<std::string> names, present;
    std::set<std::string> listed;
    // An absent file goes to missing with its line and column and is kept out of names, since
    // PackSkin would stop at it. Folder entries are not looked up on disk.
    for (const PackageLine& e : entries) {
      listed.insert(e.name);
      const bool folder = !e.name.empty() && e.name.back() == '/';
      if (!folder && !fs::is_regular_file(EntryPath(path, e.name), ec)) {
        skin->missing.push_back(e);
        continue;
      }
      names.push_back(e.name);
    }
    if (!ListSkinFolder(path, &present, error)) return false;
    // Only the folders the package uses count: the folder itself and each folder of a listed
    // entry (a folder of its own, such as art masters, is no part of the skin).
    std::set<std::string> used{""};
    // "img/btn/x.png" adds "img/btn/" but not "img/"; for "a.xml" find_last_of gives npos, and
    // npos + 1 wraps to 0, leaving the empty name that stands for the skin folder itself.
    for (const PackageLine& e : entries) used.insert(e.name.substr(0, e.name.find_last_of('/') + 1));
    for (const std::string& name : present) {
      if (name.empty() || name.back() == '/' || listed.count(name)) continue;
      if (used.count(name.substr(0, name.find_last_of('/') + 1))) skin->unlisted.push_back(name);
    }
    skin->hasPackageList = true;
    if (!PackSkin(path, names, &skin->bytes, error)) return false;
  } else if (IsDirectory(path)) {
    if (!PackSkinFolder(path, &skin->bytes, error)) return false;
  } else if (!ReadWholeFile(path, &skin->bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  skin->archive = qv::archive::SkinArchive::Open(skin->bytes.data(), skin->bytes.size());
  return true;
}

// Keeps the archive's order; "MAIN.XML" counts as a layout too.
std::vector<std::string> LayoutEntries(const qv::archive::SkinArchive& archive) {
  std::vector<std::string> names;
  for (const qv::archive::ArchiveEntryInfo& e : archive.entries()) {
    std::string name(e.name);
    if (EndsWithNoCase(name, ".xml")) names.push_back(name);
  }
  return names;
}

}  // namespace qv::skintools
