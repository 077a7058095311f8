// The web login pane: a borderless 516 × 320 window that the login window owns and keeps over
// itself. Its browser shows the login page; a navigation to a game address is cancelled and
// handed to the login window with WM_ENTER_GAME.
#pragma once
#include <windows.h>

#include "site/page_recovery_win.h"
#include "toolkit/activex/webbrowser.h"
#include "site/messages.h"
#include "toolkit/win/window_base.h"

// The pane browser's event handler.
// The login page's accessible name, in the pane and in the login window that shows it.
inline constexpr char16_t kLoginPageName[] = u"登录页面";

class CMyWebEventHandler final : public qv::site::CRecoveringEventHandler {
 public:
  // The window that receives WM_ENTER_GAME; null until the pane's layout is ready.
  HWND m_hTargetWnd = nullptr;

  // Cancels a navigation to a game address and sends the address to m_hTargetWnd.
  void OnBeforeNavigate(IDispatch* pDisp, VARIANT*& url, VARIANT*& flags, VARIANT*& targetFrameName, VARIANT*& postData,
                        VARIANT*& headers, VARIANT_BOOL*& cancel) override;
  // Never opens a browser window of the control's own; other than game addresses go to IE.
  void OnNewWindow(IDispatch** ppDisp, VARIANT_BOOL*& cancel, DWORD dwFlags, BSTR bstrUrlContext,
                   BSTR bstrUrl) override;
  // The new-window request of a browser without NewWindow3: cancelled; it has no address, so
  // nothing opens.
  void OnNewWindow2(IDispatch** ppDisp, VARIANT_BOOL*& cancel) override;
  // The browser's own menu only on form controls.
  HRESULT OnShowContextMenu(DWORD dwID, POINT* pptPosition, IUnknown* pCommandTarget, IDispatch* pDispObject) override;
  // No 3-D border, no scroll bars.
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;
};

class CWebWnd : public WindowImplBase {
 public:
  CWebWnd();

  LPCWSTR WindowClassName() const override;
  void OnWindowFinished(HWND hWnd) override;
  void OnLayoutReady() override;
  LPCWSTR SkinFolderName() const override;
  LPCWSTR LayoutFileName() const override;
  // The browser is the login page ("登录页面").
  std::u16string AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName) override;
  // The recovery's messages (check results, the Retry-After timer, resume, "重试").
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Starts loading the login page, the first time only (the login window asks once its first
  // frame is on the screen).
  void LoadLoginPage();

  HWND m_hOwnerWnd = nullptr;  // the login window; set by the creator before Create
  CWebBrowserUI* m_pBrowser = nullptr;
  CMyWebEventHandler m_webHandler;
  // While the login page cannot be reached the login window shows the notice in the pane's place:
  // WM_PAGE_NOTICE tells it.
  qv::site::CPageRecoveryDriver m_recovery{
      false, [this](bool shown) { PostMessageW(m_hOwnerWnd, WM_PAGE_NOTICE, shown ? 1 : 0, 0); }};

 private:
  bool m_bLoginPageRequested = false;
};
