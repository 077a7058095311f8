// The game window's comfort keys through the refresh key's keyboard hook: F11 fullscreen and the
// Ctrl zoom keys, and the zoom kept over a refresh.
#pragma once
#include <windows.h>

class CWebBrowserUI;

namespace qv::game {

// One keystroke taken from the thread's queue (the hook's wParam and lParam): a comfort key acts
// on the game window that holds the keyboard focus, itself or a window inside it; with the focus
// anywhere else nothing happens. The keystroke is never consumed here.
void HandleComfortKeystroke(WPARAM vk, LPARAM flags);

// After the browser's page has been refreshed: its game window applies its zoom again.
void ReapplyZoomAfterRefresh(CWebBrowserUI* browser);

}  // namespace qv::game
