// The game window's notification-area icon: the icon group IDI_GAME and the data the shell gets
// to add and remove the icon.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace qv::game {

class CTrayIcon {
 public:
  // The data all zero; the icon group loaded at the system's standard icon size (null when
  // loading fails: the icon is then added without a picture).
  CTrayIcon();
  ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Writes the icon's data for `owner` (identifier IDI_GAME, callback WM_TRAY_NOTIFY, the tip cut
  // to its first 127 characters) and asks the shell to add it; the result is not looked at.
  void Add(HWND owner, const std::wstring& tip);
  // Asks the shell to remove the icon with the same data, whether or not it is shown.
  void Remove();

  const NOTIFYICONDATAW& Data() const { return m_trayIconData; }

 private:
  HICON m_hIcon = nullptr;
  NOTIFYICONDATAW m_trayIconData;
};

}  // namespace qv::game
