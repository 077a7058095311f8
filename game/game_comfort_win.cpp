// Fullscreen and page zoom of the game window.
#include "game/game_comfort_win.h"

#include "game/browser_zoom_win.h"
#include "game/game_wnd.h"
#include "game/title_bar.h"

using qv::game::ComfortKey;

namespace qv::game {

namespace {

CGameWnd* GameWindowOf(HWND hWnd) {
  return hWnd ? dynamic_cast<CGameWnd*>(CWindowWnd::FromHandle(hWnd)) : nullptr;
}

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
  // The window keeps the value only once the browser has taken it.
  const int next = qv::game::NextZoom(m_nZoom, key);
  if (qv::game::ZoomBrowser(m_pBrowser, next)) {
    m_nZoom = next;
    m_bZoomSet = true;
  }
}

void CGameWnd::ReapplyPageZoom() {
  // A page the player never zoomed keeps whatever the browser gives it.
  if (m_bZoomSet) qv::game::ZoomBrowser(m_pBrowser, m_nZoom);
}

void CGameWnd::ToggleFullscreen() {
  // Only a window on the screen changes; one hidden in the tray or minimised stays as it is.
  if (!IsWindowVisible(m_hWnd) || IsIconic(m_hWnd)) return;
  if (m_bFullscreen) {
    LeaveFullscreen();
  } else {
    EnterFullscreen();
  }
}

void CGameWnd::EnterFullscreen() {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi)) return;
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(m_hWnd, &wp)) return;
  m_wpWindowed = wp;
  m_rcFullscreen = mi.rcMonitor;
  m_bFullscreen = true;
  // A maximised window is restored first, by the command the title bar's restore button gives,
  // so that the covered monitor becomes its normal size (a restore from the taskbar then comes
  // back fullscreen) and the maximise and restore buttons stay right for the way back.
  if (IsZoomed(m_hWnd)) SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  if (CControlUI* bar = qv::game::TitleBarRow(FindControl(L"label_title"))) bar->SetVisible(false);
  // No sizing frame while the window covers the monitor.
  const LONG style = GetWindowLongW(m_hWnd, GWL_STYLE);
  m_lFullscreenStyleRemoved = style & (WS_CAPTION | WS_THICKFRAME);
  SetWindowLongW(m_hWnd, GWL_STYLE, style & ~m_lFullscreenStyleRemoved);
  const RECT& rc = m_rcFullscreen;
  SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CGameWnd::LeaveFullscreen() {
  // First, so that the window's own size limits and rounded corners apply again on the way back.
  m_bFullscreen = false;
  SetWindowLongW(m_hWnd, GWL_STYLE, GetWindowLongW(m_hWnd, GWL_STYLE) | m_lFullscreenStyleRemoved);
  m_lFullscreenStyleRemoved = 0;
  SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (CControlUI* bar = qv::game::TitleBarRow(FindControl(L"label_title"))) bar->SetVisible(true);
  // The normal position first, then maximised again through the maximise command if it was.
  WINDOWPLACEMENT wp = m_wpWindowed;
  wp.length = sizeof wp;
  wp.flags = 0;
  const bool maximised = wp.showCmd == SW_SHOWMAXIMIZED;
  wp.showCmd = SW_SHOWNORMAL;
  SetWindowPlacement(m_hWnd, &wp);
  if (maximised) SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

// WM_GETMINMAXINFO (MINMAXINFO* in lParam, already filled by the window base) and WM_SIZE, both
// passed on by the window base: while fullscreen, the monitor's size allowed and the corners square.
void CGameWnd::KeepFullscreenFrame(UINT uMsg, LPARAM lParam) {
  if (!m_bFullscreen) return;
  if (uMsg == WM_GETMINMAXINFO) {
    // The window base limits the size to the work area; fullscreen needs the whole monitor.
    auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!mmi) return;
    const LONG w = m_rcFullscreen.right - m_rcFullscreen.left;
    const LONG h = m_rcFullscreen.bottom - m_rcFullscreen.top;
    if (mmi->ptMaxTrackSize.x < w) mmi->ptMaxTrackSize.x = w;
    if (mmi->ptMaxTrackSize.y < h) mmi->ptMaxTrackSize.y = h;
  } else if (uMsg == WM_SIZE) {
    // The window base has just given the window its rounded corners; the monitor's are square.
    SetWindowRgn(m_hWnd, nullptr, TRUE);
  }
}
