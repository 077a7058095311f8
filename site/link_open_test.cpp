// Which Internet Explorer a link starts (always a full path), which addresses open anything at
// all, and what happens to an address when there is none: the lookup order and the tables.
#include "site/link_open.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

using namespace qv::site;

namespace {

std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The registered path and the one built from the Program Files folder differ only in the letter
// case of the file name, and that is how a result shows which candidate won. Making them equal
// would hide a wrong lookup order.
const char16_t kRegistered[] = u"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
const char16_t kProgramFiles[] = u"C:\\Program Files";
const char16_t kUnderProgramFiles[] = u"C:\\Program Files\\Internet Explorer\\iexplore.exe";

// Each row gives the two candidates and the files that exist, and the one path that must come
// back, or an empty text. Rows with a relative, drive-relative, rooted or device path list that
// same path as existing, so only its form can turn it down.
TEST(LinkOpenLookup, RegisteredFirstThenProgramFilesThenNone) {
  using Opt = std::optional<std::u16string>;
  // The appended "\Internet Explorer\iexplore.exe" has 31 characters and "C:\" has 3. With 226
  // letters the path comes to 3 + 226 + 31 = 260, one over kMaxProgramPath; with 225 it just fits.
  // Both files exist in their rows, so length alone decides.
  const std::u16string longFolder = u"C:\\" + std::u16string(kMaxProgramPath - 33, u'p');  // result: 260 characters
  const std::u16string fitting = u"C:\\" + std::u16string(kMaxProgramPath - 34, u'p');     // result: 259
  struct Row {
    const char* label;
    // nullopt means there is no registration, an empty text a registration with an empty value.
    // Either way the Program Files candidate gets its turn.
    Opt registered;
    Opt programFiles;
    std::set<std::u16string> files;  // the files that exist
    std::u16string expected;
  } rows[] = {
      {"App Paths present", Opt(kRegistered), Opt(kProgramFiles), {kRegistered, kUnderProgramFiles}, kRegistered},
      {"App Paths quoted", Opt(u"\"" + std::u16string(kRegistered) + u"\""), std::nullopt, {kRegistered}, kRegistered},
      {"App Paths names a missing file: Program Files",
       Opt(u"D:\\gone\\iexplore.exe"),
       Opt(kProgramFiles),
       {kUnderProgramFiles},
       kUnderProgramFiles},
      {"App Paths names a folder (not a file): Program Files",
       Opt(u"C:\\Program Files\\Internet Explorer"),
       Opt(kProgramFiles),
       {kUnderProgramFiles},
       kUnderProgramFiles},
      {"App Paths relative name would be searched for: not used",
       Opt(u"IEXPLORE.EXE"),
       Opt(kProgramFiles),
       {u"IEXPLORE.EXE", kUnderProgramFiles},
       kUnderProgramFiles},
      {"App Paths drive-relative: not used", Opt(u"C:IEXPLORE.EXE"), std::nullopt, {u"C:IEXPLORE.EXE"}, u""},
      {"App Paths rooted without drive: not used",
       Opt(u"\\ie\\iexplore.exe"),
       std::nullopt,
       {u"\\ie\\iexplore.exe"},
       u""},
      {"App Paths UNC path",
       Opt(u"\\\\server\\share\\iexplore.exe"),
       std::nullopt,
       {u"\\\\server\\share\\iexplore.exe"},
       u"\\\\server\\share\\iexplore.exe"},
      {"App Paths device path: not used", Opt(u"\\\\?\\C:\\ie.exe"), std::nullopt, {u"\\\\?\\C:\\ie.exe"}, u""},
      {"App Paths empty", Opt(u""), Opt(kProgramFiles), {kUnderProgramFiles}, kUnderProgramFiles},
      {"only Program Files", std::nullopt, Opt(kProgramFiles), {kUnderProgramFiles}, kUnderProgramFiles},
      {"Program Files with a trailing backslash",
       std::nullopt,
       Opt(u"C:\\Program Files\\"),
       {kUnderProgramFiles},
       kUnderProgramFiles},
      {"Program Files relative: not used",
       std::nullopt,
       Opt(u"Program Files"),
       {u"Program Files\\Internet Explorer\\iexplore.exe"},
       u""},
      {"Program Files without iexplore.exe", std::nullopt, Opt(kProgramFiles), {}, u""},
      {"neither", std::nullopt, std::nullopt, {}, u""},
      {"Program Files path one too long",
       std::nullopt,
       Opt(longFolder),
       {longFolder + u"\\Internet Explorer\\iexplore.exe"},
       u""},
      {"Program Files path just fits",
       std::nullopt,
       Opt(fitting),
       {fitting + u"\\Internet Explorer\\iexplore.exe"},
       fitting + u"\\Internet Explorer\\iexplore.exe"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // Takes the place of the disk: a path exists exactly when the row lists it. Letter case counts
    // here, unlike in Windows file names, so the lookup has to ask for the path in the expected
    // spelling.
    const std::u16string got = ChooseInternetExplorer(r.registered, r.programFiles,
                                                      [&](const std::u16string& p) { return r.files.count(p) > 0; });
    EXPECT_EQ(Narrow(got), Narrow(r.expected));
  }
}

// Checks the whole plan, with a program path and with none. In the program rows the parameters are
// the encoded address inside quotes, so a quote in the address arrives as %22 and cannot end the
// argument. In the default-browser rows the encoded address is the file and the parameters stay
// empty. The NUL row passes a length of 14, ten characters before the NUL and four from it on,
// because a plain literal would be cut at the NUL and lose what the row tests.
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
      {"Internet Explorer: ftp opens nothing", u"ftp://h.example/f", kRegistered, LinkOpenKind::kNothing, u"", u""},
      {"Internet Explorer: quotes and spaces percent-encoded inside the argument", u"http://x/\" -k \"y", kRegistered,
       LinkOpenKind::kProgram, kRegistered, u"\"http://x/%22%20-k%20%22y\""},
      {"Internet Explorer: a quote that would end the argument", u"http://x/\" --evil \"y", kRegistered,
       LinkOpenKind::kProgram, kRegistered, u"\"http://x/%22%20--evil%20%22y\""},
      {"none: the quote that split the shell's \"%1\" is encoded", u"http://x/\" --evil \"y", u"",
       LinkOpenKind::kDefaultBrowser, u"http://x/%22%20--evil%20%22y", u""},
      {"none: a quote at the end", u"http://x/a\"", u"", LinkOpenKind::kDefaultBrowser, u"http://x/a%22", u""},
      {"none: a quote in the query", u"http://x/?q=\"1\"", u"", LinkOpenKind::kDefaultBrowser, u"http://x/?q=%221%22",
       u""},
      {"none: backslash before a quote", u"http://x/a\\\"b", u"", LinkOpenKind::kDefaultBrowser, u"http://x/a%5C%22b",
       u""},
      {"none: a lone surrogate: nothing", std::u16string(u"http://x/") + char16_t(0xD800), u"", LinkOpenKind::kNothing,
       u"", u""},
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
    // PlanLinkOpen only asks whether the program path is empty, so no such file has to exist on
    // the test machine.
    const LinkOpenPlan plan = PlanLinkOpen(r.address, r.iexplore);
    // As numbers, a failure prints 0 for kNothing, 1 for kProgram or 2 for kDefaultBrowser.
    EXPECT_EQ(static_cast<int>(plan.kind), static_cast<int>(r.kind));
    EXPECT_EQ(Narrow(plan.file), Narrow(r.file));
    EXPECT_EQ(Narrow(plan.parameters), Narrow(r.parameters));
  }
}

// Which addresses open anything at all, with Internet Explorer and without it alike: an absolute
// http or https address with a host. Everything else a page can ask for (a switch, a file or UNC
// path, another scheme, a scheme without a host) opens nothing, so nothing handed on can be read
// as an option: it always starts with the scheme.
// What a browser is handed: every character outside RFC 3986 percent-encoded, the rest as it is.
TEST(LinkOpenEncode, CharactersOutsideTheAddressSyntaxArePercentEncoded) {
  // The rows follow the encoder's branches: characters kept, ASCII characters escaped, complete
  // and stray percent signs, the three UTF-8 lengths and the refusals. U+00E9, for example,
  // becomes C3 A9: 0xE9 >> 6 is 3, which goes into the first byte, and the low six bits, 0x29, go
  // into the second.
  struct Row {
    const char* label;
    std::u16string address;
    std::optional<std::u16string> encoded;  // nullopt: refused
  } rows[] = {
      {"plain address unchanged", u"http://h.example/pay.html?a=1&b=2#top", u"http://h.example/pay.html?a=1&b=2#top"},
      {"every character RFC 3986 allows unchanged", u"http://u:p@[::1]:80/-._~!$&'()*+,;=:@/?#[]",
       u"http://u:p@[::1]:80/-._~!$&'()*+,;=:@/?#[]"},
      {"the quote", u"http://x/\"", u"http://x/%22"},
      {"quote, spaces and a switch", u"http://x/\" --evil \"y", u"http://x/%22%20--evil%20%22y"},
      {"space", u"http://x/a b", u"http://x/a%20b"},
      {"the other printable characters outside the syntax", u"http://x/<>\\^`{|}",
       u"http://x/%3C%3E%5C%5E%60%7B%7C%7D"},
      {"percent escapes kept", u"http://x/%41%2f%e4", u"http://x/%41%2f%e4"},
      {"a percent sign that escapes nothing", u"http://x/100%", u"http://x/100%25"},
      {"a percent sign with one digit", u"http://x/%4", u"http://x/%254"},
      {"a percent sign with no hexadecimal digits", u"http://x/%zz", u"http://x/%25zz"},
      {"two-byte UTF-8", u"http://x/\u00e9", u"http://x/%C3%A9"},
      {"three-byte UTF-8 (a host that is not ASCII)", u"http://\u4f8b.example/", u"http://%E4%BE%8B.example/"},
      {"four-byte UTF-8 from a surrogate pair", u"http://x/\U0001F600", u"http://x/%F0%9F%98%80"},
      {"a lone high surrogate: refused", std::u16string(u"http://x/") + char16_t(0xD83D), std::nullopt},
      {"a lone low surrogate: refused", std::u16string(u"http://x/") + char16_t(0xDE00) + u"a", std::nullopt},
      {"a control character: refused", u"http://x/a\r\nb", std::nullopt},
      {"DEL: refused", u"http://x/\x7f", std::nullopt},
  };
  for (const Row& r : rows) {
    const std::optional<std::u16string> got = EncodeLinkAddress(r.address);
    EXPECT_EQ(got.has_value(), r.encoded.has_value()) << r.label;
    // The expectation above does not stop the test when one side is a refusal, so both are checked
    // again before they are dereferenced.
    if (got && r.encoded) {
      EXPECT_EQ(Narrow(*got), Narrow(*r.encoded)) << r.label;
    }
    if (got) {
      // Tests the encoder's promise apart from the row's expected text: each character lies
      // between 0x21 and 0x7E and is not a quote. A wrong expectation in the table could not hide
      // a break of that rule.
      for (char16_t c : *got) EXPECT_TRUE(c > 0x20 && c < 0x7F && c != u'"') << r.label << ": " << Narrow(*got);
    }
  }
}

TEST(LinkOpenPlanTable, OnlyAbsoluteWebAddressesWithAHostOpen) {
  struct Row {
    const char* label;
    std::u16string address;
    bool opens;
  } rows[] = {
      {"http with a host", u"http://h.example/pay.html", true},
      {"https with a host", u"https://h.example/s?q=1#top", true},
      {"scheme in capitals", u"HTTPS://h.example/s", true},
      {"mixed case scheme", u"hTtP://h.example/", true},
      {"host alone, no path", u"http://login.example.org", true},
      {"host and port", u"http://127.0.0.1:8080/a", true},
      {"host and an empty port", u"http://h.example:/a", true},
      {"query straight after the host", u"http://h.example?x=1", true},
      {"fragment straight after the host", u"http://h.example#x", true},
      {"user and password before the host", u"http://user:pw@h.example/", true},
      {"IPv6 literal", u"http://[::1]:8080/a", true},
      {"percent escape in the host", u"http://h%2Eexample/", true},
      {"host that is not ASCII", u"http://\u4f8b\u5b50.example/", true},
      {"quote, space and switch in the path", u"http://x/\" -k \"y", true},
      {"backslashes in the path", u"http://h.example/a\\b", true},
      {"a switch", u"-k", false},
      {"a switch with a value", u"-private http://h.example/", false},
      {"a slash switch", u"/k", false},
      {"file address to a share", u"file://evil.invalid/share/x.hta", false},
      {"file address to a drive", u"file:///C:/windows/system32/calc.exe", false},
      {"UNC path", u"\\\\evil.invalid\\share\\x.exe", false},
      {"drive path", u"C:\\windows\\system32\\calc.exe", false},
      {"javascript", u"javascript:alert(1)", false},
      {"vbscript", u"vbscript:msgbox(1)", false},
      {"about", u"about:blank", false},
      {"mailto", u"mailto:a@h.example", false},
      {"ftp", u"ftp://h.example/f", false},
      {"res", u"res://ieframe.dll/", false},
      {"scheme that only starts as http", u"httpx://h.example/", false},
      {"http without slashes", u"http:calc.exe", false},
      {"http with one slash", u"http:/h.example/", false},
      {"http with backslashes for slashes", u"http:\\\\evil.invalid\\share", false},
      {"empty host", u"http:///etc/passwd", false},
      {"nothing after the scheme", u"http://", false},
      {"host of only a port", u"http://:80/", false},
      {"host of only user information", u"http://user@/", false},
      {"backslash where the host begins", u"http://\\evil.invalid\\share\\x.exe", false},
      {"backslash inside the host", u"http://h.example\\x", false},
      {"space inside the host", u"http://h example/", false},
      {"quote inside the host", u"http://h\"x/", false},
      {"port that is not a number", u"http://h.example:8o/", false},
      {"IPv6 literal not closed", u"http://[::1/", false},
      {"IPv6 literal with other characters", u"http://[::1 -k]/", false},
      {"broken percent escape in the host", u"http://h%2/", false},
      {"leading space before the scheme", u" http://h.example/", false},
      {"empty", u"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    for (const std::u16string& iexplore : {std::u16string(kRegistered), std::u16string()}) {
      const LinkOpenPlan plan = PlanLinkOpen(r.address, iexplore);
      // A refused address expects kNothing whatever the program path is; only for an accepted one
      // does an empty path choose between the two ways of opening.
      const LinkOpenKind expected = !r.opens           ? LinkOpenKind::kNothing
                                    : iexplore.empty() ? LinkOpenKind::kDefaultBrowser
                                                       : LinkOpenKind::kProgram;
      EXPECT_EQ(static_cast<int>(plan.kind), static_cast<int>(expected))
          << (iexplore.empty() ? "without" : "with") << " Internet Explorer, address " << Narrow(r.address);
      if (plan.kind == LinkOpenKind::kProgram) {
        // The quoted argument: a quote, then the scheme.
        std::string start = Narrow(plan.parameters.substr(0, 5));
        for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(start, "\"http") << "the argument starts with the scheme";
      }
    }
  }
}

// Tests the path rule alone, without any lookup. A drive path needs a letter, a colon and a
// backslash in its first three places, so "C:x.exe", "1:\x" and "C:/x.exe" all fail, the last
// although Windows itself takes forward slashes. A UNC path is told from the device forms by its
// third character: "s" in "\\srv", but "?" or "." in "\\?\" and "\\.\".
TEST(LinkOpenLookup, FullPaths) {
  const struct {
    const char16_t* path;
    bool full;
  } rows[] = {
      {u"C:\\x.exe", true},
      {u"z:\\a", true},
      {u"\\\\srv\\share\\x", true},
      {u"C:x.exe", false},
      {u"\\x.exe", false},
      {u"x.exe", false},
      {u".\\x.exe", false},
      {u"\\\\?\\C:\\x", false},
      {u"\\\\.\\pipe\\x", false},
      {u"1:\\x", false},
      {u"", false},
      {u"C:/x.exe", false},
  };
  // The rows have no label, so the path itself identifies a failing one.
  for (const auto& r : rows) EXPECT_EQ(IsFullWindowsPath(r.path), r.full) << Narrow(r.path);
}

}  // namespace
