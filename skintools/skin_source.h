// Where the skin designer tools take a skin from: a skin folder (packed in memory exactly as the
// build packs it, so that every lookup behaves as in the launcher) or a ZIP archive file.
//
// Packing follows the build's archive tool, skintools/skinzip.py, which is the rule (the build packs
// skin.zip with it); tools_test.py holds this writer to its bytes on the shipped skin and on made-up
// folders with and without package.txt. The rule: the entries of the folder's package.txt in its order
// ("/" as folder separator, a name ending in "/" is a folder entry), layout files (.xml, any case)
// deflated at level 9 with a 32 KiB window and memory level 9, everything else stored, one fixed
// DOS timestamp (2024-01-01 00:00:00), no extra fields, no data descriptors, no archive comment.
// A folder without package.txt packs its .xml, .png, .jpg and .jpeg files: layouts first, then
// pictures, each group in byte order of the names, with a folder entry before a folder's first file.
// Portable: no Windows headers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/archive/skin_archive.h"

namespace qv::skintools {

// The entry names of a package list file; false with a message for a name the build refuses
// (backslash, leading "/", "..", duplicate) or an unreadable file.
bool ReadPackageList(const std::string& path, std::vector<std::string>* names, std::string* error);

// One entry of a package list with the line and column (1-based) where its name stands.
struct PackageLine {
  std::string name;
  int line = 0;
  int column = 0;
};
bool ReadPackageList(const std::string& path, std::vector<PackageLine>* entries, std::string* error);

// The entry names of a folder without package list (see above).
bool ListSkinFolder(const std::string& dir, std::vector<std::string>* names, std::string* error);

// The archive bytes of the named entries of `dir`; false with a message when a file is missing.
bool PackSkin(const std::string& dir, const std::vector<std::string>& names, std::vector<uint8_t>* zip,
              std::string* error);

// Packs a skin folder: its package.txt, or all its skin files when it has none.
bool PackSkinFolder(const std::string& dir, std::vector<uint8_t>* zip, std::string* error);

bool IsDirectory(const std::string& path);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A skin opened for checking or viewing. The archive points into `bytes`, so the object is not
// copied or moved once opened.
struct LoadedSkin {
  std::vector<uint8_t> bytes;
  qv::archive::SkinArchive archive;
  // A folder with package.txt: the entries it lists that the folder lacks (left out of the
  // archive; the build stops at the first), and the skin files (.xml, .png, .jpg, .jpeg, "/" as
  // separator) that it does not list (the build leaves them out), in the folder itself and in
  // each subfolder it lists entries of (a subfolder of its own, such as art masters, is left be).
  bool hasPackageList = false;
  std::vector<PackageLine> missing;
  std::vector<std::string> unlisted;
  LoadedSkin() = default;
  LoadedSkin(const LoadedSkin&) = delete;
  LoadedSkin& operator=(const LoadedSkin&) = delete;
};

// Opens a skin folder (packed in memory) or an archive file. False with a message when the folder
// cannot be packed or the file cannot be read; an archive file that is not a usable ZIP archive
// opens (as in the launcher, every read from it then fails). A folder whose package.txt lists a
// missing file is packed without it, the file named in `missing`.
bool LoadSkin(const std::string& path, LoadedSkin* skin, std::string* error);

// The layout files of an archive: its entries whose names end in ".xml" (any case), in archive order.
std::vector<std::string> LayoutEntries(const qv::archive::SkinArchive& archive);

}  // namespace qv::skintools
