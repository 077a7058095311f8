#include "game/fullscreen_win.h"

#include "toolkit/layout/controls.h"

namespace qv::game {

void CFullscreen::Toggle(HWND hWnd, CControlUI* titleBar) {
  if (!IsWindowVisible(hWnd) || IsIconic(hWnd)) return;
  if (m_bOn) {
    Leave(hWnd, titleBar);
  } else {
    Enter(hWnd, titleBar);
  }
}

void CFullscreen::Enter(HWND hWnd, CControlUI* titleBar) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &mi)) return;
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(hWnd, &wp)) return;
  m_wpWindowed = wp;
  m_rcMonitor = mi.rcMonitor;
  m_bOn = true;
  // A maximised window is restored first, by the command the title bar's restore button gives,
  // so that the covered monitor becomes its normal size (a restore from the taskbar then comes
  // back fullscreen) and the maximise and restore buttons stay right for the way back.
  if (IsZoomed(hWnd)) SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  if (titleBar) titleBar->SetVisible(false);
  // No sizing frame while the window covers the monitor.
  const LONG style = GetWindowLongW(hWnd, GWL_STYLE);
  m_lStyleRemoved = style & (WS_CAPTION | WS_THICKFRAME);
  SetWindowLongW(hWnd, GWL_STYLE, style & ~m_lStyleRemoved);
  const RECT& rc = m_rcMonitor;
  SetWindowPos(hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CFullscreen::Leave(HWND hWnd, CControlUI* titleBar) {
  // First, so that the window's own size limits and rounded corners apply again on the way back.
  m_bOn = false;
  SetWindowLongW(hWnd, GWL_STYLE, GetWindowLongW(hWnd, GWL_STYLE) | m_lStyleRemoved);
  m_lStyleRemoved = 0;
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (titleBar) titleBar->SetVisible(true);
  // The normal position first, then maximised again through the maximise command if it was.
  WINDOWPLACEMENT wp = m_wpWindowed;
  wp.length = sizeof wp;
  wp.flags = 0;
  const bool maximised = wp.showCmd == SW_SHOWMAXIMIZED;
  wp.showCmd = SW_SHOWNORMAL;
  SetWindowPlacement(hWnd, &wp);
  if (maximised) SendMessageW(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void CFullscreen::KeepFrame(HWND hWnd, UINT uMsg, LPARAM lParam) const {
  if (!m_bOn) return;
  if (uMsg == WM_GETMINMAXINFO) {
    // The window base limits the size to the work area; fullscreen needs the whole monitor.
    auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!mmi) return;
    const LONG w = m_rcMonitor.right - m_rcMonitor.left;
    const LONG h = m_rcMonitor.bottom - m_rcMonitor.top;
    if (mmi->ptMaxTrackSize.x < w) mmi->ptMaxTrackSize.x = w;
    if (mmi->ptMaxTrackSize.y < h) mmi->ptMaxTrackSize.y = h;
  } else if (uMsg == WM_SIZE) {
    // The window base has just given the window its rounded corners; the monitor's are square.
    SetWindowRgn(hWnd, nullptr, TRUE);
  }
}

}  // namespace qv::game
