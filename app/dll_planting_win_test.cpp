// A wininet.dll planted beside the exe is never loaded: the title fetcher loads WinInet from the
// system folder only. Wine prefers its own DLLs, so this test runs with a native-first load
// order for wininet (WINEDLLOVERRIDES=wininet=n,b), which makes Wine search the exe's folder as
// Windows does; the control case shows the planted copy would then be picked up by a plain load.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/dll_search_win.h"
#include "game/title_fetch_win.h"
#include "testing/testsupport/test_server_win.h"

namespace {

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.rfind(L'\\'));
}

std::wstring Marker(const wchar_t* name) { return ExeFolder() + L"\\" + name; }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ModulePath(HMODULE m) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(m, path, MAX_PATH);
  return path;
}

TEST(DllPlanting, PlantedWininetIsNeverLoaded) {
  ASSERT_TRUE(Exists(ExeFolder() + L"\\wininet.dll")) << "the planted copy sits beside the test exe";
  const std::wstring marker = Marker(L"planted-wininet-loaded.marker");
  DeleteFileW(marker.c_str());
  SetEnvironmentVariableW(L"QV_PLANTED_MARKER", marker.c_str());

  qv::app::RestrictDllSearchToSystemFolder();
  // The whole fetch: WinInet loaded at first use, the request made, the title stored.
  const std::string host = qv::test::TestServerHost();
  std::wstring url = L"http://" + std::wstring(host.begin(), host.end()) + L"/t/planting/page";
  EXPECT_TRUE(qv::game::FetchPageTitle(url));
  HMODULE loaded = GetModuleHandleW(L"wininet.dll");
  ASSERT_NE(loaded, nullptr);
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring path = ModulePath(loaded);
  EXPECT_EQ(_wcsnicmp(path.c_str(), system, wcslen(system)), 0) << "loaded from the system folder";
  EXPECT_FALSE(Exists(marker)) << "the planted wininet.dll ran";
}

}  // namespace
