#include "site/page_recovery_win.h"

#include <utility>

#include "site/messages.h"
#include "toolkit/base/com_ptr_win.h"

namespace qv::site {

namespace {

// The address of an event's URL argument, when it is a text of bounded length.
bool AddressOf(const VARIANT* url, std::wstring& out) {
  if (!url || url->vt != VT_BSTR || !url->bstrVal) return false;
  const UINT length = SysStringLen(url->bstrVal);
  if (length == 0 || length > kMaxCheckAddress) return false;
  out.assign(url->bstrVal, length);
  return true;
}

bool IsWebAddress(const std::wstring& address) {
  auto startsWith = [&](const wchar_t* scheme) {
    for (std::size_t i = 0; scheme[i]; ++i) {
      if (i >= address.size()) return false;
      const wchar_t c = address[i] >= L'A' && address[i] <= L'Z' ? wchar_t(address[i] + 32) : address[i];
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return startsWith(L"http://") || startsWith(L"https://");
}

std::uint32_t StatusOf(const VARIANT* status) {
  if (!status) return 0;
  switch (status->vt) {
    case VT_I4: return static_cast<std::uint32_t>(status->lVal);
    case VT_UI4: return status->ulVal;
    case VT_INT: return static_cast<std::uint32_t>(status->intVal);
    default: return 0;
  }
}

}  // namespace

CPageRecoveryDriver::CPageRecoveryDriver(bool keepLoadedPage, std::function<void(bool)> onNotice)
    : m_recovery(keepLoadedPage), m_onNotice(std::move(onNotice)) {}

CPageRecoveryDriver::~CPageRecoveryDriver() { Stop(); }

void CPageRecoveryDriver::Attach(HWND hWnd, CWebBrowserUI* browser) {
  m_hWnd = hWnd;
  m_pBrowser = browser;
}

bool CPageRecoveryDriver::IsTopLevel(IDispatch* pDisp) const {
  IWebBrowser2* browser = m_pBrowser ? m_pBrowser->GetWebBrowser2() : nullptr;
  if (!pDisp || !browser) return false;
  // The same object answers with the same IUnknown.
  qv::com::ComPtr<IUnknown> a, b;
  return SUCCEEDED(pDisp->QueryInterface(IID_IUnknown, a.PutVoid())) &&
         SUCCEEDED(browser->QueryInterface(IID_IUnknown, b.PutVoid())) && a.Get() == b.Get();
}

void CPageRecoveryDriver::OnBeforeNavigate(IDispatch* pDisp, const VARIANT*, bool cancelled) {
  if (!cancelled && IsTopLevel(pDisp)) m_bErrorSinceStart = false;
}

void CPageRecoveryDriver::OnNavigateError(IDispatch* pDisp, const VARIANT* url, const VARIANT* statusCode) {
  if (m_bStopped || !IsTopLevel(pDisp)) return;
  m_bErrorSinceStart = true;
  const std::uint32_t status = StatusOf(statusCode);
  if (!IsUnreachableStatus(status) && status != kServiceUnavailable) {
    Apply(m_recovery.NavigationFailed(status));
    return;
  }
  std::wstring address;
  if (!AddressOf(url, address) || !IsWebAddress(address)) {
    Apply(m_recovery.GiveUp());
    return;
  }
  m_strPageUrl = std::move(address);
  Apply(m_recovery.NavigationFailed(status));
}

void CPageRecoveryDriver::OnNavigateComplete(IDispatch* pDisp, const VARIANT* url) {
  if (m_bStopped || m_bErrorSinceStart || !IsTopLevel(pDisp)) return;
  std::wstring address;
  if (AddressOf(url, address) && IsWebAddress(address)) Apply(m_recovery.PageLoaded());
}

bool CPageRecoveryDriver::OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_PAGE_CHECKED:
      if (!m_bStopped) Apply(m_recovery.CheckDone(CReachabilityChecker::ResultOf(wParam, lParam)));
      return true;
    case WM_TIMER:
      if (wParam != kRetryAfterTimer) return false;
      if (m_hWnd) KillTimer(m_hWnd, kRetryAfterTimer);
      if (!m_bStopped) Apply(m_recovery.WaitOver());
      return true;
    case WM_POWERBROADCAST:
      // Back from sleep: the network may be back as well. Windows gets its default answer.
      if (!m_bStopped && (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND))
        Apply(m_recovery.CheckSoon());
      return false;
    case WM_PAGE_RETRY:
      if (!m_bStopped) Apply(m_recovery.CheckSoon());
      return true;
    default: return false;
  }
}

void CPageRecoveryDriver::Apply(const RecoveryStep& step) {
  if (m_bStopped) return;
  RecoveryStep now = step;
  bool navigate = false;
  switch (step.action) {
    case RecoveryAction::None: break;
    case RecoveryAction::CheckNow:
    case RecoveryAction::CheckLater:
      if (!m_checker.CheckAfter(m_hWnd, WM_PAGE_CHECKED, m_strPageUrl, step.delayMs)) now = m_recovery.GiveUp();
      break;
    case RecoveryAction::Navigate: navigate = true; break;
    case RecoveryAction::NavigateLater:
      if (!m_hWnd || !SetTimer(m_hWnd, kRetryAfterTimer, step.delayMs, nullptr)) now = m_recovery.GiveUp();
      break;
  }
  if (!now.checking) m_checker.Stop();
  if (now.notice != m_bNoticeShown) {
    m_bNoticeShown = now.notice;
    if (m_onNotice) m_onNotice(now.notice);
  }
  // Last: the browser may report the navigation's events from inside the call, and those go
  // through here again.
  if (navigate) {
    if (m_hWnd) KillTimer(m_hWnd, kRetryAfterTimer);
    if (m_pBrowser) m_pBrowser->Navigate(m_strPageUrl.c_str());
  }
}

void CPageRecoveryDriver::Stop() {
  m_bStopped = true;
  m_checker.Stop();
  if (m_hWnd && IsWindow(m_hWnd)) KillTimer(m_hWnd, kRetryAfterTimer);
}

void CRecoveringEventHandler::OnNavigateError(IDispatch* pDisp, VARIANT*& url, VARIANT*&, VARIANT*& statusCode,
                                              VARIANT_BOOL*&) {
  if (m_pRecovery) m_pRecovery->OnNavigateError(pDisp, url, statusCode);
}

void CRecoveringEventHandler::OnNavigateComplete(IDispatch* pDisp, VARIANT*& url) {
  if (m_pRecovery) m_pRecovery->OnNavigateComplete(pDisp, url);
}

void CRecoveringEventHandler::NavigationStarts(IDispatch* pDisp, VARIANT* url, VARIANT_BOOL* cancel) {
  if (m_pRecovery) m_pRecovery->OnBeforeNavigate(pDisp, url, cancel && *cancel == VARIANT_TRUE);
}

}  // namespace qv::site
