// Links open Internet Explorer with the address as its one argument and the caller's show command.
#include <windows.h>

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "app/shell_open_win.h"
#include "tools/testsupport/iexplore_standin_win.h"
#include "tools/testsupport/win_test_util.h"
#include "tools/testsupport/window_query_win.h"

namespace {

std::string Utf8(const std::wstring& s) { return qvtest::Narrow(s); }

TEST(OpenInInternetExplorer, HostileAddressesArriveAsOneEqualArgument) {
  qvtest::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  const struct {
    const wchar_t* label;
    const wchar_t* address;
    int show;
  } cases[] = {
      {L"plain", L"http://127.0.0.1/pay.html", SW_SHOWMAXIMIZED},
      {L"normal window", L"http://127.0.0.1/forum.php", SW_SHOWNORMAL},
      {L"quotes and a switch", L"http://x/\" -k \"y", SW_SHOWMAXIMIZED},
      {L"backslash before quote", L"http://x/a\\\"b", SW_SHOWMAXIMIZED},
      {L"spaces and tab", L"http://x/a b\tc", SW_SHOWMAXIMIZED},
      {L"leading dash", L"-private", SW_SHOWMAXIMIZED},
      {L"trailing backslashes", L"http://x/a\\\\", SW_SHOWMAXIMIZED},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    OpenInInternetExplorer(c.address, c.show);
    // One at a time, so the log's order is the cases' order.
    auto starts = standin.WaitForStarts(++n, 10000);
    // Must stop the test here, as back() on an empty list is undefined.
    ASSERT_EQ(starts.size(), n) << Utf8(c.label);
    const auto& s = starts.back();
    EXPECT_EQ(s.show, c.show) << Utf8(c.label);
    ASSERT_EQ(s.args.size(), 1u) << Utf8(c.label);
    EXPECT_EQ(s.args[0], Utf8(c.address)) << Utf8(c.label);
  }
}

// ---- Programs planted under Internet Explorer's name never run. ----

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  // Cuts at the last backslash and drops it: C:\t\a.exe gives C:\t, so callers add their own
  // separator.
  return s.substr(0, s.rfind(L'\\'));
}

// A file that cannot be opened reads as empty, so a missing log and an empty one both mean that no
// planted copy has reported.
std::string ReadBytes(const std::wstring& path) {
  std::string out;
  // Shares writing as well, since a planted program may still have the log open for appending.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(f);
  return out;
}

// Copies of the planted program (app/testdata) as IEXPLORE.EXE and IEXPLORE.COM in one folder,
// removed again when the object goes.
class PlantedCopies {
 public:
  explicit PlantedCopies(const std::wstring& folder) {
    const std::wstring source = qvtest::BuildTreePath("app/testdata/planted_program.exe");
    for (const wchar_t* name : {L"IEXPLORE.EXE", L"IEXPLORE.COM"}) {
      // Noted before the copy is tried, so the destructor also removes what a failed copy may have
      // left.
      files_.push_back(folder + L"\\" + name);
      // The copy stands first in the condition, so it is tried even after an earlier failure,
      // while one failure keeps ok_ false. FALSE lets it overwrite leftovers of an earlier run.
      ok_ = CopyFileW(source.c_str(), files_.back().c_str(), FALSE) && ok_;
    }
  }
  ~PlantedCopies() {
    for (const std::wstring& f : files_) DeleteFileW(f.c_str());
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
  std::vector<std::wstring> files_;
};

TEST(OpenInInternetExplorer, PlantedIexploreInTheCurrentFolderOrBesideTheExeNeverRuns) {
  qvtest::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  const std::wstring log = ExeFolder() + L"\\planted-program.log";
  // Programs started from here inherit the environment, which is how the planted copy learns where
  // to write.
  SetEnvironmentVariableW(L"QV_PLANTED_LOG", log.c_str());
  const std::wstring cwd = ExeFolder() + L"\\planted-cwd";
  // The result is not checked, as the folder may be left from an earlier run; the ASSERT on
  // entering it catches a real failure.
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
    DeleteFileW(log.c_str());
    // Lives for one row only, so the copies in the current folder are gone before those beside the
    // exe are planted.
    PlantedCopies planted(r.folder);
    ASSERT_TRUE(planted.ok());
    // Control: a search by the bare name finds the planted copy.
    ShellExecuteW(nullptr, L"open", L"IEXPLORE", L"control", nullptr, SW_SHOWNORMAL);
    // The started program runs on its own time, so its log is polled for up to ten seconds.
    EXPECT_TRUE(qvtest::PumpUntil([&] { return !ReadBytes(log).empty(); }, 10000))
        << "the bare name did not reach the planted copy: the control shows nothing";
    const std::string control = ReadBytes(log);
    // The logged line begins with the program's own path, which shows that this row's copy ran;
    // either extension will do.
    EXPECT_NE(control.find(Utf8(r.folder) + "\\IEXPLORE."), std::string::npos) << control;
    // Removes the control's line, so that anything found at the end of the row was written later.
    DeleteFileW(log.c_str());

    for (int show : {SW_SHOWMAXIMIZED, SW_SHOWNORMAL}) {
      OpenInInternetExplorer(L"http://127.0.0.1/planted.html", show);
      const auto got = standin.WaitForStarts(++starts, 10000);
      ASSERT_EQ(got.size(), starts) << "the registered Internet Explorer was not started";
      EXPECT_EQ(got.back().show, show);
      ASSERT_EQ(got.back().args.size(), 1u);
      EXPECT_EQ(got.back().args[0], "http://127.0.0.1/planted.html");
    }
    EXPECT_EQ(ReadBytes(log), "") << "a planted copy ran";
  }
  // Goes back first: Windows does not remove a folder that is still a process's current directory.
  SetCurrentDirectoryW(previous);
  RemoveDirectoryW(cwd.c_str());
  SetEnvironmentVariableW(L"QV_PLANTED_LOG", nullptr);
}

}  // namespace
