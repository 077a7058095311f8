/*
 * Add fills one shell data block that stays in the object, so Remove can name the same icon by the
 * window and identifier stored there.
 */
#include "game/tray_icon_win.h"

#include <cstring>
#include <cwchar>

#include "site/messages.h"
#include "skin/resource.h"
#include "toolkit/win/instance.h"

// Add passes this size as cbSize, by which the shell tells the structure's versions apart.
static_assert(sizeof(NOTIFYICONDATAW) == 956, "the icon data with every member up to the balloon icon");

namespace qv::game {

CTrayIcon::CTrayIcon() {
  std::memset(&m_trayIconData, 0, sizeof m_trayIconData);
  m_hIcon = LoadIconW(g_hInstance, MAKEINTRESOURCEW(IDI_GAME));
}

CTrayIcon::~CTrayIcon() {
  if (m_hIcon) {
    DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
  }
}

void CTrayIcon::Add(HWND owner, const std::wstring& tip) {
  m_trayIconData.cbSize = sizeof(NOTIFYICONDATAW);
  m_trayIconData.hWnd = owner;
  m_trayIconData.uID = IDI_GAME;
  m_trayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_trayIconData.uCallbackMessage = WM_TRAY_NOTIFY;
  m_trayIconData.hIcon = m_hIcon;
  const size_t room = sizeof m_trayIconData.szTip / sizeof m_trayIconData.szTip[0];  // 128
  // One place stays free for the terminator: 200 characters give n = 127 and the zero lands in
  // szTip[127]; an empty tip gives n = 0.
  size_t n = tip.size() < room - 1 ? tip.size() : room - 1;
  wmemcpy(m_trayIconData.szTip, tip.c_str(), n);
  m_trayIconData.szTip[n] = L'\0';
  Shell_NotifyIconW(NIM_ADD, &m_trayIconData);
}

void CTrayIcon::Remove() { Shell_NotifyIconW(NIM_DELETE, &m_trayIconData); }

}  // namespace qv::game
