#include "site/link_open.h"

#include "site/address_text.h"
#include "site/command_line.h"

namespace qv::site {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

bool IsUsableProgramPath(const std::u16string& path, const std::function<bool(const std::u16string&)>& isFile) {
  return !path.empty() && path.size() <= kMaxProgramPath && IsFullWindowsPath(path) && isFile(path);
}

}  // namespace

bool IsFullWindowsPath(std::u16string_view path) {
  if (path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
      path[1] == u':' && path[2] == u'\\')
    return true;
  // "\\server\share": two backslashes and a server name; "\\?\" and "\\.\" device forms are not
  // program paths.
  return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\' && path[2] != u'?' &&
         path[2] != u'.';
}

bool IsWebAddress(std::u16string_view address) {
  return StartsWithIgnoringCase(address, u"http://") || StartsWithIgnoringCase(address, u"https://");
}

std::u16string ChooseInternetExplorer(const std::optional<std::u16string>& registered,
                                      const std::optional<std::u16string>& programFiles,
                                      const std::function<bool(const std::u16string&)>& isFile) {
  if (registered) {
    std::u16string path = *registered;
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
    if (IsUsableProgramPath(path, isFile)) return path;
  }
  if (programFiles && !programFiles->empty()) {
    std::u16string path = *programFiles;
    if (path.back() == u'\\') path.pop_back();
    path += u"\\Internet Explorer\\iexplore.exe";
    if (IsUsableProgramPath(path, isFile)) return path;
  }
  return std::u16string();
}

LinkOpenPlan PlanLinkOpen(std::u16string_view address, std::u16string_view iexplore) {
  LinkOpenPlan plan;
  if (HasControlCharacter(address)) return plan;
  if (!iexplore.empty()) {
    plan.kind = LinkOpenKind::kProgram;
    plan.file = std::u16string(iexplore);
    plan.parameters = QuoteCommandLineArgument(address);
  } else if (IsWebAddress(address)) {
    plan.kind = LinkOpenKind::kDefaultBrowser;
    plan.file = std::u16string(address);
  }
  return plan;
}

}  // namespace qv::site
