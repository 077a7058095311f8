#include "toolkit/win/keyboard_focus_win.h"

#include <algorithm>

#include "toolkit/layout/controls.h"
#include "toolkit/layout/focus_order.h"

namespace qv::win {

namespace {

bool IsOwnThread(HWND h) { return h && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId(); }

// The system's focus rectangle brush: the 8 × 8 checkerboard whose set bits are drawn in the
// background colour (white, with black as text colour), so PATINVERT inverts every pixel with
// x + y even, as toolkit/frame/focus_rect.h draws its dots. Made once for the process.
HBRUSH CheckerBrush() {
  static HBRUSH brush = [] {
    static const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH b = bits ? CreatePatternBrush(bits) : nullptr;
    if (bits) DeleteObject(bits);
    return b;
  }();
  return brush;
}

// The innermost first child of a window: what takes the keyboard when the player clicks into a
// page (the browser's document window).
HWND Innermost(HWND h) {
  while (HWND child = GetWindow(h, GW_CHILD)) {
    if (!IsWindowVisible(child)) break;
    h = child;
  }
  return h;
}

}  // namespace

UINT CKeyboardFocus::FocusMessage() {
  static const UINT message = RegisterWindowMessageW(L"qv.toolkit.keyboard.focus");
  return message;
}

void CKeyboardFocus::Bind(CInputRouter* input, HWND hWnd) {
  m_pInput = input;
  m_hWnd = hWnd;
  m_hPage = nullptr;
  m_under.clear();
  // Hidden until the keyboard is used, in the system's keyboard-cue state of the window and its
  // children too. (SPI_GETKEYBOARDCUES is not asked: Wine answers TRUE by default, and a click
  // would then draw the rectangle.)
  m_bCuesShown = false;
  if (hWnd) SendMessageW(hWnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
}

void CKeyboardFocus::Detach() {
  m_pInput = nullptr;
  m_hWnd = nullptr;
  m_hPage = nullptr;
  m_under.clear();
}

CControlUI* CKeyboardFocus::FocusedButton() const {
  if (!m_pInput) return nullptr;
  CControlUI* focus = m_pInput->GetFocus();
  if (!qv::layout::InterfaceOf<CButtonUI>(focus, u"Button") || !qv::layout::IsShown(focus)) return nullptr;
  return focus;
}

bool CKeyboardFocus::FocusRect(RECT& rc) const {
  if (!m_bCuesShown || !m_hWnd || GetFocus() != m_hWnd) return false;
  CControlUI* button = FocusedButton();
  if (!button) return false;
  const UiRect& r = button->GetRect();
  qv::frame::FrameRect f = qv::frame::FocusRectOf(qv::frame::FrameRect{r.left, r.top, r.right, r.bottom});
  if (f.Width() <= 0 || f.Height() <= 0) return false;
  rc = RECT{f.left, f.top, f.right, f.bottom};
  return true;
}

void CKeyboardFocus::InvalidateFocusRect() {
  if (!m_hWnd) return;
  if (!IsRectEmpty(&m_rcCue)) InvalidateRect(m_hWnd, &m_rcCue, FALSE);
  m_rcCue = RECT{};
  if (CControlUI* button = FocusedButton()) {
    const UiRect& r = button->GetRect();
    qv::frame::FrameRect f = qv::frame::FocusRectOf(qv::frame::FrameRect{r.left, r.top, r.right, r.bottom});
    m_rcCue = RECT{f.left, f.top, f.right, f.bottom};
    if (!IsRectEmpty(&m_rcCue)) InvalidateRect(m_hWnd, &m_rcCue, FALSE);
  }
}

void CKeyboardFocus::SetCues(bool shown) {
  if (m_bCuesShown == shown) return;
  m_bCuesShown = shown;
  InvalidateFocusRect();
}

void CKeyboardFocus::ShowCues() {
  if (!m_hWnd) return;
  // The system answers with WM_UPDATEUISTATE when its state changes; the cues are shown in any case.
  SendMessageW(m_hWnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  SetCues(true);
}

void CKeyboardFocus::FocusChanged(CControlUI* focus) {
  InvalidateFocusRect();
  if (!m_pInput || !m_hWnd || GetFocus() != m_hWnd || !focus) return;
  NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT, qv::layout::AccessibleIdOf(m_pInput->GetRoot(), focus));
}

bool CKeyboardFocus::PreTranslate(const MSG& msg) {
  if (!m_pInput || !m_hWnd || msg.message != WM_KEYDOWN || !msg.hwnd) return false;
  if (msg.hwnd == m_hWnd) return OnKey(msg.wParam, true);
  return IsChild(m_hWnd, msg.hwnd) && OnKey(msg.wParam, false);
}

bool CKeyboardFocus::OnKeyDown(WPARAM vk) { return m_pInput && m_hWnd && OnKey(vk, true); }

bool CKeyboardFocus::OnKey(WPARAM vk, bool own) {
  if (vk != VK_TAB && vk != VK_F6) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  const bool inPage = !own;
  if (vk == VK_TAB) {
    if (!own) return false;  // Tab inside the page is the page's (the browser passed it on)
    CControlUI* next = qv::layout::NextFocus(m_pInput->GetRoot(), m_pInput->GetFocus(), GetKeyState(VK_SHIFT) >= 0);
    if (!next) return false;
    ShowCues();
    m_pInput->SetFocus(next);
    return true;
  }
  // A window without buttons (the pane) is all page: F6 goes to its owner's buttons from anywhere.
  if (inPage || qv::layout::FocusOrder(m_pInput->GetRoot()).empty()) return FocusButtons();
  return FocusPage();
}

bool CKeyboardFocus::FocusButtons() {
  if (!m_pInput || !m_hWnd) return false;
  std::vector<CButtonUI*> order = qv::layout::FocusOrder(m_pInput->GetRoot());
  if (order.empty()) {
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    return IsOwnThread(owner) && SendMessageW(owner, FocusMessage(), kToButtons, 0) == 1;
  }
  CControlUI* focus = m_pInput->GetFocus();
  CControlUI* target = std::find(order.begin(), order.end(), focus) != order.end() ? focus : order.front();
  ShowCues();
  // The window takes the keyboard (its WM_SETFOCUS raises the focus event for a button that had
  // the focus already), then the button.
  if (GetFocus() != m_hWnd) SetFocus(m_hWnd);
  if (!m_pInput) return false;  // the window went while it took the focus
  m_pInput->SetFocus(target);
  return GetFocus() == m_hWnd;
}

bool CKeyboardFocus::FocusPage() {
  if (!m_pInput || !m_hWnd) return false;
  if (m_hPage) {
    return IsWindow(m_hPage) && IsWindowVisible(m_hPage) && IsOwnThread(m_hPage) &&
           SendMessageW(m_hPage, FocusMessage(), kToPage, 0) == 1;
  }
  // The browser host says which window holds its page.
  CControlUI* host = qv::layout::PageHost(m_pInput->GetRoot());
  HWND page = host ? static_cast<HWND>(host->NativeWindow()) : nullptr;
  if (!page || !IsWindow(page) || !IsWindowVisible(page)) return false;
  HWND target = Innermost(page);
  SetFocus(target);
  HWND now = GetFocus();
  return now && (now == target || IsChild(m_hWnd, now));
}

bool CKeyboardFocus::OnMessage(UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lRes) {
  if (uMsg != 0 && uMsg == FocusMessage()) {
    lRes = (wParam == kToPage ? FocusPage() : FocusButtons()) ? 1 : 0;
    return true;
  }
  switch (uMsg) {
    case WM_UPDATEUISTATE:
      if (HIWORD(wParam) & UISF_HIDEFOCUS) {
        if (LOWORD(wParam) == UIS_SET) SetCues(false);
        if (LOWORD(wParam) == UIS_CLEAR) SetCues(true);
      }
      return false;
    case WM_SETFOCUS:
      InvalidateFocusRect();
      if (m_pInput && m_pInput->GetFocus())
        NotifyWinEvent(EVENT_OBJECT_FOCUS, m_hWnd, OBJID_CLIENT,
                       qv::layout::AccessibleIdOf(m_pInput->GetRoot(), m_pInput->GetFocus()));
      return false;
    case WM_KILLFOCUS: InvalidateFocusRect(); return false;
    default: return false;
  }
}

void CKeyboardFocus::DrawCue(HDC hdc) const {
  RECT rc;
  HBRUSH brush = CheckerBrush();
  if (!hdc || !brush || !FocusRect(rc)) return;
  const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0));
  const COLORREF back = SetBkColor(hdc, RGB(255, 255, 255));
  POINT origin;
  SetBrushOrgEx(hdc, 0, 0, &origin);
  HGDIOBJ old = SelectObject(hdc, brush);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  PatBlt(hdc, rc.left, rc.top, w, 1, PATINVERT);
  if (h > 1) PatBlt(hdc, rc.left, rc.bottom - 1, w, 1, PATINVERT);
  if (h > 2) {
    PatBlt(hdc, rc.left, rc.top + 1, 1, h - 2, PATINVERT);
    if (w > 1) PatBlt(hdc, rc.right - 1, rc.top + 1, 1, h - 2, PATINVERT);
  }
  SelectObject(hdc, old);
  SetBrushOrgEx(hdc, origin.x, origin.y, nullptr);
  SetBkColor(hdc, back);
  SetTextColor(hdc, text);
}

void CKeyboardFocus::LayCue(uint32_t* bits, SIZE size) {
  RECT rc;
  if (!bits || m_bCueLaid || !FocusRect(rc)) return;
  qv::frame::DrawFocusDots(qv::frame::PixelBuffer{bits, int(size.cx), int(size.cy)},
                           qv::frame::FrameRect{rc.left, rc.top, rc.right, rc.bottom}, &m_under);
  m_bCueLaid = true;
  m_rcCueLaid = rc;
}

void CKeyboardFocus::LiftCue(uint32_t* bits, SIZE size) {
  m_bCueLaid = false;
  if (!bits) {
    m_under.clear();
    return;
  }
  qv::frame::RestorePixels(qv::frame::PixelBuffer{bits, int(size.cx), int(size.cy)}, &m_under);
}

bool CKeyboardFocus::CueIsCurrent() const {
  RECT rc;
  const bool wanted = FocusRect(rc);
  if (wanted != m_bCueLaid) return false;
  return !wanted || EqualRect(&rc, &m_rcCueLaid);
}

}  // namespace qv::win
