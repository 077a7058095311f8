// The DPI a window is shown at, and the scale the toolkit lays it out at.
//
// WindowDpi asks GetDpiForWindow (user32 of Windows 10 1607 and later, loaded by name) and, on older
// systems, the screen's LOGPIXELSX: the system DPI, which is then the scale of every window. A test
// may put a function of its own in place of both, since a test cannot move a window between
// monitors of different DPI.
#pragma once
#include <windows.h>

namespace qv::win {

// The DPI of the window's monitor as the window sees it (96 at 100 %); never below 96: a smaller
// value (a LogPixels below 96, which no Windows setting offers) is taken as 96.
int WindowDpi(HWND hWnd);

// Puts `source` in place of the platform's answer for every window; null restores the platform's.
void SetWindowDpiSourceForTesting(int (*source)(HWND));

}  // namespace qv::win
