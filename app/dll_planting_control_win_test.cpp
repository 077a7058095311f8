// The control case of the planting test: with the same load order, a plain LoadLibraryW of
// wininet.dll from an exe that did not restrict its DLL search does load the planted copy. If
// this fails, the planting test proves nothing on this system.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DllPlantingControl, PlainLoadPicksUpThePlantedCopy) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder = exe;
  folder = folder.substr(0, folder.rfind(L'\\'));
  const std::wstring marker = folder + L"\\planted-control-loaded.marker";
  DeleteFileW(marker.c_str());
  SetEnvironmentVariableW(L"QV_PLANTED_MARKER", marker.c_str());
  ASSERT_EQ(GetModuleHandleW(L"wininet.dll"), nullptr) << "nothing loaded WinInet before";
  HMODULE m = LoadLibraryW(L"wininet.dll");

  ASSERT_NE(m, nullptr);
  EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "a plain load took the copy beside the exe";
  DeleteFileW(marker.c_str());
}

}  // namespace
