// The game window's notification-area icon: the icon group IDI_GAME and the data the shell gets
// to add and remove the icon, in the size the running shell knows (game/tray_icon_size.h).
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "game/tray_icon_size.h"

namespace qv::game {

class CTrayIcon {
 public:
  // The data all zero; the icon group loaded at the system's standard icon size (null when
  // loading fails: the icon is then added without a picture); "TaskbarCreated" registered.
  CTrayIcon();
  ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Writes the icon's data for `owner` (identifier IDI_GAME, callback WM_TRAY_NOTIFY, the tip cut
  // to its first 127 characters) and asks the shell to add it. True when the shell took it: the
  // icon is then shown until Remove. False when the shell refused (no taskbar yet, a time-out).
  bool Add(HWND owner, const std::wstring& tip);
  // Asks the shell to remove the icon with the same data, whether or not it is shown.
  void Remove();

  // The message a taskbar that has just started sends to every top-level window
  // ("TaskbarCreated"); 0 when it could not be registered.
  UINT TaskbarCreatedMessage() const { return m_uTaskbarCreated; }
  // On that message: a shown icon, which the shell of before took with it, is added again with the
  // same data. False only when the icon was shown and the new shell has it not and refuses it
  // (it then counts as gone); true otherwise, also when no icon is shown (nothing is asked).
  bool AddAgain();

  const NOTIFYICONDATAW& Data() const { return m_trayIconData; }

 private:
  HICON m_hIcon = nullptr;
  NOTIFYICONDATAW m_trayIconData;
  UINT m_uTaskbarCreated = 0;
  bool m_bShown = false;
};

// shell32.dll's version (DllGetVersion, looked up by name as its documentation says); 0.0.0 when
// it is not known.
DllVersion Shell32Version();

// Tests stand in for the shell through this: the function every call of the icon goes to in
// place of Shell_NotifyIconW; null for the shell's own.
using ShellNotifyIconFn = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
void SetShellNotifyIconForTest(ShellNotifyIconFn fn);

}  // namespace qv::game
