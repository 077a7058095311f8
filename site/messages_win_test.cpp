// A real window under Wine receives the launcher's private messages with their numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "site/messages.h"

namespace {

// Global because the window procedure, which the system calls with a fixed signature, fills it and
// the test reads it.
std::vector<UINT> g_seen;

// Messages below WM_USER, such as those of window creation, are left out of the record but still
// reach DefWindowProcW, without which the creation would fail.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= WM_USER) g_seen.push_back(msg);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The numbers other programs and the toolkit see, written out: a change of a name's expression
// that moves a number shows here.
TEST(CustomMessages, NumbersAreTheFixedOnes) {
  const struct {
    const char* name;
    unsigned value;
    unsigned expected;
  } cases[] = {
      {"WM_ENTER_GAME", WM_ENTER_GAME, 2024},
      {"WM_GAME_CLOSED", WM_GAME_CLOSED, 2025},
      {"WM_TITLE_READY", WM_TITLE_READY, 1125},
      {"WM_CACHE_CLEARED", WM_CACHE_CLEARED, 1126},
      {"WM_TRAY_NOTIFY", WM_TRAY_NOTIFY, 1127},
      {"toolkit's own handler", QV_MSG_TOOLKIT_RESERVED, 1124},
      {"deferred release", QV_MSG_DELAYED_RELEASE, 32769},
      {"browser navigated notice", QV_MSG_BROWSER_NAVIGATED, 1624},
      {"browser document notice", QV_MSG_BROWSER_DOCUMENT_DONE, 1625},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(CustomMessages, PostedMessageArrivesAtWindow) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvMessageProbe";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_NE(hwnd, nullptr);

  g_seen.clear();
  for (unsigned m : qv::site::kCustomMessages) ASSERT_TRUE(PostMessageW(hwnd, m, 0, 0));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

  std::vector<UINT> expected(std::begin(qv::site::kCustomMessages), std::end(qv::site::kCustomMessages));
  EXPECT_EQ(g_seen, expected);
  DestroyWindow(hwnd);
}

}  // namespace
