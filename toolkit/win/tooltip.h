// The tooltip of a toolkit window (internal to the toolkit's window side; one per control
// manager): the common-controls tooltip window, made at the first tip, and the hover tracking
// that times the rest before a tip is shown.
#pragma once
#include <windows.h>

#include "toolkit/layout/controls.h"

namespace qv::win {

class CTooltip {
 public:
  CTooltip() = default;
  ~CTooltip() { Destroy(); }
  CTooltip(const CTooltip&) = delete;
  CTooltip& operator=(const CTooltip&) = delete;

  // The window the tips belong to (the manager's window).
  void Bind(HWND owner) { m_hWndOwner = owner; }
  // Starts the hover and leave tracking unless it runs already (the pointer moved in the window).
  void EnsureTracking();
  // The pointer rested: shows the tip of `under` when that is the hovered control and its tip is
  // not shown already. The tracking has ended.
  void OnMouseHover(CControlUI* under, CControlUI* hover);
  // The pointer left the window: the tracking has ended, the tip goes.
  void OnMouseLeave();
  // The hovered control changed: the tip goes; when the new one has a tip, the rest time counts
  // again from now.
  void HoverChanged(CControlUI* hover);
  // A control (and its subtree) leaves the tree: no pointer to it stays.
  void ControlRemoved(CControlUI* control);
  // Hides the tip that is shown, if any.
  void Hide();
  // Forgets the controls (the tree is going away); the window stays.
  void ForgetControls();
  // Forgets the controls and the window, which is destroyed with its owner.
  void Detach();
  // Hides the tip and destroys the tooltip window.
  void Destroy();

  // The tooltip window, once created (null before the first tooltip).
  HWND GetWindow() const { return m_hwndTooltip; }
  // The control whose tooltip is shown, or null.
  CControlUI* GetControl() const { return m_pTooltipControl; }

 private:
  void Show(CControlUI* control);

  HWND m_hWndOwner = nullptr;
  HWND m_hwndTooltip = nullptr;
  bool m_bToolAdded = false;
  bool m_bMouseTracking = false;
  CControlUI* m_pTooltipControl = nullptr;
  CControlUI* m_pHoverForTip = nullptr;
  DWORD m_dwHoverTime = 400;
};

}  // namespace qv::win
