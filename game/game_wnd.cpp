#include "game/game_wnd.h"

#include "site/browser_host_info_win.h"
#include "site/endpoints.h"
#include "site/messages.h"
#include "site/shell_open_win.h"
#include "toolkit/base/wide.h"
#include "game/alpha_tip_wnd.h"
#include "game/keyboard_hook_win.h"
#include "game/title_fetch_win.h"
#include "skin/layout_names.h"
#include "site/notice_wnd.h"
#include "skin/resource.h"

// The game window's keys, as a screen reader tells them with the game page (README "For players").
const char16_t CGameWnd::kGamePageKeys[] =
    u"F5 刷新游戏页面；F11 全屏或退出全屏；Ctrl + 加号 放大，Ctrl + 减号 缩小，Ctrl + 0 恢复 100%";

void CWebEventHandler::OnNewWindow(IDispatch**, VARIANT_BOOL*& cancel, DWORD, BSTR, BSTR bstrUrl) {
  if (cancel) *cancel = VARIANT_TRUE;
  std::wstring address = bstrUrl ? std::wstring(bstrUrl) : std::wstring();
  qv::site::OpenInInternetExplorer(address.c_str(), SW_SHOWMAXIMIZED);
}

void CWebEventHandler::OnNewWindow2(IDispatch**, VARIANT_BOOL*& cancel) {
  if (cancel) *cancel = VARIANT_TRUE;
}

void CWebEventHandler::OnBeforeNavigate(IDispatch* pDisp, VARIANT*& url, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&,
                                        VARIANT_BOOL*& cancel) {
  NavigationStarts(pDisp, url, cancel);
}

HRESULT CWebEventHandler::OnGetHostInfo(DOCHOSTUIINFO* pInfo) { return qv::site::FillLauncherHostInfo(pInfo); }

// The tray icon's data starts all zero and its icon is loaded with the members.
CGameWnd::CGameWnd(const wchar_t* gameUrl, HWND hLoginWnd) : m_hLoginWnd(hLoginWnd), m_strGameUrl(gameUrl) {}

// The members go in reverse order: the cache cleaner's handle is closed (a clean still running is
// not waited for), then the icon released.
CGameWnd::~CGameWnd() = default;

LPCWSTR CGameWnd::WindowClassName() const { return L"游戏登陆器"; }

LPCWSTR CGameWnd::SkinFolderName() const { return L""; }

LPCWSTR CGameWnd::LayoutFileName() const { return L"GameWnd.xml"; }

qv::layout::UiScale CGameWnd::ChooseScale(int dpi, const RECT& workArea) { return FitScale(dpi, workArea); }

// This window's own hook: with two game windows the stored handle may be the other one's.
void CGameWnd::RemoveOwnHook() {
  if (!m_hOwnHook) return;
  UnhookWindowsHookEx(m_hOwnHook);
  if (qv::game::g_hKeyboardHook == m_hOwnHook) qv::game::g_hKeyboardHook = nullptr;
  m_hOwnHook = nullptr;
}

void CGameWnd::ReleaseRefreshKey() {
  RemoveOwnHook();
  // No hook may reach this window's browser once the window is gone.
  if (m_pBrowser && qv::game::g_pGameBrowser == m_pBrowser) qv::game::g_pGameBrowser = nullptr;
}

void CGameWnd::OnWindowFinished(HWND hWnd) {
  ReleaseRefreshKey();
  m_recovery.Stop();  // no check outlives the window
  if (!m_bExitConfirmed) {
    // Destroyed without the confirmation (a WM_CLOSE from outside, say): the player must not be
    // left with an invisible process, so the icon goes and the login window comes back.
    m_trayIcon.Remove();
    PostMessageW(m_hLoginWnd, WM_GAME_CLOSED, 0, 0);
  }
  WindowImplBase::OnWindowFinished(hWnd);
  DeleteWhenUnused();
}

// Runs inside the window's creation: title fetch, browser, title label, maximise, refresh key.
void CGameWnd::OnLayoutReady() {
  qv::game::StartTitleThread(m_strGameUrl, m_hWnd);

  CControlUI* web = FindControl(qv::skin::kBrowser);
  m_pBrowser = qv::layout::InterfaceOf<CWebBrowserUI>(web, u"WebBrowser");
  m_pBtnRecharge = FindControl(qv::skin::kGameRechargeButton);
  m_pBtnHome = FindControl(qv::skin::kGameHomeButton);
  m_pBtnForum = FindControl(qv::skin::kGameForumButton);
  m_pBtnService = FindControl(qv::skin::kGameServiceButton);
  m_pBtnSettings = FindControl(qv::skin::kGameSettingsButton);
  m_pBtnHide = FindControl(qv::skin::kGameHideButton);
  CControlUI* label = FindControl(qv::skin::kGameTitleLabel);
  m_pTitleLabel = qv::layout::InterfaceOf<CLabelUI>(label, u"Label");

  qv::game::g_pGameBrowser = m_pBrowser;
  if (m_pBrowser) {
    m_recovery.Attach(m_hWnd, m_pBrowser);
    m_webHandler.m_pRecovery = &m_recovery;
    m_pBrowser->SetWebBrowserEventHandler(&m_webHandler);
    m_pBrowser->SetNotifyWindow(m_hWnd);
    m_pBrowser->Navigate(m_strGameUrl.c_str());
  }

  if (m_pTitleLabel) {
    std::wstring title = qv::game::CopyGameTitle();
    m_pTitleLabel->SetText(qv::AsUtf16(title.c_str()));
  }

  PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);

  m_hOwnHook = SetWindowsHookExW(WH_KEYBOARD, qv::game::KeyboardHookProc, nullptr, GetCurrentThreadId());
  qv::game::g_hKeyboardHook = m_hOwnHook;
}

std::u16string CGameWnd::AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName) {
  using qv::win::AccessibleTextKind;
  if (controlName == qv::skin::kBrowser) {
    if (kind == AccessibleTextKind::Name) return m_pTitleLabel ? m_pTitleLabel->GetText() : std::u16string();
    if (kind == AccessibleTextKind::Description) return kGamePageKeys;
    return {};
  }
  return kind == AccessibleTextKind::Name ? std::u16string(qv::site::SiteButtonLabel(controlName)) : std::u16string();
}

void CGameWnd::OnControlClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (qv::site::OpenSiteButtonPage<CControlUI>(sender, {m_pBtnRecharge, m_pBtnHome, m_pBtnForum, m_pBtnService},
                                               SW_SHOWNORMAL))
    return;
  if (sender && sender == m_pBtnSettings) {
    ShowPopupMenu(IDR_MENU_SET, false);
  } else if (sender && sender == m_pBtnHide) {
    // Only an icon the shell took brings the window back: a refused one leaves it on screen, and
    // the next click asks again.
    if (AddTrayIcon()) ::ShowWindow(m_hWnd, SW_HIDE);
  } else {
    WindowImplBase::OnControlClick(msg);
  }
}

// One menu or box at a time: none while another is open or the window is disabled (its box is up).
void CGameWnd::ShowPopupMenu(UINT menuId, bool takeForeground) {
  if (!TakesCommands()) return;
  HMENU menu = LoadMenuW(g_hInstance, MAKEINTRESOURCEW(menuId));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  POINT pt{};
  GetCursorPos(&pt);
  if (takeForeground) SetForegroundWindow(m_hWnd);
  const HWND owner = m_hWnd;
  // The window may be destroyed while the menu is open: the menu is released all the same.
  RunModalLoop([&] { TrackPopupMenu(popup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner, nullptr); });
  DestroyMenu(menu);
}

bool CGameWnd::AddTrayIcon() { return m_trayIcon.Add(m_hWnd, qv::game::CopyGameTitle()); }

// A taskbar that started anew (Explorer restarted) has lost the icon: it is added again; where the
// new taskbar refuses it, the hidden window comes back, as a double-click would bring it.
void CGameWnd::OnTaskbarCreated() {
  if (!m_trayIcon.AddAgain()) ::ShowWindow(m_hWnd, SW_SHOW);
}

// The icon's mouse messages: right button up opens the tray menu, a double-click brings the
// window back; everything else is ignored.
void CGameWnd::OnTrayNotify(LPARAM mouseMessage) {
  if (mouseMessage == WM_RBUTTONUP) {
    ShowPopupMenu(IDR_MENU_ICON, true);
  } else if (mouseMessage == WM_LBUTTONDBLCLK) {
    ::ShowWindow(m_hWnd, SW_SHOW);
    m_trayIcon.Remove();
  }
}

// WM_COMMAND with code 0 (menus); low word of wParam: the command. Claimed unless unknown.
LRESULT CGameWnd::OnMenuCommand(WPARAM wParam, BOOL& bHandled) {
  bHandled = TRUE;
  switch (LOWORD(wParam)) {
    case ID_SET_REFRESH:
      if (m_pBrowser && m_pBrowser->GetWebBrowser2()) {
        qv::game::RefreshBrowser(m_pBrowser);
        ReapplyPageZoom();
      }
      break;
    case ID_SET_CLEARCACHE: m_cacheThread.StartUnlessRunning(m_hWnd); break;
    case ID_ICON_EXIT: OnCloseRequest(); break;
    default: bHandled = FALSE; break;
  }
  return 0;
}

// The exit confirmation, from the close button, Alt+F4, SC_CLOSE and the tray menu. One at a
// time: none while the window is disabled (its box is up) or has a box or menu of its own open.
// The window may be destroyed while the box is open (a WM_CLOSE from outside): then nothing more
// is done, its OnWindowFinished has cleaned up.
void CGameWnd::OnCloseRequest() {
  if (!TakesCommands()) return;
  int answer = 0;
  const HWND owner = m_hWnd;
  if (!RunModalLoop(
          [&] { answer = MessageBoxW(owner, L"确定要退出《Quorvane》吗？", L"提示：", MB_YESNO | MB_ICONQUESTION); }))
    return;
  if (answer == IDNO) return;
  m_bExitConfirmed = true;
  m_trayIcon.Remove();
  PostMessageW(m_hLoginWnd, WM_GAME_CLOSED, 0, 0);
  RemoveOwnHook();
  if (IsWindow(m_hWnd)) PostMessageW(m_hWnd, WM_CLOSE, 1, 0);
}

// WM_SYSCOMMAND: SC_CLOSE asks for confirmation instead of closing; the rest is the default.
LRESULT CGameWnd::OnSystemCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam == SC_CLOSE) {
    bHandled = TRUE;
    OnCloseRequest();
    return 0;
  }
  return WindowImplBase::OnSystemCommand(uMsg, wParam, lParam, bHandled);
}

HWND CGameWnd::NoticeWindow() const { return CNoticeWnd::FromNoticeHandle(m_hNoticeWnd) ? m_hNoticeWnd : nullptr; }

void CGameWnd::ShowNotice(bool shown) {
  if (!shown) {
    CNoticeWnd::Close(NoticeWindow());
    m_hNoticeWnd = nullptr;
    m_pm.GetKeyboardFocus().SetPageWindow(nullptr);
    return;
  }
  if (NoticeWindow() || !IsWindow(m_hWnd)) return;
  m_hNoticeWnd = CNoticeWnd::Open(m_hWnd, true, m_hWnd);
  if (!m_hNoticeWnd) return;
  m_pm.GetKeyboardFocus().SetPageWindow(m_hNoticeWnd);  // F6 goes to its button instead of the page
  PlaceNotice();
  ::ShowWindow(m_hNoticeWnd, SW_SHOWNA);
}

// Over the browser's rectangle, above the browser's own window.
void CGameWnd::PlaceNotice() {
  HWND notice = NoticeWindow();
  if (!notice || !m_pBrowser) return;
  m_pm.PlaceRootToClient();
  const UiRect& rc = m_pBrowser->GetRect();
  SetWindowPos(notice, HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOACTIVATE);
}

void CGameWnd::OpenTip() {
  CAlphaTipWnd* tip = new CAlphaTipWnd(L"IE缓存清理完毕");
  HWND hwnd = tip->Create(m_hWnd, tip->WindowClassName(), CAlphaTipWnd::kWindowStyle, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT);
  // The tip deletes itself with its native window; after a failed creation it may be gone.
  if (hwnd) {
    tip->CenterWindow();
    tip->ShowWindow(true);
  }
}

// The game page's recovery (check results, the Retry-After timer, resume, "重试"; claimed),
// WM_TITLE_READY (claimed), WM_CACHE_CLEARED, WM_TRAY_NOTIFY (lParam: the mouse message),
// "TaskbarCreated"; WM_GETMINMAXINFO and WM_SIZE, passed on by the window base, keep a fullscreen
// frame; 0.
LRESULT CGameWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (m_recovery.OnMessage(uMsg, wParam, lParam)) {
    bHandled = TRUE;
    return 0;
  }
  if (uMsg != 0 && uMsg == m_trayIcon.TaskbarCreatedMessage()) {
    OnTaskbarCreated();
    return 0;
  }
  switch (uMsg) {
    case WM_TITLE_READY: {
      bHandled = TRUE;
      std::wstring title = qv::game::CopyGameTitle();
      if (m_pTitleLabel) m_pTitleLabel->SetText(qv::AsUtf16(title.c_str()));
      SetWindowTextW(m_hWnd, title.c_str());
      // The game page is named by the title as well.
      m_pm.GetAccessible().NotifyControl(EVENT_OBJECT_NAMECHANGE, FindControl(qv::skin::kBrowser));
      break;
    }
    case WM_CACHE_CLEARED:
      m_cacheThread.Close();
      OpenTip();
      break;
    case WM_TRAY_NOTIFY: OnTrayNotify(lParam); break;
    case WM_GETMINMAXINFO:
    case WM_SIZE:
      m_fullscreen.KeepFrame(m_hWnd, uMsg, lParam);
      if (uMsg == WM_SIZE) PlaceNotice();
      break;
    default: break;
  }
  return 0;
}
