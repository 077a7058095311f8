#include "game/keyboard_hook_win.h"

#include <exdisp.h>

#include "game/game_comfort_win.h"
#include "toolkit/base/boundary_guard_win.h"
#include "toolkit/activex/webbrowser.h"

namespace qv::game {

CWebBrowserUI* g_pGameBrowser = nullptr;
HHOOK g_hKeyboardHook = nullptr;

void RefreshBrowser(CWebBrowserUI* browser) {
  IWebBrowser2* web = browser ? browser->GetWebBrowser2() : nullptr;
  if (web) web->Refresh();
}

namespace {

// How many KeyboardHookProc calls are under way on this thread: with two game windows two of
// these hooks are installed, the newer one calling the older one through CallNextHookEx.
int g_nHookDepth = 0;
struct HookDepthLevel {
  HookDepthLevel() { ++g_nHookDepth; }
  ~HookDepthLevel() { --g_nHookDepth; }
  HookDepthLevel(const HookDepthLevel&) = delete;
  HookDepthLevel& operator=(const HookDepthLevel&) = delete;
};

LRESULT KeyboardHookBody(int code, WPARAM wParam, LPARAM lParam, bool outermost) {
  // HC_ACTION: a keyboard message taken from the queue; HC_NOREMOVE (only peeked) does nothing.
  if (code == HC_ACTION && wParam == VK_F5 && g_pGameBrowser && g_pGameBrowser->GetWebBrowser2()) {
    RefreshBrowser(g_pGameBrowser);
    ReapplyZoomAfterRefresh(g_pGameBrowser);
  }
  // The comfort keys act in the outermost call only, once per keystroke.
  if (code == HC_ACTION && outermost) HandleComfortKeystroke(wParam, lParam);
  return CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);
}

}  // namespace

// The hook is called from user32 (through the thread's message retrieval): an exception that
// escapes the refresh or the comfort keys ends at the guard, and the keystroke goes on to the next
// hook and the focused window as if this hook had let it pass. The depth level covers that call
// too, so an older hook never takes it for a keystroke of its own.
LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0) return CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);
  const bool outermost = g_nHookDepth == 0;
  HookDepthLevel level;
  return qv::boundary::GuardHookProc(g_hKeyboardHook, code, wParam, lParam,
                                     [&] { return KeyboardHookBody(code, wParam, lParam, outermost); });
}

}  // namespace qv::game
