// Private window messages of the launcher, checked against the numbers the toolkit keeps for
// itself. Portable (no <windows.h>) so the numbering rules are checked at compile time everywhere.
#pragma once

#include "toolkit/base/toolkit_messages.h"

// Sent by the login pane's browser handler to the login window; wParam: the zero-terminated
// wide game address, valid only during the call.
inline constexpr unsigned WM_ENTER_GAME = qv::msg::kUser + 1000;
// Posted by the game window to the login window once the player confirmed the exit.
inline constexpr unsigned WM_GAME_CLOSED = qv::msg::kUser + 1001;
// Posted by the page-title fetcher to its game window when the fetch has ended.
inline constexpr unsigned WM_TITLE_READY = qv::msg::kUser + 101;
// Posted by the cache cleaner to its game window when it has finished.
inline constexpr unsigned WM_CACHE_CLEARED = qv::msg::kUser + 102;
// Callback message of the game window's notification-area icon; lParam: the mouse message.
inline constexpr unsigned WM_TRAY_NOTIFY = qv::msg::kUser + 103;
// Posted by a page's reachability check to the window of the page when a check has ended; wParam:
// the HTTP status of the answer (0: the site did not answer), lParam: its Retry-After in seconds
// plus one (0: none). See site/reachability_win.h.
inline constexpr unsigned WM_PAGE_CHECKED = qv::msg::kUser + 110;
// Posted by the web login pane to the login window: wParam 1, the login page cannot be reached
// (the notice takes the pane's place); 0, the notice goes.
inline constexpr unsigned WM_PAGE_NOTICE = qv::msg::kUser + 111;
// Posted by the notice's button "重试" to the window whose page it stands for: check at once.
inline constexpr unsigned WM_PAGE_RETRY = qv::msg::kUser + 112;

namespace qv::site {

inline constexpr unsigned kCustomMessages[] = {WM_ENTER_GAME,  WM_GAME_CLOSED,  WM_TITLE_READY, WM_CACHE_CLEARED,
                                               WM_TRAY_NOTIFY, WM_PAGE_CHECKED, WM_PAGE_NOTICE, WM_PAGE_RETRY};

constexpr bool CustomMessagesAreFree() {
  for (unsigned m : kCustomMessages) {
    if (m <= qv::msg::kUser || qv::msg::IsToolkitMessage(m)) return false;
  }
  return true;
}
}  // namespace qv::site

static_assert(qv::site::CustomMessagesAreFree(), "a custom message takes a reserved or system number");
static_assert(WM_ENTER_GAME == 2024 && WM_GAME_CLOSED == 2025 && WM_TITLE_READY == 1125 && WM_CACHE_CLEARED == 1126 &&
              WM_TRAY_NOTIFY == 1127);
