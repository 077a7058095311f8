// The game window: a borderless, resizable top-level window with its own title bar, the game's
// browser below it, link buttons, a settings menu, hiding to the notification area, the F5
// refresh key and a confirmation before exit.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "game/comfort_keys.h"
#include "toolkit/activex/webbrowser.h"
#include "toolkit/win/window_base.h"

// The game browser's event handler: new windows go to Internet Explorer; no 3-D border, no
// scroll bars; no context menu anywhere (the default answer).
class CWebEventHandler final : public CWebBrowserEventHandler {
 public:
  void OnNewWindow(IDispatch** ppDisp, VARIANT_BOOL*& cancel, DWORD dwFlags, BSTR bstrUrlContext,
                   BSTR bstrUrl) override;
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;
};

class CGameWnd : public WindowImplBase {
 public:
  // Copies the game address at once; hLoginWnd receives WM_GAME_CLOSED.
  CGameWnd(const wchar_t* gameUrl, HWND hLoginWnd);
  ~CGameWnd() override;

  LPCWSTR WindowClassName() const override;
  void OnWindowFinished(HWND hWnd) override;
  void OnLayoutReady() override;
  void OnCloseRequest() override;
  void OnControlClick(TNotifyUI& msg) override;
  LPCWSTR SkinFolderName() const override;
  LPCWSTR LayoutFileName() const override;
  LRESULT OnSystemCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnMenuCommand(WPARAM wParam, BOOL& bHandled) override;

  // The notification-area icon (game/game_tray_win.cpp).
  void AddTrayIcon();
  void OnTrayNotify(LPARAM mouseMessage);

  // Fullscreen and page zoom (game/game_comfort_win.cpp). A comfort key pressed while the
  // keyboard focus is in this window.
  void OnComfortKey(qv::game::ComfortKey key);
  // F11: covers the whole monitor without the title bar, or goes back to the placement before.
  void ToggleFullscreen();
  bool IsFullscreen() const { return m_bFullscreen; }
  // The page zoom in percent that the browser last accepted from this window.
  int PageZoom() const { return m_nZoom; }
  // After a refresh: the page gets this window's zoom again, if the player has set one.
  void ReapplyPageZoom();

  // For tests: the window's state.
  const std::wstring& GameUrl() const { return m_strGameUrl; }
  CWebBrowserUI* Browser() const { return m_pBrowser; }
  HANDLE CacheThread() const { return m_hCacheThread; }
  const NOTIFYICONDATAW& TrayIconData() const { return m_trayIconData; }

 private:
  void ShowSettingsMenu();
  void OpenTip();
  void RemoveOwnHook();
  // Removes this window's refresh key and forgets its browser in the process-wide globals.
  void ReleaseRefreshKey();
  void EnterFullscreen();
  void LeaveFullscreen();
  // WM_GETMINMAXINFO and WM_SIZE while fullscreen: the monitor's size allowed, no rounded corners.
  void KeepFullscreenFrame(UINT uMsg, LPARAM lParam);

  HICON m_hIcon = nullptr;
  HWND m_hLoginWnd = nullptr;
  std::wstring m_strGameUrl;
  CWebBrowserUI* m_pBrowser = nullptr;
  CControlUI* m_pBtnRecharge = nullptr;
  CControlUI* m_pBtnHome = nullptr;
  CControlUI* m_pBtnForum = nullptr;
  CControlUI* m_pBtnService = nullptr;
  CControlUI* m_pBtnSettings = nullptr;
  CControlUI* m_pBtnHide = nullptr;
  CLabelUI* m_pTitleLabel = nullptr;
  HANDLE m_hCacheThread = nullptr;
  NOTIFYICONDATAW m_trayIconData;
  CWebEventHandler m_webHandler;
  // The hook this window installed (still installed while not null), and whether the player
  // confirmed the exit; a window destroyed any other way still cleans up after itself.
  HHOOK m_hOwnHook = nullptr;
  bool m_bExitConfirmed = false;
  // Fullscreen: the placement to go back to, the monitor covered, the style bits taken away.
  bool m_bFullscreen = false;
  WINDOWPLACEMENT m_wpWindowed{};
  RECT m_rcFullscreen{};
  LONG m_lFullscreenStyleRemoved = 0;
  // The page zoom; set once the player has zoomed in this window.
  int m_nZoom = qv::game::kZoomDefault;
  bool m_bZoomSet = false;
};
