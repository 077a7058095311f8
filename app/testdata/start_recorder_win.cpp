// A program that records how it was started, for the link tests: copies of it are planted under
// Internet Explorer's names (IEXPLORE.EXE, IEXPLORE.COM), registered as Internet Explorer or as
// the default browser. Each start appends one UTF-8 line to the file named by QV_START_LOG:
//   show=<wShowWindow or -1> exe=<its own full path> argc=<arguments after the program> [<argument>]...
#include <windows.h>
#include <shellapi.h>

#include <string>

static std::string Utf8(const wchar_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, &out[0], n, nullptr, nullptr);
  return out;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string line = "show=" + std::to_string(show) + " exe=" + Utf8(self) +
                     " argc=" + std::to_string(argc > 0 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) line += " [" + Utf8(argv[i]) + "]";
  line += "\n";
  LocalFree(argv);

  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"QV_START_LOG", path, MAX_PATH) == 0) return 1;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
  return 0;
}
