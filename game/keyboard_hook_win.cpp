#include "game/keyboard_hook_win.h"

#include <exdisp.h>

#include "game/game_comfort_win.h"
#include "toolkit/activex/webbrowser.h"

namespace qv::game {

CWebBrowserUI* g_pGameBrowser = nullptr;
HHOOK g_hKeyboardHook = nullptr;

namespace {
BrowserRefreshFn g_refreshForTest = nullptr;
}

void SetBrowserRefreshForTest(BrowserRefreshFn fn) { g_refreshForTest = fn; }

void RefreshBrowser(CWebBrowserUI* browser) {
  IWebBrowser2* web = browser ? browser->GetWebBrowser2() : nullptr;
  if (!web) return;
  if (g_refreshForTest)
    g_refreshForTest(browser);
  else
    web->Refresh();
}

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0) return CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);
  // HC_ACTION: a keyboard message taken from the queue; HC_NOREMOVE (only peeked) does nothing.
  if (code == HC_ACTION && wParam == VK_F5 && g_pGameBrowser && g_pGameBrowser->GetWebBrowser2()) {
    RefreshBrowser(g_pGameBrowser);
    ReapplyZoomAfterRefresh(g_pGameBrowser);
  }
  // With two game windows two of these hooks are installed, the newer one calling the older one
  // through CallNextHookEx: the comfort keys act in the outermost call only, once per keystroke.
  static int s_nDepth = 0;
  if (code == HC_ACTION && s_nDepth == 0) HandleComfortKeystroke(wParam, lParam);
  ++s_nDepth;
  LRESULT result = CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);
  --s_nDepth;
  return result;
}

}  // namespace qv::game
