// A program planted under the name of one the launcher starts (IEXPLORE.EXE, IEXPLORE.COM).
// When it runs it appends its own path and command line as one UTF-8 line to the file named by
// QV_PLANTED_LOG, so a test can tell whether, and which copy, was ever started.
#include <windows.h>

#include <string>

static std::string Utf8(const wchar_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, &out[0], n, nullptr, nullptr);
  return out;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string line = Utf8(self) + " | " + Utf8(GetCommandLineW()) + "\n";
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"QV_PLANTED_LOG", path, MAX_PATH) == 0) return 1;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
  return 0;
}
