// Links open Internet Explorer, found by its full path, with the address as its one argument and
// the caller's show command; programs planted under its name never run; without Internet
// Explorer a web address opens in the default browser; anything but an absolute web address
// with a host opens nothing, with Internet Explorer or without.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "site/shell_open_win.h"
#include "testing/testsupport/files_win.h"
#include "testing/testsupport/iexplore_standin_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

using namespace qv::site;

namespace {

std::string Utf8(const std::wstring& s) { return qv::test::Narrow(s); }

bool Refused(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) <= 32; }

TEST(OpenInInternetExplorer, HostileAddressesArriveAsOneEqualArgument) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok()) << "App Paths does not name the stand-in";
  // What arrives: the address with every character outside RFC 3986 percent-encoded.
  const struct {
    const wchar_t* label;
    const wchar_t* address;
    int show;
    const char* arrives;
  } cases[] = {
      {L"plain", L"http://127.0.0.1/pay.html", SW_SHOWMAXIMIZED, "http://127.0.0.1/pay.html"},
      {L"normal window", L"http://127.0.0.1/forum.php", SW_SHOWNORMAL, "http://127.0.0.1/forum.php"},
      {L"quotes and a switch", L"http://x/\" -k \"y", SW_SHOWMAXIMIZED, "http://x/%22%20-k%20%22y"},
      {L"backslash before quote", L"http://x/a\\\"b", SW_SHOWMAXIMIZED, "http://x/a%5C%22b"},
      {L"spaces", L"http://x/a b  c", SW_SHOWMAXIMIZED, "http://x/a%20b%20%20c"},
      {L"trailing backslashes", L"http://x/a\\\\", SW_SHOWMAXIMIZED, "http://x/a%5C%5C"},
      {L"not ASCII", L"http://x/\u6e38\u620f", SW_SHOWMAXIMIZED, "http://x/%E6%B8%B8%E6%88%8F"},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    OpenInInternetExplorer(c.address, c.show);
    // One at a time, so the log's order is the cases' order.
    auto starts = standin.WaitForStarts(++n, 10000);
    ASSERT_EQ(starts.size(), n) << Utf8(c.label);
    const auto& s = starts.back();
    EXPECT_EQ(s.show, c.show) << Utf8(c.label);
    ASSERT_EQ(s.args.size(), 1u) << Utf8(c.label);
    EXPECT_EQ(s.args[0], c.arrives) << Utf8(c.label);
  }
}

TEST(OpenInInternetExplorer, AddressWithControlCharactersOpensNothing) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok()) << "App Paths does not name the stand-in";
  const struct {
    const char* label;
    const wchar_t* address;
  } rows[] = {
      {"CR LF in the path", L"http://127.0.0.1/a\r\nb"},
      {"CR LF and a switch in the query", L"http://127.0.0.1/a?b=\r\n -k"},
      {"LF", L"http://127.0.0.1/a\nb"},
      {"CR", L"http://127.0.0.1/a\rb"},
      {"TAB in the path", L"http://127.0.0.1/a\tb"},
      {"TAB in the query", L"http://127.0.0.1/a?b=\t1"},
      {"start of heading", L"http://127.0.0.1/\x01"},
      {"DEL", L"http://127.0.0.1/a\x7f"},
  };
  for (const auto& r : rows) EXPECT_TRUE(Refused(OpenInInternetExplorer(r.address, SW_SHOWMAXIMIZED))) << r.label;
  // The next start in the log is the plain address that follows: nothing was started before it.
  OpenInInternetExplorer(L"http://127.0.0.1/after.html", SW_SHOWNORMAL);
  const auto starts = standin.WaitForStarts(1, 10000);
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(starts[0].args.size(), 1u);
  EXPECT_EQ(starts[0].args[0], "http://127.0.0.1/after.html");
  EXPECT_EQ(standin.WaitForStarts(2, 200).size(), 1u) << "a refused address started a program";
}

// What a page can hand over besides a web address: with Internet Explorer present none of it
// reaches Internet Explorer (a switch would be read as an option, a file or UNC address would
// open a file, a script address would run a script).
TEST(OpenInInternetExplorer, OnlyAbsoluteWebAddressesWithAHostReachInternetExplorer) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok()) << "App Paths does not name the stand-in";
  const struct {
    const char* label;
    const wchar_t* address;
  } refused[] = {
      {"kiosk switch", L"-k"},
      {"private switch", L"-private"},
      {"file address to a share", L"file://evil.invalid/share/x.hta"},
      {"UNC path", L"\\\\evil.invalid\\share\\x.exe"},
      {"javascript", L"javascript:alert(1)"},
      {"ftp", L"ftp://127.0.0.1/f"},
      {"http without a host", L"http:///x.hta"},
      {"http without slashes", L"http:x.hta"},
      {"backslash where the host begins", L"http://\\evil.invalid\\share\\x.exe"},
  };
  for (const auto& r : refused) EXPECT_TRUE(Refused(OpenInInternetExplorer(r.address, SW_SHOWMAXIMIZED))) << r.label;
  // The next start in the log is the plain address that follows: nothing was started before it.
  const wchar_t after[] = L"HTTPS://127.0.0.1:1/after.html";
  EXPECT_FALSE(Refused(OpenInInternetExplorer(after, SW_SHOWNORMAL)));
  const auto starts = standin.WaitForStarts(1, 10000);
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(starts[0].args.size(), 1u);
  EXPECT_EQ(starts[0].args[0], Utf8(after));
  EXPECT_EQ(standin.WaitForStarts(2, 200).size(), 1u) << "a refused address started a program";
}

TEST(OpenInInternetExplorer, TheSystemLookupFindsTheRegisteredStandIn) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok()) << "App Paths does not name the stand-in";
  EXPECT_EQ(Utf8(FindInternetExplorer(SystemIexploreLookup())), Utf8(standin.path()));
  wchar_t folder[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", folder, MAX_PATH), 0u);
  EXPECT_EQ(Utf8(SystemIexploreLookup().programFiles.value_or(L"(none)")), Utf8(folder));
}

// ---- Helpers: files, folders and registry values that exist for the time of a test. ----

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.rfind(L'\\'));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
  return out;
}

// The start recorder's log (QV_START_LOG), fresh for each object.
class StartLog {
 public:
  StartLog() : m_strPath(ExeFolder() + L"\\start-recorder.log") {
    DeleteFileW(m_strPath.c_str());
    SetEnvironmentVariableW(L"QV_START_LOG", m_strPath.c_str());
  }
  ~StartLog() {
    SetEnvironmentVariableW(L"QV_START_LOG", nullptr);
    DeleteFileW(m_strPath.c_str());
  }
  std::vector<std::string> Read() const { return Lines(qv::test::ReadFileBytes(m_strPath)); }
  // Waits until at least count lines are there (or the time is up).
  std::vector<std::string> WaitFor(size_t count, unsigned timeout_ms) const {
    std::vector<std::string> lines;
    qv::test::PumpUntil([&] { return (lines = Read()).size() >= count; }, timeout_ms);
    return lines;
  }
  void Clear() const { DeleteFileW(m_strPath.c_str()); }

 private:
  std::wstring m_strPath;
};

// The line the start recorder writes for a start of exe with these arguments.
std::string StartLine(int show, const std::wstring& exe, const std::vector<std::string>& args) {
  std::string line = "show=" + std::to_string(show) + " exe=" + Utf8(exe) + " argc=" + std::to_string(args.size());
  for (const std::string& a : args) line += " [" + a + "]";
  return line;
}

// Copies of the start recorder under the given full names, and their folders, removed again when
// the object goes.
class RecorderCopies {
 public:
  explicit RecorderCopies(const std::vector<std::wstring>& files) {
    const std::wstring source = qv::test::BuildTreePath("site/testdata/start_recorder.exe");
    for (const std::wstring& f : files) {
      MakeFolders(f.substr(0, f.rfind(L'\\')));
      m_files.push_back(f);
      m_bOk = CopyFileW(source.c_str(), f.c_str(), FALSE) && m_bOk;
    }
  }
  ~RecorderCopies() {
    for (const std::wstring& f : m_files) DeleteFileW(f.c_str());
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) RemoveDirectoryW(it->c_str());
  }
  bool ok() const { return m_bOk; }

 private:
  void MakeFolders(const std::wstring& folder) {
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    MakeFolders(folder.substr(0, folder.rfind(L'\\')));
    if (CreateDirectoryW(folder.c_str(), nullptr)) m_folders.push_back(folder);
  }
  bool m_bOk = true;
  std::vector<std::wstring> m_files;
  std::vector<std::wstring> m_folders;
};

// Sets the default value of a registry key and gives back what it was (or removes the key it
// created) when the object goes.
class DefaultValueOverride {
 public:
  DefaultValueOverride(HKEY root, const std::wstring& subkey, const std::wstring& value, DWORD type = REG_SZ)
      : m_hRoot(root), m_strSubkey(subkey) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
      return;
    m_bCreated = disposition == REG_CREATED_NEW_KEY;
    wchar_t previous[1024] = {};
    DWORD size = sizeof previous - sizeof previous[0];
    if (RegQueryValueExW(key, nullptr, nullptr, &m_dwPreviousType, reinterpret_cast<BYTE*>(previous), &size) ==
        ERROR_SUCCESS)
      m_previous = std::wstring(previous);
    m_bOk = RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~DefaultValueOverride() {
    if (m_bCreated) {
      RegDeleteKeyW(m_hRoot, m_strSubkey.c_str());
      return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_hRoot, m_strSubkey.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    if (m_previous)
      RegSetValueExW(key, nullptr, 0, m_dwPreviousType, reinterpret_cast<const BYTE*>(m_previous->c_str()),
                     static_cast<DWORD>((m_previous->size() + 1) * sizeof(wchar_t)));
    else
      RegDeleteValueW(key, nullptr);
    RegCloseKey(key);
  }
  bool ok() const { return m_bOk; }

 private:
  HKEY m_hRoot;
  std::wstring m_strSubkey;
  bool m_bOk = false;
  bool m_bCreated = false;
  DWORD m_dwPreviousType = REG_SZ;
  std::optional<std::wstring> m_previous;
};

const wchar_t kTestAppPaths[] = L"Software\\QuorvaneTest\\App Paths\\IEXPLORE.EXE";

// ---- Programs planted under Internet Explorer's name never run. ----

TEST(OpenInInternetExplorer, PlantedIexploreInTheCurrentFolderOrBesideTheExeNeverRuns) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok()) << "App Paths does not name the stand-in";
  StartLog planted;
  const std::wstring cwd = ExeFolder() + L"\\planted-cwd";
  CreateDirectoryW(cwd.c_str(), nullptr);
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(cwd.c_str()));
  const struct {
    const char* label;
    std::wstring folder;
  } rows[] = {
      {"planted in the current folder", cwd},
      {"planted beside the exe", ExeFolder()},
  };
  size_t starts = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    planted.Clear();
    RecorderCopies copies({r.folder + L"\\IEXPLORE.EXE", r.folder + L"\\IEXPLORE.COM"});
    ASSERT_TRUE(copies.ok());
    // Control: a search by the bare name finds a planted copy. Windows and Wine 8 search the
    // current folder and the exe's folder before App Paths; Wine 10 consults App Paths first, so
    // there the bare name reaches the registered program and only the full-path start is shown
    // to pass the planted copies by.
    ShellExecuteW(nullptr, L"open", L"IEXPLORE", L"control", nullptr, SW_SHOWNORMAL);
    std::vector<std::string> control;
    auto registeredStarted = [&] { return standin.WaitForStarts(starts + 1, 0).size() > starts; };
    qv::test::PumpUntil([&] { return !(control = planted.Read()).empty() || registeredStarted(); }, 10000);
    if (control.empty() && registeredStarted()) {
      ++starts;
      std::printf(
          "[ note     ] %s: the bare name reached the App Paths program (this system's search "
          "consults App Paths before the current folder)\n",
          r.label);
    } else {
      ASSERT_EQ(control.size(), 1u) << "the bare name did not reach the planted copy: the control shows nothing";
      EXPECT_NE(control[0].find(" exe=" + Utf8(r.folder) + "\\IEXPLORE."), std::string::npos) << control[0];
    }
    planted.Clear();

    for (int show : {SW_SHOWMAXIMIZED, SW_SHOWNORMAL}) {
      OpenInInternetExplorer(L"http://127.0.0.1/planted.html", show);
      const auto got = standin.WaitForStarts(++starts, 10000);
      ASSERT_EQ(got.size(), starts) << "the registered Internet Explorer was not started";
      EXPECT_EQ(got.back().show, show);
      ASSERT_EQ(got.back().args.size(), 1u);
      EXPECT_EQ(got.back().args[0], "http://127.0.0.1/planted.html");
    }
    EXPECT_EQ(planted.Read(), std::vector<std::string>()) << "a planted copy ran";
  }
  SetCurrentDirectoryW(previous);
  RemoveDirectoryW(cwd.c_str());
}

// ---- Where Internet Explorer is found, and what happens without it. ----

TEST(OpenLink, ReadsTheRegisteredPath) {
  SetEnvironmentVariableW(L"QV_TEST_FOLDER", L"C:\\Test Folder");
  struct Row {
    const char* label;
    std::optional<std::wstring> value;  // nullopt: no key
    DWORD type;
    std::optional<std::wstring> expected;
  } rows[] = {
      {"plain string", L"C:\\Program Files\\Internet Explorer\\iexplore.exe", REG_SZ,
       L"C:\\Program Files\\Internet Explorer\\iexplore.exe"},
      {"expandable string", L"%QV_TEST_FOLDER%\\ie.exe", REG_EXPAND_SZ, L"C:\\Test Folder\\ie.exe"},
      {"plain string is not expanded", L"%QV_TEST_FOLDER%\\ie.exe", REG_SZ, L"%QV_TEST_FOLDER%\\ie.exe"},
      {"a number is no path", L"ab", REG_DWORD, std::nullopt},
      {"no key", std::nullopt, REG_SZ, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    std::optional<DefaultValueOverride> value;
    if (r.value) {
      value.emplace(HKEY_CURRENT_USER, kTestAppPaths, *r.value, r.type);
      ASSERT_TRUE(value->ok());
    }
    EXPECT_EQ(Utf8(ReadDefaultString(HKEY_CURRENT_USER, kTestAppPaths).value_or(L"(none)")),
              Utf8(r.expected.value_or(L"(none)")));
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuorvaneTest\\App Paths");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuorvaneTest");
  SetEnvironmentVariableW(L"QV_TEST_FOLDER", nullptr);
}

TEST(OpenLink, FallbackTable) {
  const std::wstring base = ExeFolder() + L"\\fallback";
  const std::wstring registered = base + L"\\registered\\ie.exe";
  const std::wstring programFiles = base + L"\\Program Files";
  const std::wstring underProgramFiles = programFiles + L"\\Internet Explorer\\iexplore.exe";
  const std::wstring emptyProgramFiles = base + L"\\Empty Program Files";
  const std::wstring browser = base + L"\\browser\\browser.exe";
  RecorderCopies copies({registered, underProgramFiles, browser, emptyProgramFiles + L"\\placeholder.exe"});
  ASSERT_TRUE(copies.ok());
  // The system's default browser for web addresses: the recorder, for the time of the test.
  const std::wstring command = L"\"" + browser + L"\" \"%1\"";
  DefaultValueOverride http(HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command", command);
  DefaultValueOverride https(HKEY_LOCAL_MACHINE, L"Software\\Classes\\https\\shell\\open\\command", command);
  ASSERT_TRUE(http.ok() && https.ok());
  StartLog log;

  enum Registration { kNone, kRegistered, kMissingFile };
  struct Row {
    const char* label;
    Registration app_paths;
    bool program_files;  // a Program Files folder with Internet Explorer in it
    std::wstring address;
    int show;
    std::optional<std::wstring> started;  // the program started with the address as its one argument;
                                          // nullopt: nothing
    const char* arrives = nullptr;        // that argument, when it is not the address as it is
  } rows[] = {
      {"App Paths present", kRegistered, true, L"http://127.0.0.1/a.html", SW_SHOWMAXIMIZED, registered},
      {"App Paths present, other scheme: nothing", kRegistered, true, L"ftp://127.0.0.1/f", SW_SHOWNORMAL,
       std::nullopt},
      {"App Paths present, a switch: nothing", kRegistered, true, L"-k", SW_SHOWNORMAL, std::nullopt},
      {"App Paths names a missing file: Program Files", kMissingFile, true, L"http://127.0.0.1/b.html", SW_SHOWNORMAL,
       underProgramFiles},
      {"only Program Files", kNone, true, L"https://127.0.0.1/c.html", SW_SHOWMAXIMIZED, underProgramFiles},
      {"neither, http: default browser", kNone, false, L"http://127.0.0.1/d.html", SW_SHOWMAXIMIZED, browser},
      {"neither, https: default browser", kNone, false, L"https://127.0.0.1/e.html", SW_SHOWNORMAL, browser},
      {"neither, ftp: nothing", kNone, false, L"ftp://127.0.0.1/f", SW_SHOWNORMAL, std::nullopt},
      {"neither, a program's path: nothing", kNone, false, browser, SW_SHOWNORMAL, std::nullopt},
      {"neither, file address: nothing", kNone, false, L"file:///" + browser, SW_SHOWNORMAL, std::nullopt},
      {"App Paths present, CR LF: nothing", kRegistered, true, L"http://127.0.0.1/g\r\nh", SW_SHOWNORMAL, std::nullopt},
      {"neither, http with TAB: nothing", kNone, false, L"http://127.0.0.1/g\th", SW_SHOWNORMAL, std::nullopt},
      // The default browser's command is "%1" in quotes: a raw quote in the address would end it.
      {"neither, a quote, spaces and a switch: one encoded argument", kNone, false, L"http://127.0.0.1/x\" --evil \"y",
       SW_SHOWNORMAL, browser, "http://127.0.0.1/x%22%20--evil%20%22y"},
      {"neither, a quote at the end: one encoded argument", kNone, false, L"http://127.0.0.1/x\"", SW_SHOWNORMAL,
       browser, "http://127.0.0.1/x%22"},
      {"neither, not ASCII: encoded", kNone, false, L"http://127.0.0.1/\u6e38", SW_SHOWNORMAL, browser,
       "http://127.0.0.1/%E6%B8%B8"},
      {"App Paths present, a quote: one encoded argument", kRegistered, true, L"http://127.0.0.1/x\" -k \"y",
       SW_SHOWNORMAL, registered, "http://127.0.0.1/x%22%20-k%20%22y"},
      {"App Paths present again (marks the end)", kRegistered, false, L"http://127.0.0.1/end.html", SW_SHOWNORMAL,
       registered},
  };
  std::vector<std::string> expected;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    std::optional<DefaultValueOverride> appPaths;
    if (r.app_paths != kNone) {
      appPaths.emplace(HKEY_CURRENT_USER, kTestAppPaths,
                       r.app_paths == kRegistered ? registered : base + L"\\gone.exe");
      ASSERT_TRUE(appPaths->ok());
    }
    const IexploreLookup lookup{HKEY_CURRENT_USER, kTestAppPaths, r.program_files ? programFiles : emptyProgramFiles};
    const HINSTANCE result = OpenLink(r.address.c_str(), r.show, lookup);
    if (!r.started) {
      EXPECT_TRUE(Refused(result)) << "result " << reinterpret_cast<INT_PTR>(result);
      continue;
    }
    EXPECT_FALSE(Refused(result)) << "result " << reinterpret_cast<INT_PTR>(result);
    expected.push_back(StartLine(r.show, *r.started, {r.arrives ? std::string(r.arrives) : Utf8(r.address)}));
    const std::vector<std::string> lines = log.WaitFor(expected.size(), 10000);
    ASSERT_EQ(lines.size(), expected.size()) << "no start recorded";
    EXPECT_EQ(lines.back(), expected.back());
  }
  // Every start, in order: no refused row started anything.
  EXPECT_EQ(log.Read(), expected);
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuorvaneTest\\App Paths");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QuorvaneTest");
}

}  // namespace
