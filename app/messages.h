// Private window messages of the launcher and the numbers the toolkit keeps for itself.
// Portable (no <windows.h>) so the numbering rules are checked at compile time everywhere.
#pragma once

namespace qv_msg {
inline constexpr unsigned kUser = 0x0400;  // WM_USER
inline constexpr unsigned kApp = 0x8000;   // WM_APP
}  // namespace qv_msg

// Sent by the login pane's browser handler to the login window; wParam: the zero-terminated
// wide game address, valid only during the call.
inline constexpr unsigned WM_ENTER_GAME = qv_msg::kUser + 1000;
// Posted by the game window to the login window once the player confirmed the exit.
inline constexpr unsigned WM_GAME_CLOSED = qv_msg::kUser + 1001;
// Posted by the page-title fetcher to its game window when the fetch has ended.
inline constexpr unsigned WM_TITLE_READY = qv_msg::kUser + 101;
// Posted by the cache cleaner to its game window when it has finished.
inline constexpr unsigned WM_CACHE_CLEARED = qv_msg::kUser + 102;
// Callback message of the game window's notification-area icon; lParam: the mouse message.
inline constexpr unsigned WM_TRAY_NOTIFY = qv_msg::kUser + 103;

// Numbers the toolkit uses itself: a dedicated window-base handler, the control manager's
// deferred release, and the browser control's two notices to its notification window.
inline constexpr unsigned QV_MSG_TOOLKIT_RESERVED = qv_msg::kUser + 100;
inline constexpr unsigned QV_MSG_DELAYED_RELEASE = qv_msg::kApp + 1;
inline constexpr unsigned QV_MSG_BROWSER_NAVIGATED = qv_msg::kUser + 600;
inline constexpr unsigned QV_MSG_BROWSER_DOCUMENT_DONE = qv_msg::kUser + 601;

inline constexpr unsigned kCustomMessages[] = {WM_ENTER_GAME, WM_GAME_CLOSED, WM_TITLE_READY,
                                               WM_CACHE_CLEARED, WM_TRAY_NOTIFY};
inline constexpr unsigned kReservedMessages[] = {QV_MSG_TOOLKIT_RESERVED, QV_MSG_DELAYED_RELEASE,
                                                 QV_MSG_BROWSER_NAVIGATED,
                                                 QV_MSG_BROWSER_DOCUMENT_DONE};

constexpr bool QvCustomMessagesAreFree() {
  for (unsigned m : kCustomMessages) {
    if (m <= qv_msg::kUser) return false;
    for (unsigned r : kReservedMessages)
      if (m == r) return false;
  }
  return true;
}
static_assert(QvCustomMessagesAreFree(), "a custom message takes a reserved or system number");
static_assert(WM_ENTER_GAME == 2024 && WM_GAME_CLOSED == 2025 && WM_TITLE_READY == 1125 &&
              WM_CACHE_CLEARED == 1126 && WM_TRAY_NOTIFY == 1127);
