/*
 * Lists the calling process's own top-level windows by class name and reads a window's class and
 * title. OwnWindowsOfClass passes its WindowQuery through EnumWindows to CollectWindow, which
 * appends the matches to it.
 */
#include "tools/testsupport/window_query_win.h"

namespace qvtest {

std::string Narrow(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

std::wstring TextOf(HWND h) {
  // A title longer than 511 characters is cut; without a title the zeroed buffer gives an empty
  // string.
  wchar_t buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

namespace {

struct WindowQuery {
  const wchar_t* cls;
  bool unowned;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND h, LPARAM lp) {
  auto* q = reinterpret_cast<WindowQuery*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  // With unowned false, owned and unowned windows both match.
  if (pid == GetCurrentProcessId() && ClassOf(h) == q->cls && (!q->unowned || !GetWindow(h, GW_OWNER)))
    q->found.push_back(h);
  return TRUE;
}

}  // namespace

std::vector<HWND> OwnWindowsOfClass(const wchar_t* cls, bool unowned) {
  WindowQuery q{cls, unowned, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

std::vector<HWND> GameWindows() { return OwnWindowsOfClass(L"游戏登陆器", true); }

}  // namespace qvtest
