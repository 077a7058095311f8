/*
 * Walks the top-level windows with EnumWindows, handing each callback a search struct through
 * LPARAM. One search gathers all matches in this process, the other stops at the first visible
 * match in a given process. The game-window helpers build on the gathering search and repeat it
 * each time PumpUntil asks, so windows that appear or vanish while messages are dispatched are
 * taken into account.
 */
#include "testing/testsupport/window_query_win.h"

#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"
#include "testing/testsupport/win_test_util.h"

namespace qv::test {

std::string Narrow(const std::wstring& s) { return qv::Utf16ToUtf8(qv::ToUtf16(s)); }

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

std::wstring TextOf(HWND h) {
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
  // ClassOf gives a std::wstring, so this compares the text, case included, and not the pointers.
  if (pid == GetCurrentProcessId() && ClassOf(h) == q->cls && (!q->unowned || !GetWindow(h, GW_OWNER)))
    q->found.push_back(h);
  return TRUE;
}

struct VisibleSearch {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK FindVisible(HWND h, LPARAM lp) {
  auto* q = reinterpret_cast<VisibleSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != q->pid || !IsWindowVisible(h) || ClassOf(h) != q->cls) return TRUE;
  q->found = h;
  // FALSE ends the enumeration, so a later match cannot overwrite this one.
  return FALSE;
}

}  // namespace

HWND VisibleWindowOfClass(DWORD pid, const wchar_t* cls) {
  VisibleSearch q{pid ? pid : GetCurrentProcessId(), cls, nullptr};
  EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

std::vector<HWND> OwnWindowsOfClass(const wchar_t* cls, bool unowned) {
  WindowQuery q{cls, unowned, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

std::vector<HWND> GameWindows() { return OwnWindowsOfClass(L"游戏登陆器", true); }

bool CloseGameWindows(unsigned timeout_ms) {
  // Posted, not sent: the windows handle the close in the pump below, after this loop is done with
  // its list.
  for (HWND g : GameWindows()) PostMessageW(g, WM_CLOSE, 1, 0);
  return PumpUntil([] { return GameWindows().empty(); }, timeout_ms);
}

bool WaitForGameTitles(unsigned timeout_ms) {
  return PumpUntil(
      [] {
        // With no game window the loop has nothing to check and the wait ends with true.
        for (HWND g : GameWindows())
          if (TextOf(g) == L"游戏登陆器") return false;
        return true;
      },
      timeout_ms);
}

}  // namespace qv::test
