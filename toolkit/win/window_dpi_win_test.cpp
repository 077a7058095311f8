// WindowDpi's three steps through its seam (WindowDpiFrom with platform functions of the test's
// own): GetDpiForWindow where the system has it and it answers, else GetDpiForMonitor on the
// window's monitor, else the system DPI, else 96.
#include <windows.h>

#include <gtest/gtest.h>

#include "toolkit/win/window_dpi.h"

namespace {

// What the stand-ins answer and what they were asked.
struct Answers {
  UINT forWindow = 0;
  HRESULT monitorResult = S_OK;
  UINT forMonitor = 0;
  int system = 0;
  HWND askedWindow = nullptr;
  HMONITOR askedMonitor = nullptr;
  int askedType = -1;
  int calls = 0;
} g_answers;

UINT WINAPI ForWindow(HWND h) {
  g_answers.askedWindow = h;
  ++g_answers.calls;
  return g_answers.forWindow;
}
HRESULT WINAPI ForMonitor(HMONITOR monitor, int type, UINT* x, UINT* y) {
  g_answers.askedMonitor = monitor;
  g_answers.askedType = type;
  ++g_answers.calls;
  *x = *y = g_answers.forMonitor;
  return g_answers.monitorResult;
}
int System() {
  ++g_answers.calls;
  return g_answers.system;
}

TEST(WindowDpi, ThreeStepsEachTakenOnlyWhereTheOneBeforeHasNoAnswer) {
  HWND window = CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  struct Row {
    const char* label;
    bool hasForWindow, hasForMonitor;
    UINT forWindow;
    HRESULT monitorResult;
    UINT forMonitor;
    int system;
    int expected;
    int calls;  // platform functions asked
  } rows[] = {
      {"Windows 10 1607: GetDpiForWindow", true, true, 144, S_OK, 120, 96, 144, 1},
      {"GetDpiForWindow answers 0: the monitor's", true, true, 0, S_OK, 120, 96, 120, 2},
      {"Windows 8.1 to 10 1511: the monitor's DPI", false, true, 0, S_OK, 168, 96, 168, 1},
      {"the monitor's DPI fails: the system DPI", false, true, 0, E_INVALIDARG, 168, 120, 120, 2},
      {"the monitor answers 0: the system DPI", false, true, 0, S_OK, 0, 144, 144, 2},
      {"Windows 8 and older: the system DPI", false, false, 0, S_OK, 0, 192, 192, 1},
      {"nothing answers: 96", false, false, 0, S_OK, 0, 0, 96, 1},
  };
  for (const Row& r : rows) {
    g_answers = Answers{r.forWindow, r.monitorResult, r.forMonitor, r.system};
    qv::win::DpiFunctions f;
    if (r.hasForWindow) f.forWindow = &ForWindow;
    if (r.hasForMonitor) f.forMonitor = &ForMonitor;
    f.system = &System;
    EXPECT_EQ(qv::win::WindowDpiFrom(f, window), r.expected) << r.label;
    EXPECT_EQ(g_answers.calls, r.calls) << r.label;
    if (r.hasForWindow) {
      EXPECT_EQ(g_answers.askedWindow, window) << r.label;
    }
    if (r.hasForMonitor && r.calls > (r.hasForWindow ? 1 : 0)) {
      EXPECT_EQ(g_answers.askedMonitor, monitor) << r.label << ": the window's monitor";
      EXPECT_EQ(g_answers.askedType, 0) << r.label << ": MDT_EFFECTIVE_DPI";
    }
  }
  DestroyWindow(window);
}

TEST(WindowDpi, ThePlatformAnswerIsTheSystemsDpiUnderWine) {
  // Wine has GetDpiForWindow, which answers the prefix's DPI for every window, the screen's too.
  HWND window = CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HDC screen = GetDC(nullptr);
  const int system = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(qv::win::WindowDpi(window), system);
  DestroyWindow(window);
}

}  // namespace
