// Figure 5: the page-title fetch (FetchPageTitle, the fetcher thread's whole request) of a page
// with the title near its end, against a minimal WinInet read loop of the same page; and the
// growth of the process's private memory during the fetch of the big page.
//   win_fetch URL LABEL ROUNDS
#include <windows.h>
#include <psapi.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/win_util.h"
#include "game/title_fetch.h"
#include "game/title_fetch_win.h"

namespace {

// The baseline: open, connect, GET with the fetch's own header block and agent name, read
// everything into one reused buffer of the fetch's chunk size.
bool PlainRead(const std::wstring& host, INTERNET_PORT port, const std::wstring& path) {
  static const std::u16string headers = qv::game::TitleRequestHeaders(std::u16string(host.begin(), host.end()));
  HINTERNET root = InternetOpenW(L"Http-connect", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET conn =
      root ? InternetConnectW(root, host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0) : nullptr;
  HINTERNET req =
      conn ? HttpOpenRequestW(conn, L"GET", path.c_str(), L"HTTP/1.1", nullptr, nullptr, INTERNET_FLAG_RELOAD, 0)
           : nullptr;
  bool ok = req &&
            HttpSendRequestW(req, reinterpret_cast<const wchar_t*>(headers.c_str()), DWORD(headers.size()), nullptr, 0);
  static char buffer[10240];
  DWORD read = 0;
  while (ok && InternetReadFile(req, buffer, sizeof buffer, &read) && read > 0) {
  }
  if (req) InternetCloseHandle(req);
  if (conn) InternetCloseHandle(conn);
  if (root) InternetCloseHandle(root);
  return ok;
}

// The counter sampled: private bytes where the system keeps them (Windows), else the
// committed size or the working set (Wine fills the fields from the Unix process's figures).
int g_counter = 0;
const char* const kCounterNames[] = {"PrivateUsage", "PagefileUsage", "WorkingSetSize"};

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX m = {};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m);
  return g_counter == 0 ? m.PrivateUsage : g_counter == 1 ? m.PagefileUsage : m.WorkingSetSize;
}

std::atomic<bool> g_sampling{false};
std::atomic<SIZE_T> g_peak{0};

DWORD WINAPI SampleThreadProc(LPVOID) {
  while (g_sampling.load()) {
    const SIZE_T now = PrivateBytes();
    if (now > g_peak.load()) g_peak.store(now);
    Sleep(2);
  }
  return 0;
}

// Private bytes at most above the level before `fn`, sampled every few milliseconds.
double GrowthMiB(const std::function<void()>& fn) {
  const SIZE_T before = PrivateBytes();
  g_peak.store(before);
  g_sampling.store(true);
  HANDLE sampler = CreateThread(nullptr, 0, SampleThreadProc, nullptr, 0, nullptr);
  fn();
  g_sampling.store(false);
  WaitForSingleObject(sampler, INFINITE);
  CloseHandle(sampler);
  const SIZE_T after = PrivateBytes();
  if (after > g_peak.load()) g_peak.store(after);
  return double(g_peak.load() - before) / 1048576.0;
}

std::string g_label;
// The big page's goal is 1.1; the 1 MB page keeps its 1.2.
double g_goal = 1.2;
std::string GoalText() { return g_goal < 1.15 ? "<= 1.1" : "<= 1.2"; }
void ReportLate(const char* reason) {
  qv::bench::CheckedRow("5", "title fetch: " + g_label + " page, title near the end, vs minimal WinInet read loop", 0,
                        0, "ms", 0, GoalText(), false, reason);
}

std::string Spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  char s[64];
  std::snprintf(s, sizeof s, "%.0f-%.0f", v.front(), v.back());
  return s;
}

}  // namespace

int main() {
  const auto args = qv::bench::Arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: win_fetch URL LABEL ROUNDS\n");
    return 2;
  }
  const std::wstring url = args[1];
  std::string label;
  for (wchar_t c : args[2]) label += char(c < 0x80 ? c : '?');
  const int rounds = _wtoi(args[3].c_str());
  g_label = label;
  if (args.size() > 4 && args[4] == L"memory") g_goal = 1.1;  // the big page
  qv::bench::StartDeadline(rounds > 10 ? 120 : 600, ReportLate);
  // http://host:port/path
  const size_t hostStart = url.find(L"//") + 2, pathStart = url.find(L'/', hostStart);
  const std::wstring hostPort = url.substr(hostStart, pathStart - hostStart), path = url.substr(pathStart);
  const size_t colon = hostPort.find(L':');
  const std::wstring host = hostPort.substr(0, colon);
  const INTERNET_PORT port = INTERNET_PORT(_wtoi(hostPort.substr(colon + 1).c_str()));

  bool titleOk = true;
  auto ours = [&] {
    return qv::bench::TimeMs(1, [&] {
      qv::game::StoreGameTitle(L"");
      titleOk = qv::game::FetchPageTitle(url) && qv::game::CopyGameTitle() == L"Quorvane bench title" && titleOk;
    });
  };
  auto base = [&] {
    return qv::bench::TimeMs(1, [&] {
      if (!PlainRead(host, port, path)) titleOk = false;
    });
  };
  // Alternated rounds; the spread of each side and of the per-round ratios goes into the note.
  std::vector<double> a, b, ratios;
  for (int r = 0; r < rounds; ++r) {
    double x, y;
    if (r % 2 == 0) {
      x = ours();
      y = base();
    } else {
      y = base();
      x = ours();
    }
    a.push_back(x);
    b.push_back(y);
    ratios.push_back(y > 0 ? x / y : 0);
  }
  const qv::bench::Pair p{qv::bench::Median(a), qv::bench::Median(b)};
  char note[200];
  std::sort(ratios.begin(), ratios.end());
  std::snprintf(note, sizeof note,
                "%d alternated runs; ours %s ms, baseline %s ms; per-run ratio %.2f-%.2f; same header block", rounds,
                Spread(a).c_str(), Spread(b).c_str(), ratios.front(), ratios.back());
  qv::bench::CheckedRow("5", "title fetch: " + label + " page, title near the end, vs minimal WinInet read loop",
                        p.ours, p.baseline, "ms", p.ratio(), GoalText(), p.ratio() <= g_goal,
                        titleOk ? "" : "INVALID: the fetch did not find the title (or the plain read failed)", note);
  if (args.size() > 4 && args[4] == L"memory") {
    // The sampler must see memory that is taken: 8 MiB written and held for a moment. The
    // first counter that sees it is used.
    auto probe = [] {
      return GrowthMiB([] {
        auto* block = static_cast<char*>(VirtualAlloc(nullptr, 8 << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (block) std::memset(block, 1, 8 << 20);
        Sleep(50);
        VirtualFree(block, 0, MEM_RELEASE);
      });
    };
    while (g_counter < 3 && probe() < 7.5) ++g_counter;
    if (g_counter == 3) {
      qv::bench::CheckedRow("5", "title fetch: private memory growth during the " + label + " fetch", 0, 0, "MiB", 0,
                            "< 4 MiB", false, "INVALID: no memory counter sees an 8 MiB allocation");
      return 0;
    }
    const double ours_mib = GrowthMiB([&] { qv::game::FetchPageTitle(url); });
    const double base_mib = GrowthMiB([&] { PlainRead(host, port, path); });
    qv::bench::Row("5", "title fetch: private memory growth during the " + label + " fetch (baseline: plain read loop)",
                   ours_mib, base_mib, "MiB", ours_mib / 4.0, "< 4 MiB", ours_mib < 4.0,
                   std::string("counter ") + kCounterNames[g_counter] + "; ratio column: growth / 4 MiB");
  }
  return 0;
}
