// skinpack SKIN_DIR OUT.zip: builds the skin archive from a skin folder exactly as the build does.
#include <cstdio>

#include "skintools/args.h"
#include "skintools/skin_source.h"

int main(int argc, char** argv) {
  using namespace qv::skintools;
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  if (args.size() != 3 || !IsDirectory(args[1])) {
    std::fprintf(stderr, "usage: skinpack SKIN_DIR OUT.zip\n");
    return 2;
  }
  std::vector<uint8_t> zip;
  std::string error;
  if (!PackSkinFolder(args[1], &zip, &error)) {
    std::fprintf(stderr, "skinpack: %s\n", error.c_str());
    return 1;
  }
  if (!WriteWholeFile(args[2], zip)) {
    std::fprintf(stderr, "skinpack: cannot write %s\n", args[2].c_str());
    return 1;
  }
  return 0;
}
