// The F5 refresh key of the game window: a keyboard hook of the user-interface thread.
#pragma once
#include <windows.h>

class CWebBrowserUI;

namespace qv::game {

// The game browser and the installed hook, set by the game window for the hook procedure.
extern CWebBrowserUI* g_pGameBrowser;
extern HHOOK g_hKeyboardHook;

// WH_KEYBOARD hook procedure: every F5 keyboard message the thread takes from its queue
// refreshes the game browser; F11 and the Ctrl zoom keys go to the focused game window
// (game/game_comfort_win.h); every key is passed on.
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);

// Reloads the browser's page in place (IWebBrowser2::Refresh) when its browser object exists.
void RefreshBrowser(CWebBrowserUI* browser);

}  // namespace qv::game
