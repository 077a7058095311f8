// A real window under Wine receives the launcher's private messages with their numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "app/messages.h"

namespace {

// Numbers in order of arrival; global because a window procedure takes no context argument.
std::vector<UINT> g_seen;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Leaves out system messages such as WM_CREATE and WM_PAINT, which lie below WM_USER.
  if (msg >= WM_USER) g_seen.push_back(msg);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// messages.h spells out WM_USER and WM_APP as its own numbers to stay portable, so they are held
// against the real ones here.
TEST(CustomMessages, ValuesMatchWindowsConstants) {
  EXPECT_EQ(WM_ENTER_GAME, static_cast<unsigned>(WM_USER + 1000));
  EXPECT_EQ(WM_GAME_CLOSED, static_cast<unsigned>(WM_USER + 1001));
  EXPECT_EQ(WM_TITLE_READY, static_cast<unsigned>(WM_USER + 101));
  EXPECT_EQ(WM_CACHE_CLEARED, static_cast<unsigned>(WM_USER + 102));
  EXPECT_EQ(WM_TRAY_NOTIFY, static_cast<unsigned>(WM_USER + 103));
  EXPECT_EQ(QV_MSG_DELAYED_RELEASE, static_cast<unsigned>(WM_APP + 1));
}

TEST(CustomMessages, PostedMessageArrivesAtWindow) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvMessageProbe";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hwnd, nullptr);

  // Drops whatever creating the window brought in, so only the posted messages are compared.
  g_seen.clear();
  for (unsigned m : kCustomMessages) ASSERT_TRUE(PostMessageW(hwnd, m, 0, 0));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

  // Posted messages leave the queue in posting order, so the whole sequence must match: 2024,
  // 2025, 1125, 1126, 1127.
  std::vector<UINT> expected(std::begin(kCustomMessages), std::end(kCustomMessages));
  EXPECT_EQ(g_seen, expected);
  DestroyWindow(hwnd);
}

}  // namespace
