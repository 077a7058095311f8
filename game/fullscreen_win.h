// The game window's fullscreen state (F11): the window covers its whole monitor without the title
// bar and goes back to the placement it had, maximised or not.
#pragma once
#include <windows.h>

class CControlUI;

namespace qv::game {

class CFullscreen {
 public:
  bool IsOn() const { return m_bOn; }
  // Enters or leaves fullscreen for the window; titleBar is the row hidden meanwhile (null when the
  // layout has none). Only a window on the screen changes; one hidden in the tray or minimised
  // stays as it is.
  void Toggle(HWND hWnd, CControlUI* titleBar);
  // WM_GETMINMAXINFO (MINMAXINFO* in lParam, already filled by the window base) and WM_SIZE, both
  // passed on by the window base: while fullscreen, the monitor's size allowed and the corners square.
  void KeepFrame(HWND hWnd, UINT uMsg, LPARAM lParam) const;

 private:
  void Enter(HWND hWnd, CControlUI* titleBar);
  void Leave(HWND hWnd, CControlUI* titleBar);

  // Whether fullscreen, the placement to go back to, the monitor covered, the style bits taken away.
  bool m_bOn = false;
  WINDOWPLACEMENT m_wpWindowed{};
  RECT m_rcMonitor{};
  LONG m_lStyleRemoved = 0;
};

}  // namespace qv::game
