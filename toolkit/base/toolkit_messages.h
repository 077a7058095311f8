// Window message numbers the toolkit keeps for itself. Portable (no <windows.h>), so that a
// program's own numbering is checked against them at compile time.
#pragma once

namespace qv::msg {
inline constexpr unsigned kUser = 0x0400;  // WM_USER
inline constexpr unsigned kApp = 0x8000;   // WM_APP
}  // namespace qv::msg

// The window base's dedicated handler: consumed with 0, it never reaches OnCustomMessage.
inline constexpr unsigned QV_MSG_TOOLKIT_RESERVED = qv::msg::kUser + 100;
// Kept free for the control manager's deferred release.
inline constexpr unsigned QV_MSG_DELAYED_RELEASE = qv::msg::kApp + 1;
// The browser control's notices to its notification window: after each navigate operation, and
// after a document completed.
inline constexpr unsigned QV_MSG_BROWSER_NAVIGATED = qv::msg::kUser + 600;
inline constexpr unsigned QV_MSG_BROWSER_DOCUMENT_DONE = qv::msg::kUser + 601;

namespace qv::msg {

inline constexpr unsigned kToolkitMessages[] = {QV_MSG_TOOLKIT_RESERVED, QV_MSG_DELAYED_RELEASE,
                                                QV_MSG_BROWSER_NAVIGATED, QV_MSG_BROWSER_DOCUMENT_DONE};

// True for a number that a program's own window messages must not take.
constexpr bool IsToolkitMessage(unsigned message) {
  for (unsigned m : kToolkitMessages)
    if (m == message) return true;
  return false;
}

}  // namespace qv::msg
