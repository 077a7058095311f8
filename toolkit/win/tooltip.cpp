/*
 * Times the pointer's rest over a control and shows that control's tip in one common-controls
 * window, created at the first tip and reused. Mouse moves start the tracking; a hover message
 * leads to Show, while a leave, a change of hovered control or the removal of the control leads to
 * Hide. Bind has to come first, since without an owner window neither tracking nor showing does
 * anything. m_pTooltipControl is non-null only while a tip counts as shown.
 */
#include "toolkit/win/tooltip.h"

#include <commctrl.h>

#include <string>

#include "toolkit/base/wide.h"
#include "toolkit/win/instance.h"

namespace qv::win {

void CTooltip::EnsureTracking() {
  if (m_bMouseTracking || !m_hWndOwner) return;
  TRACKMOUSEEVENT tme = {sizeof tme, TME_HOVER | TME_LEAVE, m_hWndOwner, m_dwHoverTime};
  if (TrackMouseEvent(&tme)) m_bMouseTracking = true;
}

void CTooltip::OnMouseHover(CControlUI* under, CControlUI* hover) {
  // Cleared so that the next mouse move can ask for tracking again through EnsureTracking.
  m_bMouseTracking = false;
  if (under && under == hover && under != m_pTooltipControl) Show(under);
}

void CTooltip::OnMouseLeave() {
  m_bMouseTracking = false;
  Hide();
}

void CTooltip::HoverChanged(CControlUI* hover) {
  Hide();
  m_pHoverForTip = hover;
  // The rest time counts from entering a control with a tip: restart the hover tracking. A rest
  // over a control without one shows nothing, so its timing does not matter, and the pointer
  // crossing such controls (buttons, the background) costs no call to the system.
  if (m_bMouseTracking && m_hWndOwner && hover && !hover->GetToolTip().empty()) {
    // A repeated request restarts the hover timer: entering at 300 ms of a 400 ms rest still waits
    // the full 400.
    TRACKMOUSEEVENT tme = {sizeof tme, TME_HOVER | TME_LEAVE, m_hWndOwner, m_dwHoverTime};
    TrackMouseEvent(&tme);
  }
}

void CTooltip::ControlRemoved(CControlUI* control) {
  // Removing a container also hides the tip of a control inside it.
  if (qv::layout::IsWithin(m_pTooltipControl, control)) Hide();
  if (qv::layout::IsWithin(m_pHoverForTip, control)) m_pHoverForTip = nullptr;
}

void CTooltip::Show(CControlUI* control) {
  if (!control || control->GetToolTip().empty() || !m_hWndOwner) return;
  if (!m_hwndTooltip) {
    m_hwndTooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWndOwner, nullptr, g_hInstance, nullptr);
    if (!m_hwndTooltip) return;
    // A new window knows no tool yet, so the next message must add it rather than update it.
    m_bToolAdded = false;
  }
  std::wstring text = qv::ToWide(control->GetToolTip());
  TTTOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = m_hWndOwner;
  // The owner window identifies the single tool, which each control's text and rectangle
  // overwrite.
  ti.uId = reinterpret_cast<UINT_PTR>(m_hWndOwner);
  ti.hinst = g_hInstance;
  ti.lpszText = &text[0];
  const UiRect& r = control->GetRect();
  ti.rect = RECT{r.left, r.top, r.right, r.bottom};
  SendMessageW(m_hwndTooltip, m_bToolAdded ? TTM_SETTOOLINFOW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  m_bToolAdded = true;
  POINT pt;
  GetCursorPos(&pt);
  // Placed before activation, 20 pixels below the cursor: a pointer at (300, 500) gives (300,
  // 520).
  SendMessageW(m_hwndTooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(pt.x, pt.y + 20));
  SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  m_pTooltipControl = control;
  // Later rests use the tooltip window's own initial delay.
  LRESULT delay = SendMessageW(m_hwndTooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0);
  // A zero delay keeps the current rest time, 400 ms at first.
  if (delay > 0) m_dwHoverTime = DWORD(delay);
}

void CTooltip::Hide() {
  if (m_hwndTooltip && m_pTooltipControl) {
    TTTOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = m_hWndOwner;
    // Must match the identity used in Show.
    ti.uId = reinterpret_cast<UINT_PTR>(m_hWndOwner);
    SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  }
  m_pTooltipControl = nullptr;
}

void CTooltip::ForgetControls() {
  m_pTooltipControl = nullptr;
  m_pHoverForTip = nullptr;
}

void CTooltip::Detach() {
  ForgetControls();
  m_hwndTooltip = nullptr;  // destroyed with its owner
}

void CTooltip::Destroy() {
  Hide();
  // The handle may already be dead, as an owned window goes with its owner.
  if (m_hwndTooltip && IsWindow(m_hwndTooltip)) DestroyWindow(m_hwndTooltip);
  m_hwndTooltip = nullptr;
}

}  // namespace qv::win
