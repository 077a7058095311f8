// The skin's files as the package lists them, read from the source folder (pictures are stored
// in the archive unchanged, so these are the bytes the launcher decodes).
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qv::bench {

struct SkinFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

inline bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every entry of skin/package.txt whose name ends in one of the suffixes.
inline std::vector<SkinFile> ReadSkinFiles(const std::string& skinDir, const std::vector<std::string>& suffixes) {
  std::vector<SkinFile> out;
  std::ifstream list(skinDir + "/package.txt");
  std::string line;
  while (std::getline(list, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    bool wanted = false;
    for (const std::string& s : suffixes) wanted = wanted || EndsWith(line, s);
    if (!wanted) continue;
    std::ifstream f(skinDir + "/" + line, std::ios::binary);
    SkinFile file{line, std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {})};
    if (!file.bytes.empty()) out.push_back(std::move(file));
  }
  return out;
}

}  // namespace qv::bench
