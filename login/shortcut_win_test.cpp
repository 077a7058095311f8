// The desktop shortcut as the player meets it: copies of the launcher started from two folders,
// each its own process, each closed as a player closes it.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/testsupport/files_win.h"
#include "testing/testsupport/iexplore_standin_win.h"
#include "testing/testsupport/window_query_win.h"

namespace {

using qv::test::LinkTarget;
using qv::test::Narrow;

// Gives an empty string when the shell cannot name the folder. FALSE keeps the call from creating
// a missing one, so asking changes nothing on the machine under test.
std::wstring Folder(int csidl) {
  wchar_t dir[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, dir, csidl, FALSE)) return L"";
  return dir;
}

// Replaces an existing file. A short write counts as a failure, and the length comes from the
// string, so zero bytes inside it are written too.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
  CloseHandle(f);
  return ok;
}

// Every file of a folder (not recursive) with its bytes.
std::map<std::wstring, std::string> Snapshot(const std::wstring& dir) {
  std::map<std::wstring, std::string> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    // A subfolder is recorded by a marker instead of its contents: a comparison notices it
    // appearing or going, but not a change inside it.
    out[name] =
        (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "<folder>" : qv::test::ReadFileBytes(dir + L"\\" + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// Needs COM initialised on the calling thread, which the fixture's SetUp does. An existing link at
// that path is overwritten.
bool SaveLink(const std::wstring& link_path, const std::wstring& target, const wchar_t* arguments) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  link->SetPath(target.c_str());
  link->SetArguments(arguments);
  link->SetDescription(L"not the launcher's");
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Save(link_path.c_str(), TRUE));
  // Still null when QueryInterface failed, since the && then skips Save.
  if (file) file->Release();
  link->Release();
  return ok;
}

// Polls until the predicate holds or the time is up.
template <typename F>
bool WaitFor(F done, DWORD timeout_ms) {
  // The unsigned subtraction below stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
  // it gives 32 ms.
  const DWORD start = GetTickCount();
  while (!done()) {
    // One last look at the deadline, so a condition that came true during the final sleep still
    // counts.
    if (GetTickCount() - start >= timeout_ms) return done();
    Sleep(20);
  }
  return true;
}

// The class name must match CLoginWnd::WindowClassName. The process id keeps another copy's login
// window from being taken for this one's.
HWND VisibleLoginWindowOf(DWORD pid) { return qv::test::VisibleWindowOfClass(pid, L"GameLoginWnd"); }

// A running copy of the launcher: started from its own folder, closed from its window menu.
class LauncherCopy {
 public:
  explicit LauncherCopy(const std::wstring& exe) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // CreateProcessW may write into the command line, so it gets a buffer of its own; the quotes
    // keep a path with spaces together as one argument.
    std::wstring cmd = L"\"" + exe + L"\"";
    std::wstring dir = exe.substr(0, exe.rfind(L'\\'));
    if (CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &m_pi)) {
      m_bStarted = true;
      CloseHandle(m_pi.hThread);
    }
  }
  ~LauncherCopy() {
    if (!m_bStarted) return;
    // Reached with the process still running when an assertion left the test early or Close timed
    // out. Ending it here keeps it from running on into the next copy's turn or TearDown's
    // deletion of the executables.
    if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_pi.hProcess, 99);
    CloseHandle(m_pi.hProcess);
  }
  // The login window shown: the shortcut is made while it is created.
  HWND WaitForLoginWindow() const {
    HWND h = nullptr;
    if (m_bStarted) WaitFor([&] { return (h = VisibleLoginWindowOf(m_pi.dwProcessId)) != nullptr; }, 20000);
    return h;
  }
  // SC_CLOSE as the taskbar sends it; the exit code, or -1 when the process did not end.
  int Close(HWND login) {
    // Posted, so a launcher that hangs cannot block the test here; the wait below bounds it to 15
    // seconds. CLoginWnd::OnSystemCommand answers SC_CLOSE by ending its message loop.
    PostMessageW(login, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (WaitForSingleObject(m_pi.hProcess, 15000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_pi.hProcess, &code);
    return static_cast<int>(code);
  }

 private:
  PROCESS_INFORMATION m_pi = {};
  bool m_bStarted = false;
};

class DesktopShortcutOfCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    m_strCommon = Folder(CSIDL_COMMON_DESKTOPDIRECTORY);
    m_strUser = Folder(CSIDL_DESKTOPDIRECTORY);
    ASSERT_FALSE(m_strCommon.empty());
    ASSERT_FALSE(m_strUser.empty());
    // Were both the same folder, the launcher's shortcut would also show up as a change to the
    // user's desktop and the last check could not hold.
    ASSERT_NE(m_strCommon, m_strUser);
    const std::wstring built = qv::test::BuildTreePath("app/Quorvane.exe");
    const std::wstring root = qv::test::BuildTreePath("shortcut-copies");
    // The result is not checked: the folder may already be there from an earlier run, as TearDown
    // deletes only the executables in it.
    CreateDirectoryW(root.c_str(), nullptr);
    for (const wchar_t* name : {L"first", L"second"}) {
      std::wstring dir = root + L"\\" + name;
      CreateDirectoryW(dir.c_str(), nullptr);
      std::wstring exe = dir + L"\\Quorvane.exe";
      ASSERT_TRUE(CopyFileW(built.c_str(), exe.c_str(), FALSE)) << Narrow(exe);
      m_copies.push_back(exe);
    }
  }
  void TearDown() override {
    for (const auto& exe : m_copies) DeleteFileW(exe.c_str());
    DeleteFileW((m_strCommon + L"\\Other.lnk").c_str());
    DeleteFileW((m_strCommon + L"\\notes.txt").c_str());
    CoUninitialize();
  }

  std::wstring m_strCommon, m_strUser;
  // In starting order: the test runs them one after another, so the last element is the copy that
  // must own the shortcut at the end.
  std::vector<std::wstring> m_copies;
};

TEST_F(DesktopShortcutOfCopies, TheLastStartedCopyOwnsTheShortcutAndNothingElseIsTouched) {
  const std::wstring link = m_strCommon + L"\\Quorvane.lnk";
  // With no shortcut left from before, the first copy has to create one and cannot pass on an old
  // file.
  DeleteFileW(link.c_str());
  // Other entries of the common desktop: another program's shortcut and a plain file.
  const std::wstring other = m_strCommon + L"\\Other.lnk", notes = m_strCommon + L"\\notes.txt";
  // It points to the first copy on purpose: a launcher that picked out its shortcut by target
  // instead of by file name would touch this one and be caught.
  ASSERT_TRUE(SaveLink(other, m_copies[0], L"--other"));
  // The explicit length carries the text past its embedded zero, where a plain literal would stop
  // after 28 characters: 28, the zero, 6 more and the literal's own terminator make 36.
  ASSERT_TRUE(WriteBytes(notes, std::string("Quorvane.lnk\r\nnot a shortcut\0 bytes", 36)));
  // Both snapshots come after the test's own files are in place and before any launcher starts, so
  // every later difference arose while the copies ran.
  const auto commonBefore = Snapshot(m_strCommon);
  const auto userBefore = Snapshot(m_strUser);

  for (size_t i = 0; i < m_copies.size(); ++i) {
    SCOPED_TRACE(Narrow(m_copies[i]));
    // Lives for one turn of the loop, so the first process is gone before the second starts.
    LauncherCopy copy(m_copies[i]);
    HWND login = copy.WaitForLoginWindow();
    ASSERT_NE(login, nullptr) << "the copy's login window";
    // The first copy makes the shortcut; the second replaces that valid one with its own. The
    // shortcut follows the first frame, so it is waited for.
    WaitFor([&] { return LinkTarget(link) == m_copies[i]; }, 10000);
    // The wait's result is dropped because this check reads the link again and, on failure, prints
    // the target it found.
    EXPECT_EQ(LinkTarget(link), m_copies[i]) << "the shortcut points to the running copy";
    EXPECT_EQ(copy.Close(login), 0) << "exit code";
    EXPECT_EQ(LinkTarget(link), m_copies[i]) << "the shortcut stays after the copy has ended";
  }

  auto commonAfter = Snapshot(m_strCommon);
  ASSERT_EQ(commonAfter.count(L"Quorvane.lnk"), 1u);
  commonAfter.erase(L"Quorvane.lnk");
  auto expected = commonBefore;
  // Taken out of both sides, since the shortcut is the one entry allowed to differ; this also
  // covers an old one that could not be deleted at the start.
  expected.erase(L"Quorvane.lnk");
  // Equal counts, together with each expected name being found below, rule out an extra entry as
  // well as a missing one.
  EXPECT_EQ(commonAfter.size(), expected.size()) << "no other entry appeared or went";
  for (const auto& [name, bytes] : expected) {
    auto it = commonAfter.find(name);
    ASSERT_NE(it, commonAfter.end()) << Narrow(name) << " is gone";
    EXPECT_TRUE(it->second == bytes) << Narrow(name) << " changed";
  }
  EXPECT_EQ(LinkTarget(other), m_copies[0]) << "the other shortcut still points where it did";
  const auto userAfter = Snapshot(m_strUser);
  // Differences are gathered into one string so that a failure lists them all at once. The first
  // loop finds new and changed entries, the second those that went.
  std::string userChanges;
  for (const auto& [name, bytes] : userAfter) {
    auto it = userBefore.find(name);
    if (it == userBefore.end())
      userChanges += " new " + Narrow(name);
    else if (it->second != bytes)
      userChanges += " changed " + Narrow(name);
  }
  for (const auto& [name, bytes] : userBefore)
    if (!userAfter.count(name)) userChanges += " gone " + Narrow(name);
  EXPECT_EQ(userChanges, "") << "the user's own desktop " << Narrow(m_strUser) << " was written to";
}

}  // namespace
