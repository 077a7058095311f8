#include "testing/standins/start_record_win.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"

namespace qv::test {

namespace {

std::string Utf8(const wchar_t* s) { return qv::Utf16ToUtf8(qv::AsUtf16(s)); }

}  // namespace

int RecordStart(const wchar_t* log_variable, bool with_exe) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
  std::string line = "show=" + std::to_string(show);
  if (with_exe) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    line += " exe=" + Utf8(self);
  }
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  line += " argc=" + std::to_string(argc > 0 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) line += " [" + Utf8(argv[i]) + "]";
  line += "\n";
  LocalFree(argv);

  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(log_variable, path, MAX_PATH) == 0) return 1;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
  return 0;
}

}  // namespace qv::test
