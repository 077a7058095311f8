// The DPI a window is shown at, and the scale the toolkit lays it out at.
//
// WindowDpi asks, in this order, what the system has of: GetDpiForWindow (user32 of Windows 10
// 1607 and later), GetDpiForMonitor on the window's monitor (shcore of Windows 8.1 and later: the
// monitor's own scale on 8.1 to 10 1511, so that a window opened on a second monitor starts at its
// scale), and the screen's LOGPIXELSX, the system DPI, which is then the scale of every window.
// Each step is taken only where the one before it has no answer. A test may put a function of its
// own in place of the whole answer, since a test cannot move a window between monitors of
// different DPI, or give WindowDpiFrom its own platform functions.
#pragma once
#include <windows.h>

namespace qv::win {

// The DPI of the window's monitor as the window sees it (96 at 100 %); never below 96: a smaller
// value (a LogPixels below 96, which no Windows setting offers) is taken as 96.
int WindowDpi(HWND hWnd);

// The platform functions WindowDpi asks, in its order; a null one is a step the system lacks.
struct DpiFunctions {
  UINT(WINAPI* forWindow)(HWND) = nullptr;                             // GetDpiForWindow
  HRESULT(WINAPI* forMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;  // GetDpiForMonitor
  int (*system)() = nullptr;                                           // LOGPIXELSX of the screen
};
// The DPI of the window through those functions: the first step that answers a DPI above 0
// (GetDpiForMonitor asked for the effective DPI of MonitorFromWindow's monitor, nearest), else 96.
int WindowDpiFrom(const DpiFunctions& functions, HWND hWnd);

// Puts `source` in place of the platform's answer for every window; null restores the platform's.
void SetWindowDpiSourceForTesting(int (*source)(HWND));

}  // namespace qv::win
