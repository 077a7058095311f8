// Which Internet Explorer a link starts (always a full path) and what happens to an address when
// there is none: the lookup order and the fallback table.
#include "site/link_open.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace qv::site;

namespace {

std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

const char16_t kRegistered[] = u"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
const char16_t kProgramFiles[] = u"C:\\Program Files";
const char16_t kUnderProgramFiles[] = u"C:\\Program Files\\Internet Explorer\\iexplore.exe";

TEST(LinkOpenLookup, RegisteredFirstThenProgramFilesThenNone) {
  using Opt = std::optional<std::u16string>;
  const std::u16string longFolder = u"C:\\" + std::u16string(kMaxProgramPath - 33, u'p');  // result: 260 characters
  const std::u16string fitting = u"C:\\" + std::u16string(kMaxProgramPath - 34, u'p');     // result: 259
  struct Row {
    const char* label;
    Opt registered;
    Opt programFiles;
    std::set<std::u16string> files;  // the files that exist
    std::u16string expected;
  } rows[] = {
      {"App Paths present", Opt(kRegistered), Opt(kProgramFiles), {kRegistered, kUnderProgramFiles}, kRegistered},
      {"App Paths quoted", Opt(u"\"" + std::u16string(kRegistered) + u"\""), std::nullopt, {kRegistered}, kRegistered},
      {"App Paths names a missing file: Program Files", Opt(u"D:\\gone\\iexplore.exe"), Opt(kProgramFiles),
       {kUnderProgramFiles}, kUnderProgramFiles},
      {"App Paths names a folder (not a file): Program Files", Opt(u"C:\\Program Files\\Internet Explorer"),
       Opt(kProgramFiles), {kUnderProgramFiles}, kUnderProgramFiles},
      {"App Paths relative name would be searched for: not used", Opt(u"IEXPLORE.EXE"), Opt(kProgramFiles),
       {u"IEXPLORE.EXE", kUnderProgramFiles}, kUnderProgramFiles},
      {"App Paths drive-relative: not used", Opt(u"C:IEXPLORE.EXE"), std::nullopt, {u"C:IEXPLORE.EXE"}, u""},
      {"App Paths rooted without drive: not used", Opt(u"\\ie\\iexplore.exe"), std::nullopt, {u"\\ie\\iexplore.exe"},
       u""},
      {"App Paths UNC path", Opt(u"\\\\server\\share\\iexplore.exe"), std::nullopt, {u"\\\\server\\share\\iexplore.exe"},
       u"\\\\server\\share\\iexplore.exe"},
      {"App Paths device path: not used", Opt(u"\\\\?\\C:\\ie.exe"), std::nullopt, {u"\\\\?\\C:\\ie.exe"}, u""},
      {"App Paths empty", Opt(u""), Opt(kProgramFiles), {kUnderProgramFiles}, kUnderProgramFiles},
      {"only Program Files", std::nullopt, Opt(kProgramFiles), {kUnderProgramFiles}, kUnderProgramFiles},
      {"Program Files with a trailing backslash", std::nullopt, Opt(u"C:\\Program Files\\"), {kUnderProgramFiles},
       kUnderProgramFiles},
      {"Program Files relative: not used", std::nullopt, Opt(u"Program Files"),
       {u"Program Files\\Internet Explorer\\iexplore.exe"}, u""},
      {"Program Files without iexplore.exe", std::nullopt, Opt(kProgramFiles), {}, u""},
      {"neither", std::nullopt, std::nullopt, {}, u""},
      {"Program Files path one too long", std::nullopt, Opt(longFolder),
       {longFolder + u"\\Internet Explorer\\iexplore.exe"}, u""},
      {"Program Files path just fits", std::nullopt, Opt(fitting), {fitting + u"\\Internet Explorer\\iexplore.exe"},
       fitting + u"\\Internet Explorer\\iexplore.exe"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const std::u16string got =
        ChooseInternetExplorer(r.registered, r.programFiles, [&](const std::u16string& p) { return r.files.count(p) > 0; });
    EXPECT_EQ(Narrow(got), Narrow(r.expected));
  }
}

TEST(LinkOpenPlanTable, FallbackWhenThereIsNoInternetExplorer) {
  struct Row {
    const char* label;
    std::u16string address;
    std::u16string iexplore;
    LinkOpenKind kind;
    std::u16string file;
    std::u16string parameters;
  } rows[] = {
      {"Internet Explorer: the address as one quoted argument", u"http://h.example/pay.html", kRegistered,
       LinkOpenKind::kProgram, kRegistered, u"\"http://h.example/pay.html\""},
      {"Internet Explorer takes any scheme", u"ftp://h.example/f", kRegistered, LinkOpenKind::kProgram, kRegistered,
       u"\"ftp://h.example/f\""},
      {"Internet Explorer: quotes stay inside the argument", u"http://x/\" -k \"y", kRegistered,
       LinkOpenKind::kProgram, kRegistered, u"\"http://x/\\\" -k \\\"y\""},
      {"none, http: default browser", u"http://h.example/pay.html", u"", LinkOpenKind::kDefaultBrowser,
       u"http://h.example/pay.html", u""},
      {"none, https: default browser", u"https://h.example/s", u"", LinkOpenKind::kDefaultBrowser,
       u"https://h.example/s", u""},
      {"none, scheme in capitals: default browser", u"HTTPS://h.example/s", u"", LinkOpenKind::kDefaultBrowser,
       u"HTTPS://h.example/s", u""},
      {"none, ftp: nothing", u"ftp://h.example/f", u"", LinkOpenKind::kNothing, u"", u""},
      {"none, file: nothing", u"file:///C:/windows/system32/calc.exe", u"", LinkOpenKind::kNothing, u"", u""},
      {"none, a program path: nothing", u"C:\\windows\\system32\\calc.exe", u"", LinkOpenKind::kNothing, u"", u""},
      {"none, javascript: nothing", u"javascript:alert(1)", u"", LinkOpenKind::kNothing, u"", u""},
      {"none, http without slashes: nothing", u"http:calc.exe", u"", LinkOpenKind::kNothing, u"", u""},
      {"none, empty: nothing", u"", u"", LinkOpenKind::kNothing, u"", u""},
      {"control character with Internet Explorer: nothing", u"http://h/a\r\nb", kRegistered, LinkOpenKind::kNothing,
       u"", u""},
      {"TAB with Internet Explorer: nothing", u"http://h/a\tb", kRegistered, LinkOpenKind::kNothing, u"", u""},
      {"NUL with Internet Explorer: nothing", std::u16string(u"http://h/a\0 -k", 14), kRegistered,
       LinkOpenKind::kNothing, u"", u""},
      {"DEL without Internet Explorer: nothing", u"http://h/a\x7f", u"", LinkOpenKind::kNothing, u"", u""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const LinkOpenPlan plan = PlanLinkOpen(r.address, r.iexplore);
    EXPECT_EQ(static_cast<int>(plan.kind), static_cast<int>(r.kind));
    EXPECT_EQ(Narrow(plan.file), Narrow(r.file));
    EXPECT_EQ(Narrow(plan.parameters), Narrow(r.parameters));
  }
}

TEST(LinkOpenLookup, FullPaths) {
  const struct {
    const char16_t* path;
    bool full;
  } rows[] = {
      {u"C:\\x.exe", true},       {u"z:\\a", true},           {u"\\\\srv\\share\\x", true}, {u"C:x.exe", false},
      {u"\\x.exe", false},        {u"x.exe", false},          {u".\\x.exe", false},         {u"\\\\?\\C:\\x", false},
      {u"\\\\.\\pipe\\x", false}, {u"1:\\x", false},          {u"", false},                 {u"C:/x.exe", false},
  };
  for (const auto& r : rows) EXPECT_EQ(IsFullWindowsPath(r.path), r.full) << Narrow(r.path);
}

}  // namespace
