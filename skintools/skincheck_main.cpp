// skincheck (SKIN_DIR | ARCHIVE.zip): builds every layout of the skin and reports each problem.
// Exit code 0 when every layout builds (and a folder's package.txt names no missing file), 1 when
// one cannot be built (or there is none), 2 for bad arguments. Warnings do not fail.
// skincheck --reference: the vocabulary the layout builder applies and the control names the
// launcher's windows need, one line each, as the skinning manual lists them:
//   attribute OWNER NAME SYNTAX          (OWNER: Window, Font, Control, Label, Button, WebBrowser, image)
//   element NAME
//   needed LAYOUT NAME ELEMENT
#include <cstdio>

#include "skin/layout_names.h"
#include "toolkit/base/utf8.h"
#include "toolkit/layout/builder.h"
#include "skintools/args.h"
#include "skintools/check.h"
#include "skintools/report.h"
#include "skintools/skin_source.h"

namespace {

int Reference() {
  for (const qv::layout::AttributeInfo& a : qv::layout::LayoutVocabulary())
    std::printf("attribute %s %s %s\n", a.owner.c_str(), a.name.c_str(),
                std::string(qv::layout::ValueSyntaxName(a.syntax)).c_str());
  std::printf("element Window\nelement Font\n");
  for (const std::u16string& name : CControlFactory::Standard().Names())
    std::printf("element %s\n", qv::Utf16ToUtf8(name).c_str());
  for (const qv::skin::NeededControl& n : qv::skin::kNeededControls)
    std::printf("needed %s %s %s\n", std::string(n.layout).c_str(), qv::Utf16ToUtf8(n.name).c_str(),
                std::string(n.element).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::skintools;
  std::vector<std::string> args = Utf8Arguments(argc, argv);
  if (args.size() == 2 && args[1] == "--reference") return Reference();
  std::vector<uint8_t> probe;
  if (args.size() != 2 || (!IsDirectory(args[1]) && !ReadWholeFile(args[1], &probe))) {
    std::fprintf(stderr, "usage: skincheck (SKIN_DIR | ARCHIVE.zip)\n       skincheck --reference\n");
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
  const SkinReport report = CheckSkin(skin, args[1]);
  std::fputs(report.text.c_str(), stdout);
  return report.ok() ? 0 : 1;
}
