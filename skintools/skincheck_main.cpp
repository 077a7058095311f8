// skincheck (SKIN_DIR | ARCHIVE.zip): builds every layout of the skin and reports each problem.
// Exit code 0 when every layout builds, 1 when one cannot be built (or there is none), 2 for bad
// arguments. Warnings do not fail.
#include <cstdio>

#include "skintools/args.h"
#include "skintools/check.h"
#include "skintools/report.h"
#include "skintools/skin_source.h"

int main(int argc, char** argv) {
  using namespace qv::skintools;
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::vector<uint8_t> probe;
  if (args.size() != 2 || (!IsDirectory(args[1]) && !ReadWholeFile(args[1], &probe))) {
    std::fprintf(stderr, "usage: skincheck (SKIN_DIR | ARCHIVE.zip)\n");
    return 2;
  }
  LoadedSkin skin;
  std::string error;
  if (!LoadSkin(args[1], &skin, &error)) {
    std::printf("%s: error: %s [package]\n", args[1].c_str(), error.c_str());
    return 1;
  }
  if (!skin.archive.usable()) {
    std::printf("%s: error: not a readable ZIP archive (%s); no layout can be built [archive]\n", args[1].c_str(),
                qv::archive::ArchiveErrorName(skin.archive.openError()));
    return 1;
  }
  std::vector<std::string> layouts = LayoutEntries(skin.archive);
  if (layouts.empty()) {
    std::printf("%s: error: the skin holds no layout file (.xml) [no-layout]\n", args[1].c_str());
    return 1;
  }
  int failed = 0, warnings = 0;
  for (const std::string& name : layouts) {
    LayoutCheck check = CheckLayout(skin.archive, name);
    std::fputs(ReportLayout(check).c_str(), stdout);
    if (!check.built) ++failed;
    for (const Problem& p : check.problems)
      if (p.severity == Severity::Warning) ++warnings;
  }
  for (const Problem& p : CheckVariantOrphans(skin.archive)) {
    std::printf("%s\n", FormatProblem(p).c_str());
    ++warnings;
  }
  std::printf("skincheck: %zu layouts, %d cannot be built, %d warnings\n", layouts.size(), failed, warnings);
  return failed ? 1 : 0;
}
