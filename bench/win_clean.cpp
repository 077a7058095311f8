// Figure 6: one deletion of a generated tree, timed inside the process.
//   win_clean ours PATH   DeleteFolderContents(PATH), the cache cleaner's deletion
//   win_clean rd PATH     cmd /c rd /s /q PATH, started and waited for
// Prints the milliseconds.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "bench/win_util.h"
#include "game/cache_cleaner_win.h"

int main() {
  const auto args = qv::bench::Arguments();
  if (args.size() < 3) return 2;
  const std::wstring& path = args[2];
  double ms = -1;
  if (args[1] == L"ours") {
    ms = qv::bench::TimeMs(1, [&] { qv::game::DeleteFolderContents(path.c_str()); });
  } else {
    std::wstring cmd = L"cmd /c rd /s /q \"" + path + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ms = qv::bench::TimeMs(1, [&] {
      if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
      }
    });
  }
  std::printf("%.3f\n", ms);
  return 0;
}
