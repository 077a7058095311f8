// The desktop shortcut written into the test prefix's common desktop, read back by the shell.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>

#include "login/desktop_shortcut_win.h"
#include "testing/testsupport/files_win.h"

using namespace qv::login;

namespace {

using qv::test::LinkTarget;

std::wstring CommonDesktopLink(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, dir, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE)) return L"";
  return std::wstring(dir) + L"\\" + name;
}

class DesktopShortcut : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(DesktopShortcut, PointsToTheRunningExeAndIsRewrittenOnEveryStart) {
  const std::wstring link = CommonDesktopLink(L"Quorvane.lnk");
  ASSERT_FALSE(link.empty());
  const std::wstring other = CommonDesktopLink(L"Other.lnk");
  HANDLE h = CreateFileW(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  // A stale file of the same name is replaced.
  h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  for (int start = 0; start < 2; ++start) {
    EXPECT_TRUE(CreateDesktopShortcut()) << "start " << start;
    EXPECT_EQ(LinkTarget(link), std::wstring(exe)) << "start " << start;
  }
  // Shortcuts of other names are never touched.
  EXPECT_NE(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(other.c_str());
}

}  // namespace
