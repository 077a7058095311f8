// The game window's notification-area icon, its two popup menus' commands and the cache command.
#include <cwchar>

#include "site/messages.h"
#include "game/cache_cleaner_win.h"
#include "game/game_wnd.h"
#include "game/keyboard_hook_win.h"
#include "game/title_fetch_win.h"
#include "skin/resource.h"

static_assert(sizeof(NOTIFYICONDATAW) == 956, "the icon data with every member up to the balloon icon");

void CGameWnd::AddTrayIcon() {
  m_trayIconData.cbSize = sizeof(NOTIFYICONDATAW);
  m_trayIconData.hWnd = m_hWnd;
  m_trayIconData.uID = IDI_GAME;
  m_trayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_trayIconData.uCallbackMessage = WM_TRAY_NOTIFY;
  m_trayIconData.hIcon = m_hIcon;
  std::wstring title = qv::game::CopyGameTitle();
  const size_t room = sizeof m_trayIconData.szTip / sizeof m_trayIconData.szTip[0];  // 128
  size_t n = title.size() < room - 1 ? title.size() : room - 1;
  wmemcpy(m_trayIconData.szTip, title.c_str(), n);
  m_trayIconData.szTip[n] = L'\0';
  Shell_NotifyIconW(NIM_ADD, &m_trayIconData);
}

// The icon's mouse messages: right button up opens the tray menu, a double-click brings the
// window back; everything else is ignored.
void CGameWnd::OnTrayNotify(LPARAM mouseMessage) {
  if (mouseMessage == WM_RBUTTONUP) {
    HMENU menu = LoadMenuW(g_hInstance, MAKEINTRESOURCEW(IDR_MENU_ICON));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, 0);
    POINT pt{};
    GetCursorPos(&pt);
    // The hidden window takes the foreground so the menu closes when the player clicks elsewhere.
    SetForegroundWindow(m_hWnd);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
  } else if (mouseMessage == WM_LBUTTONDBLCLK) {
    ::ShowWindow(m_hWnd, SW_SHOW);
    Shell_NotifyIconW(NIM_DELETE, &m_trayIconData);
  }
}

// WM_COMMAND with code 0 (menus); low word of wParam: the command. Claimed unless unknown.
LRESULT CGameWnd::OnMenuCommand(WPARAM wParam, BOOL& bHandled) {
  bHandled = TRUE;
  switch (LOWORD(wParam)) {
    case ID_SET_REFRESH:
      if (m_pBrowser && m_pBrowser->GetWebBrowser2()) {
        qv::game::RefreshBrowser(m_pBrowser);
        ReapplyPageZoom();
      }
      break;
    case ID_SET_CLEARCACHE:
      if (!m_hCacheThread) m_hCacheThread = qv::game::StartCacheThread(m_hWnd);
      break;
    case ID_ICON_EXIT:
      OnCloseRequest();
      break;
    default:
      bHandled = FALSE;
      break;
  }
  return 0;
}
