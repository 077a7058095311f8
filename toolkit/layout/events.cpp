/*
 * Turns raw pointer and key input into UiEvents for the hovered, pressed and focused controls of
 * one tree. Hit testing from the root picks the target, but while a press is held, moves and the
 * release go to the pressing control instead. The router's own pointers change before the matching
 * event is sent, so a control that calls back in already sees the new state.
 */
#include "toolkit/layout/events.h"

#include <climits>

#include "toolkit/layout/controls.h"

namespace {

IControlHost* HostOf(CControlUI* root) { return root ? root->GetHost() : nullptr; }

UiEvent Make(UiEventType type, UiPoint pt = {}, uint32_t key = 0) {
  UiEvent e;
  e.type = type;
  e.pt = pt;
  e.key = key;
  return e;
}

}  // namespace

void CInputRouter::SetRoot(CControlUI* root) {
  m_pRoot = root;
  m_pHover = m_pPressed = m_pFocus = nullptr;
  // Until the next mouse call, focus and key events carry (-1,-1) as their point.
  m_ptLast = UiPoint{-1, -1};
}

void CInputRouter::SetHover(CControlUI* control, UiPoint pt) {
  if (control == m_pHover) return;
  CControlUI* old = m_pHover;
  m_pHover = control;
  if (old) old->DoEvent(Make(UiEventType::MouseLeave, pt));
  if (control) control->DoEvent(Make(UiEventType::MouseEnter, pt));
  if (IControlHost* host = HostOf(m_pRoot)) host->HoverChanged(control);
}

void CInputRouter::OnMouseMove(UiPoint pt) {
  m_ptLast = pt;
  if (m_pPressed) {  // the press holds the mouse: only the pressing control hears of it
    m_pPressed->DoEvent(Make(UiEventType::MouseMove, pt));
    return;
  }
  SetHover(m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr, pt);
  if (m_pHover) m_pHover->DoEvent(Make(UiEventType::MouseMove, pt));
}

void CInputRouter::OnButtonDown(UiPoint pt) {
  m_ptLast = pt;
  if (m_pPressed) CancelPress();  // a second press without release (lost button-up)
  CControlUI* target = m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr;
  // Hover comes before the press, so a control gets MouseEnter ahead of ButtonDown even when no
  // move preceded the click.
  SetHover(target, pt);
  if (!target) return;
  if (target->WantsFocus()) SetFocus(target);
  m_pPressed = target;
  if (IControlHost* host = HostOf(m_pRoot)) host->CaptureMouse();
  target->DoEvent(Make(UiEventType::ButtonDown, pt));
}

void CInputRouter::OnButtonUp(UiPoint pt) {
  m_ptLast = pt;
  if (CControlUI* target = m_pPressed) {
    // Cleared before the capture is released: if the release is reported back as lost capture,
    // CancelPress finds no press and sends no PressCancelled on top of ButtonUp.
    m_pPressed = nullptr;
    if (IControlHost* host = HostOf(m_pRoot)) host->ReleaseMouse();
    target->DoEvent(Make(UiEventType::ButtonUp, pt));
  }
  // Hover was frozen during the press, so it is worked out again here, after ButtonUp has reached
  // a control that still counts as hovered.
  SetHover(m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr, pt);
}

void CInputRouter::OnMouseLeave() {
  if (m_pPressed) return;  // captured: the pointer still belongs to the pressing control
  SetHover(nullptr, m_ptLast);
}

// A hidden or disabled control keeps the focus but gets no keys; false tells the caller that the
// key was not used.
bool CInputRouter::OnKeyDown(uint32_t key) {
  if (!m_pFocus || !m_pFocus->IsVisible() || !m_pFocus->IsEnabled()) return false;
  m_pFocus->DoEvent(Make(UiEventType::KeyDown, m_ptLast, key));
  return true;
}

UiCursor CInputRouter::CursorAt(UiPoint pt) const {
  CControlUI* c = m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr;
  return c && c->IsEnabled() && c->WantsHandCursor() ? UiCursor::Hand : UiCursor::Arrow;
}

void CInputRouter::SetFocus(CControlUI* control) {
  if (control == m_pFocus) return;
  CControlUI* old = m_pFocus;
  m_pFocus = control;
  if (old) {
    old->SetFocusedState(false);
    old->DoEvent(Make(UiEventType::KillFocus, m_ptLast));
  }
  if (control) {
    control->SetFocusedState(true);
    control->DoEvent(Make(UiEventType::SetFocus, m_ptLast));
  }
  if (IControlHost* host = HostOf(m_pRoot)) host->FocusChanged(control);
}

void CInputRouter::CancelPress() {
  CControlUI* target = m_pPressed;
  if (!target) return;
  m_pPressed = nullptr;
  if (IControlHost* host = HostOf(m_pRoot)) host->ReleaseMouse();
  target->DoEvent(Make(UiEventType::PressCancelled, m_ptLast));
}

void CInputRouter::Reset() {
  CancelPress();
  SetHover(nullptr, m_ptLast);
  SetFocus(nullptr);
}

// Sends no events, unlike Reset, because the control is going away; only the host is told.
// Removing a container also drops a focused button inside it.
void CInputRouter::Forget(CControlUI* control) {
  if (!control) return;
  IControlHost* host = HostOf(m_pRoot);
  if (qv::layout::IsWithin(m_pPressed, control)) {
    m_pPressed = nullptr;
    if (host) host->ReleaseMouse();
  }
  if (qv::layout::IsWithin(m_pHover, control)) {
    m_pHover = nullptr;
    if (host) host->HoverChanged(nullptr);
  }
  if (qv::layout::IsWithin(m_pFocus, control)) {
    m_pFocus = nullptr;
    if (host) host->FocusChanged(nullptr);
  }
  if (control == m_pRoot) m_pRoot = nullptr;
}
