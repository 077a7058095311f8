#include "game/alpha_tip_wnd.h"

#include "toolkit/base/wide.h"
#include "skin/layout_names.h"

CAlphaTipWnd::CAlphaTipWnd(const wchar_t* text) : m_strText(text ? text : L"") {}

CAlphaTipWnd::~CAlphaTipWnd() = default;

LPCWSTR CAlphaTipWnd::WindowClassName() const { return L"TipWnd"; }

LPCWSTR CAlphaTipWnd::SkinFolderName() const { return L""; }

LPCWSTR CAlphaTipWnd::LayoutFileName() const { return L"TipWnd.xml"; }

// The object goes with its native window; the manager goes with the object.
void CAlphaTipWnd::OnWindowFinished(HWND) { DeleteWhenUnused(); }

void CAlphaTipWnd::OnLayoutReady() {
  CControlUI* label = FindControl(qv::skin::kTipTextLabel);
  m_pTextLabel = qv::layout::InterfaceOf<CLabelUI>(label, u"Label");
  m_pBkControl = FindControl(qv::skin::kTipBackground);
  if (m_pTextLabel) {
    m_pTextLabel->SetText(qv::AsUtf16(m_strText.c_str()));
    m_pTextLabel->SetTextColor(m_dwTextColor);
    m_pTextLabel->Invalidate();
  }
  if (m_pBkControl && m_pBkControl->GetBkColor() != m_dwBkColor) {
    m_pBkControl->SetBkColor(m_dwBkColor);
    m_pBkControl->Invalidate();
  }
}

// "windowinit" (first paint): the window becomes layered at full opacity, starts fading and is
// announced.
// No other notification does anything; the tip has no click handling.
void CAlphaTipWnd::OnNotification(TNotifyUI& msg) {
  if (msg.sType != L"windowinit") return;
  SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(m_nAlpha), LWA_ALPHA);
  SetTimer(m_hWnd, kFadeTimer, m_uFadeElapse, nullptr);
  // Screen readers announce the notice: its text is an alert.
  m_pm.GetAccessible().Alert(m_pTextLabel);
}

// WM_TIMER (claimed, whatever the timer): one fade step per tick of timer 100. Other messages
// are left to the defaults.
LRESULT CAlphaTipWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (uMsg != WM_TIMER) return 0;
  bHandled = TRUE;
  if (wParam != kFadeTimer) return 0;
  m_nAlpha -= m_nAlpha > 160 ? 10 : 30;
  if (m_nAlpha > 0) {
    SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(m_nAlpha), LWA_ALPHA);
  } else {
    KillTimer(m_hWnd, kFadeTimer);
    DestroyWindow(m_hWnd);  // the object goes once this message has returned; nothing of it is used here
  }
  return 0;
}
