// The comfort keys' way to the game window that holds the keyboard focus, and the window's
// answer to each: fullscreen (game/fullscreen_win.h) or the page zoom (game/page_zoom_win.h).
#include "game/game_comfort_win.h"

#include "game/game_wnd.h"
#include "game/title_bar.h"
#include "skin/layout_names.h"

using qv::game::ComfortKey;

namespace qv::game {

namespace {

CGameWnd* GameWindowOf(HWND hWnd) { return hWnd ? dynamic_cast<CGameWnd*>(CWindowWnd::FromHandle(hWnd)) : nullptr; }

}  // namespace

void HandleComfortKeystroke(WPARAM vk, LPARAM flags) {
  qv::game::KeyModifiers mods;
  mods.ctrl = GetKeyState(VK_CONTROL) < 0;
  mods.alt = GetKeyState(VK_MENU) < 0;
  ComfortKey key = qv::game::ComfortKeyOf(static_cast<uint32_t>(vk), static_cast<uint32_t>(flags), mods);
  if (key == ComfortKey::None) return;
  HWND focus = GetFocus();
  if (CGameWnd* game = GameWindowOf(focus ? GetAncestor(focus, GA_ROOT) : nullptr)) game->OnComfortKey(key);
}

void ReapplyZoomAfterRefresh(CWebBrowserUI* browser) {
  CGameWnd* game = GameWindowOf(browser ? browser->GetNotifyWindow() : nullptr);
  if (game && game->Browser() == browser) game->ReapplyPageZoom();
}

}  // namespace qv::game

void CGameWnd::OnComfortKey(ComfortKey key) {
  if (key == ComfortKey::None) return;
  if (key == ComfortKey::ToggleFullscreen) {
    ToggleFullscreen();
    return;
  }
  m_zoom.Step(m_pBrowser, key);
}

void CGameWnd::ReapplyPageZoom() { m_zoom.Reapply(m_pBrowser); }

void CGameWnd::ToggleFullscreen() {
  m_fullscreen.Toggle(m_hWnd, qv::game::TitleBarRow(FindControl(qv::skin::kGameTitleLabel)));
}
