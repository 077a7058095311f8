// Figure 7: the longest delay of a timer message on the user-interface thread while the
// page-title fetcher and the cache cleaner (their real threads) run, against the same window
// idle for as long.
//   win_timer cache-path      prints the browser cache folder the cleaner empties
//   win_timer run URL         measures
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "site/messages.h"
#include "bench/bench_util.h"
#include "bench/win_util.h"
#include "game/cache_cleaner_win.h"
#include "game/title_fetch_win.h"

namespace {

constexpr UINT kInterval = 10;  // ms
// Zero means no tick has arrived yet, so the first tick of a run only sets the starting point and
// yields no delay.
double g_last = 0;
double g_maxDelay = 0;
int g_ticks = 0;
bool g_titleReady = false, g_cacheCleared = false;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    const double now = qv::bench::NowMs();
    // The delay is the gap between ticks beyond the interval: ticks at 100 and 127 ms give 27 - 10
    // = 17 ms. An early tick gives a negative value and never raises the maximum.
    if (g_last > 0 && now - g_last - kInterval > g_maxDelay) g_maxDelay = now - g_last - kInterval;
    g_last = now;
    ++g_ticks;
    return 0;
  }
  if (msg == WM_TITLE_READY) {
    g_titleReady = true;
    return 0;
  }
  if (msg == WM_CACHE_CLEARED) {
    g_cacheCleared = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Pumps until done() or the time is up; the longest timer delay seen, in ms.
template <typename Done>
double Watch(HWND hwnd, DWORD limitMs, Done done) {
  // Without this reset the second run would count the time between the two runs, when no messages
  // are pumped, as one huge delay.
  g_last = 0;
  g_maxDelay = 0;
  g_ticks = 0;
  SetTimer(hwnd, 1, kInterval, nullptr);
  // The signed difference in the loop stays right when the tick count wraps past zero. GetMessageW
  // blocks, but the repeating timer keeps waking it, so the limit and done() are checked again.
  const DWORD end = GetTickCount() + limitMs;
  MSG msg;
  while (!done() && int(end - GetTickCount()) > 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  KillTimer(hwnd, 1);
  return g_maxDelay;
}

void ReportLate(const char* reason) {
  qv::bench::CheckedRow("7", "responsiveness: longest 10 ms timer delay while fetch+clean run vs idle", 0, 0, "ms", 0,
                        "< 16 ms", false, reason);
}

}  // namespace

int main() {
  const auto args = qv::bench::Arguments();
  if (args.size() > 1 && args[1] == L"cache-path") {
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_INTERNET_CACHE, TRUE)) return 1;
    std::printf("%ls\n", path);
    return 0;
  }
  if (args.size() < 3) return 2;
  qv::bench::StartDeadline(300, ReportLate);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ProbeProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvBenchProbe";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(L"QvBenchProbe", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                            wc.hInstance, nullptr);
  if (!hwnd) return 1;

  const double busyStart = qv::bench::NowMs();
  qv::game::StartTitleThread(args[2], hwnd);
  HANDLE cache = qv::game::StartCacheThread(hwnd);
  const double busyMax = Watch(hwnd, 120000, [] { return g_titleReady && g_cacheCleared; });
  const double busyMs = qv::bench::NowMs() - busyStart;
  const int busyTicks = g_ticks;
  if (cache) {
    WaitForSingleObject(cache, INFINITE);
    CloseHandle(cache);
  }
  const DWORD idleFor = DWORD(busyMs);
  const double idleMax = Watch(hwnd, idleFor, [] { return false; });
  if (!g_titleReady || !g_cacheCleared) {
    ReportLate((std::string("INVALID: the workers did not report (title ") + (g_titleReady ? "yes" : "no") +
                ", cache " + (g_cacheCleared ? "yes" : "no") + ")")
                   .c_str());
    return 0;
  }
  char what[200];
  std::snprintf(what, sizeof what,
                "responsiveness: longest %u ms timer delay while fetch+clean run (%.0f ms, %d ticks) vs idle",
                kInterval, busyMs, busyTicks);
  qv::bench::Row("7", what, busyMax, idleMax, "ms", idleMax > 0 ? busyMax / idleMax : 0, "< 16 ms", busyMax < 16.0,
                 "goal on the absolute delay");
  return 0;
}
