// The game window: a borderless, resizable top-level window with its own title bar, the game's
// browser below it, link buttons, a settings menu, hiding to the notification area, the F5
// refresh key and a confirmation before exit.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "game/cache_cleaner_win.h"
#include "game/comfort_keys.h"
#include "game/fullscreen_win.h"
#include "game/page_zoom_win.h"
#include "game/tray_icon_win.h"
#include "site/page_recovery_win.h"
#include "toolkit/activex/webbrowser.h"
#include "toolkit/win/window_base.h"

// The game browser's event handler: new windows go to Internet Explorer; no 3-D border, no
// scroll bars; no context menu anywhere (the default answer).
class CWebEventHandler final : public qv::site::CRecoveringEventHandler {
 public:
  // Every navigation proceeds; the game page's recovery is told about it.
  void OnBeforeNavigate(IDispatch* pDisp, VARIANT*& url, VARIANT*& flags, VARIANT*& targetFrameName, VARIANT*& postData,
                        VARIANT*& headers, VARIANT_BOOL*& cancel) override;
  void OnNewWindow(IDispatch** ppDisp, VARIANT_BOOL*& cancel, DWORD dwFlags, BSTR bstrUrlContext,
                   BSTR bstrUrl) override;
  // The new-window request of a browser without NewWindow3: cancelled; it has no address, so
  // nothing opens.
  void OnNewWindow2(IDispatch** ppDisp, VARIANT_BOOL*& cancel) override;
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;
};

// Each of the window's roles is an object of its own that the window owns: the notification-area
// icon (qv::game::CTrayIcon), the cache cleaner's thread (qv::game::CCacheThread), fullscreen
// (qv::game::CFullscreen) and the page zoom (qv::game::CPageZoom). The window's handlers tie them
// to its controls and messages.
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
  // Never larger than the work area, its minimum size included: the fit rule (FitScale).
  qv::layout::UiScale ChooseScale(int dpi, const RECT& workArea) override;
  // The link buttons are named from the table of site buttons; the game page by the game's title,
  // with the keys that act on it (F5, F11, Ctrl + / - / 0) as its description.
  std::u16string AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName) override;

  // The notification-area icon (game/tray_icon_win.h). True when the shell took the icon.
  bool AddTrayIcon();
  void OnTrayNotify(LPARAM mouseMessage);
  void OnTaskbarCreated();

  // Fullscreen and page zoom (game/fullscreen_win.h, game/page_zoom_win.h). A comfort key pressed
  // while the keyboard focus is in this window (game/game_comfort_win.cpp).
  void OnComfortKey(qv::game::ComfortKey key);
  // F11: covers the whole monitor without the title bar, or goes back to the placement before.
  void ToggleFullscreen();
  bool IsFullscreen() const { return m_fullscreen.IsOn(); }
  // The page zoom in percent that the browser last accepted from this window.
  int PageZoom() const { return m_zoom.Percent(); }
  // After a refresh: the page gets this window's zoom again, if the player has set one.
  void ReapplyPageZoom();

  // The description of the game page: its keys.
  static const char16_t kGamePageKeys[];

  // For tests: the window's state.
  const std::wstring& GameUrl() const { return m_strGameUrl; }
  CWebBrowserUI* Browser() const { return m_pBrowser; }
  HANDLE CacheThread() const { return m_cacheThread.Handle(); }
  const NOTIFYICONDATAW& TrayIconData() const { return m_trayIcon.Data(); }
  // The notice over the browser's area while the game page cannot be reached, else null.
  HWND NoticeWindow() const;

 private:
  // Shows a menu resource's popup at the cursor, owned by this window; the chosen command comes
  // back as WM_COMMAND. takeForeground: the window takes the foreground first (the tray menu of
  // the hidden window), so that the menu closes when the player clicks elsewhere.
  void ShowPopupMenu(UINT menuId, bool takeForeground);
  void OpenTip();
  void RemoveOwnHook();
  // The notice over the browser's area: opened or closed as the game page's recovery says, and
  // kept on the browser's rectangle.
  void ShowNotice(bool shown);
  void PlaceNotice();
  // Removes this window's refresh key and forgets its browser in the process-wide globals.
  void ReleaseRefreshKey();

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
  CWebEventHandler m_webHandler;
  // Destroyed in the reverse order: a running clean's handle is closed first, then the icon goes.
  qv::game::CTrayIcon m_trayIcon;
  qv::game::CCacheThread m_cacheThread;
  // The hook this window installed (still installed while not null), and whether the player
  // confirmed the exit; a window destroyed any other way still cleans up after itself.
  HHOOK m_hOwnHook = nullptr;
  bool m_bExitConfirmed = false;
  qv::game::CFullscreen m_fullscreen;
  qv::game::CPageZoom m_zoom;
  // A game page that failed to load is loaded again once its site answers; one that loaded is
  // never touched again.
  HWND m_hNoticeWnd = nullptr;
  qv::site::CPageRecoveryDriver m_recovery{true, [this](bool shown) { ShowNotice(shown); }};
};
