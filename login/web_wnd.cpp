/*
 * Runs the login pane's embedded browser and decides where its navigations go. When the layout is
 * ready, the pane finds the browser control and ties it to the recovery driver and the event
 * handler; LoadLoginPage later sends it to the login page. From then on the browser reports to the
 * handler: a game address is cancelled and passed to the owner window, and other navigations go on
 * to NavigationStarts of the handler's base class. m_hOwnerWnd has to be set before the layout is
 * ready, because its value is copied into the handler at that point.
 */
#include "login/web_wnd.h"

#include <mshtmhst.h>

#include <string>

#include "site/browser_host_info_win.h"
#include "site/endpoints.h"
#include "site/messages.h"
#include "site/shell_open_win.h"
#include "toolkit/base/wide.h"

#include "skin/layout_names.h"

namespace {

// The text of a BSTR up to its first zero character; a null BSTR is the empty text.
std::wstring CopyBstr(BSTR text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace

void CMyWebEventHandler::OnBeforeNavigate(IDispatch* pDisp, VARIANT*& url, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&,
                                          VARIANT_BOOL*& cancel) {
  // An address that is missing or not a BSTR is left alone: it is not compared with the game
  // prefix, and cancel keeps its value.
  if (!url || url->vt != VT_BSTR) return;
  std::wstring address = CopyBstr(url->bstrVal);
  if (!qv::site::IsGameEntryAddress(qv::AsUtf16(address.c_str()))) {
    NavigationStarts(pDisp, url, cancel);
    return;
  }
  // Cancelled first, so the navigation stays cancelled whatever the login window does.
  if (cancel) *cancel = VARIANT_TRUE;
  // SendMessageW returns only after the owner has handled the message, so the pointer into the
  // local string stays valid throughout. A posted message would arrive after the string is gone.
  SendMessageW(m_hTargetWnd, WM_ENTER_GAME, reinterpret_cast<WPARAM>(address.c_str()), 0);
}

void CMyWebEventHandler::OnNewWindow(IDispatch**, VARIANT_BOOL*& cancel, DWORD, BSTR, BSTR bstrUrl) {
  if (cancel) *cancel = VARIANT_TRUE;
  std::wstring address = CopyBstr(bstrUrl);
  if (!qv::site::IsGameEntryAddress(qv::AsUtf16(address.c_str())))
    qv::site::OpenInInternetExplorer(address.c_str(), SW_SHOWMAXIMIZED);
}

void CMyWebEventHandler::OnNewWindow2(IDispatch**, VARIANT_BOOL*& cancel) {
  if (cancel) *cancel = VARIANT_TRUE;
}

HRESULT CMyWebEventHandler::OnShowContextMenu(DWORD dwID, POINT*, IUnknown*, IDispatch*) {
  // E_NOTIMPL lets the control show its own menu; S_OK tells it that the host has dealt with the
  // request, so no menu appears.
  return dwID == CONTEXT_MENU_CONTROL ? E_NOTIMPL : S_OK;
}

HRESULT CMyWebEventHandler::OnGetHostInfo(DOCHOSTUIINFO* pInfo) { return qv::site::FillLauncherHostInfo(pInfo); }

CWebWnd::CWebWnd() = default;

LPCWSTR CWebWnd::WindowClassName() const { return L"游戏登陆器"; }

void CWebWnd::OnWindowFinished(HWND hWnd) {
  m_recovery.Stop();  // no check outlives the pane
  WindowImplBase::OnWindowFinished(hWnd);
  DeleteWhenUnused();
}

// The pane's browser gets its event handler; the login page is requested later (LoadLoginPage).
void CWebWnd::OnLayoutReady() {
  CControlUI* control = FindControl(qv::skin::kBrowser);
  m_webHandler.m_hTargetWnd = m_hOwnerWnd;
  m_pBrowser = qv::layout::InterfaceOf<CWebBrowserUI>(control, u"WebBrowser");
  if (m_pBrowser) {
    m_recovery.Attach(m_hWnd, m_pBrowser);
    m_webHandler.m_pRecovery = &m_recovery;
    m_pBrowser->SetWebBrowserEventHandler(&m_webHandler);
    m_pBrowser->SetNotifyWindow(m_hWnd);
  }
}

LRESULT CWebWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (m_recovery.OnMessage(uMsg, wParam, lParam)) bHandled = TRUE;
  return 0;
}

void CWebWnd::LoadLoginPage() {
  // Without a browser the request is not recorded, so a call made before the layout is ready does
  // not use up the single load.
  if (m_bLoginPageRequested || !m_pBrowser) return;
  m_bLoginPageRequested = true;
  m_pBrowser->Navigate(qv::AsWide(qv::site::URL_LOGIN_PAGE));
}

std::u16string CWebWnd::AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName) {
  return kind == qv::win::AccessibleTextKind::Name && controlName == qv::skin::kBrowser ? std::u16string(kLoginPageName)
                                                                                        : std::u16string();
}

LPCWSTR CWebWnd::SkinFolderName() const { return L""; }

LPCWSTR CWebWnd::LayoutFileName() const { return L"web.xml"; }
