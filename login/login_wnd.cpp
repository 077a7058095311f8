#include "login/login_wnd.h"

#include "site/endpoints.h"
#include "site/messages.h"
#include "site/shell_open_win.h"
#include "toolkit/base/wide.h"
#include "toolkit/win/sent_only_win.h"
#include "game/game_wnd.h"
#include "login/desktop_shortcut_win.h"
#include "login/web_wnd.h"
#include "skin/layout_names.h"
#include "site/notice_wnd.h"
#include "skin/resource.h"

CLoginWnd::CLoginWnd() = default;

LPCWSTR CLoginWnd::WindowClassName() const { return L"GameLoginWnd"; }

LPCWSTR CLoginWnd::SkinFolderName() const { return L"skin"; }

LPCWSTR CLoginWnd::LayoutFileName() const { return L"login.xml"; }

SkinKind CLoginWnd::SkinResourceKind() const { return SKIN_KIND_ZIP_RESOURCE; }

LPCWSTR CLoginWnd::SkinResourceId() const { return MAKEINTRESOURCEW(IDR_SKIN_ZIP); }

HWND CLoginWnd::PaneWindow() const {
  if (!m_pWebWnd || !IsWindow(m_hPaneWnd)) return nullptr;
  return CWindowWnd::FromHandle(m_hPaneWnd) == m_pWebWnd ? m_hPaneWnd : nullptr;
}

void CLoginWnd::ShowPane(int command) {
  if (HWND pane = PaneWindow()) ::ShowWindow(pane, command);
}

HWND CLoginWnd::NoticeWindow() const { return CNoticeWnd::FromNoticeHandle(m_hNoticeWnd) ? m_hNoticeWnd : nullptr; }

void CLoginWnd::ShowPanePlace() {
  HWND notice = NoticeWindow();
  if (!notice) {
    ShowPane(SW_SHOWNORMAL);
    return;
  }
  ShowPane(SW_HIDE);
  if (IsWindowVisible(m_hWnd) && !IsIconic(m_hWnd)) ::ShowWindow(notice, SW_SHOWNOACTIVATE);
}

void CLoginWnd::OnPageNotice(bool shown) {
  HWND pane = PaneWindow();
  if (shown && pane && !NoticeWindow()) {
    m_hNoticeWnd = CNoticeWnd::Open(m_hWnd, false, pane);
    if (m_hNoticeWnd) m_pm.GetKeyboardFocus().SetPageWindow(m_hNoticeWnd);  // F6 goes to its button
  } else if (!shown && NoticeWindow()) {
    CNoticeWnd::Close(m_hNoticeWnd);
    m_hNoticeWnd = nullptr;
    m_pm.GetKeyboardFocus().SetPageWindow(pane);
  }
  if (!pane) return;
  // Hidden during the game: the notice or the pane shows when this window comes back.
  if (IsWindowVisible(m_hWnd)) PlacePane();
}

// Runs inside the login window's creation: no maximise from the drag area, the link buttons looked
// up. The pane, the login page's request and the desktop shortcut follow the first frame (see
// InitWindow): none of them shows in that frame.
void CLoginWnd::OnLayoutReady() {
  LONG style = GetWindowLongW(m_hWnd, GWL_STYLE);
  if (style & WS_MAXIMIZEBOX) SetWindowLongW(m_hWnd, GWL_STYLE, style & ~WS_MAXIMIZEBOX);

  m_pBtnForum = FindControl(qv::skin::kLoginForumButton);
  m_pBtnService = FindControl(qv::skin::kLoginServiceButton);
  m_pBtnHome = FindControl(qv::skin::kLoginHomeButton);
  m_pBtnRecharge = FindControl(qv::skin::kLoginRechargeButton);

  // WM_ENTER_GAME carries a pointer: a posted one never reaches a window.
  qv::win::RefusePostedMessage(WM_ENTER_GAME);

  m_bPanePending = true;
  m_bShortcutPending = true;
}

std::u16string CLoginWnd::AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName) {
  if (kind != qv::win::AccessibleTextKind::Name) return {};
  return std::u16string(qv::site::SiteButtonLabel(controlName));
}

// Creates the pane once, hidden, and places and shows it over this window. Nothing when the pane
// was created already or the window was closed first (the request may still be queued then).
void CLoginWnd::CreatePaneIfPending() {
  if (!m_bPanePending || !IsWindow(m_hWnd)) return;
  m_bPanePending = false;
  CWebWnd* pane = new CWebWnd();
  m_pWebWnd = pane;
  pane->m_hOwnerWnd = m_hWnd;
  m_hPaneWnd =
      pane->Create(m_hWnd, pane->WindowClassName(), 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  if (!m_hPaneWnd) m_pWebWnd = nullptr;               // a failed creation may already have deleted the pane
  m_pm.GetKeyboardFocus().SetPageWindow(m_hPaneWnd);  // F6 from the buttons goes into the pane's page
  // For a screen reader the pane's page is a part of this window, in the pane's place.
  if (m_hPaneWnd) m_pm.GetAccessible().SetPageWindow(m_hPaneWnd, kLoginPageName);
  PlacePane();
}

// Moves the pane to its place over this window, at its size at this window's scale, and shows it.
void CLoginWnd::PlacePane() {
  HWND pane = PaneWindow();
  if (!pane) return;
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  const qv::login::PanePlace place = qv::login::PanePlaceAt(m_pm.GetScale());
  MoveWindow(pane, rc.left + place.x, rc.top + place.y, place.width, place.height, TRUE);
  if (HWND notice = NoticeWindow())
    MoveWindow(notice, rc.left + place.x, rc.top + place.y, place.width, place.height, TRUE);
  ShowPanePlace();
}

qv::layout::UiScale CLoginWnd::ChooseScale(int dpi, const RECT& workArea) { return FitScale(dpi, workArea); }

void CLoginWnd::OnScaleChanged() {
  if (!m_pWebWnd) return;
  PlacePane();
  m_pm.GetAccessible().NotifyPage(EVENT_OBJECT_LOCATIONCHANGE);
}

// "windowinit" comes inside the first paint, before its frame is composed and pushed. A posted
// message is taken only after that paint has returned: the pane is created and shown, its login
// page requested and the shortcut written once the player sees the window.
void CLoginWnd::InitWindow() {
  if (IsWindow(m_hWnd)) PostMessageW(m_hWnd, kMsgFirstFrameShown, 0, 0);
}

// Writes the shortcut unless it has been written already. Every start writes it once: at the
// posted request after the first paint, or at the latest when the window is closed before that
// request came (the loop ends at the quit message, and a later posted request would be lost).
void CLoginWnd::CreateShortcutIfPending() {
  if (!m_bShortcutPending) return;
  m_bShortcutPending = false;
  qv::login::CreateDesktopShortcut();
}

void CLoginWnd::ClosePane() {
  m_bPanePending = false;  // a request still queued creates no pane after the close
  CNoticeWnd::Close(NoticeWindow());
  m_hNoticeWnd = nullptr;
  if (!m_pWebWnd) return;
  if (HWND pane = PaneWindow()) PostMessageW(pane, WM_CLOSE, 1, 0);
  m_pWebWnd = nullptr;
}

// The close button and Alt+F4: the loop ends; this window stays until the process ends.
// Every way of closing the login window ends the launcher the same way: the shortcut written if
// it was still pending, the pane closed, the message loop told to end.
void CLoginWnd::EndLauncher() {
  CreateShortcutIfPending();
  ClosePane();
  PostQuitMessage(0);
}

void CLoginWnd::OnCloseRequest() { EndLauncher(); }

// WM_SYSCOMMAND (system menu, taskbar); the result goes back to Windows.
LRESULT CLoginWnd::OnSystemCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam == SC_CLOSE) EndLauncher();
  return WindowImplBase::OnSystemCommand(uMsg, wParam, lParam, bHandled);
}

void CLoginWnd::OnControlClick(TNotifyUI& msg) {
  const CControlUI* sender = msg.pSender;
  if (qv::site::OpenSiteButtonPage<CControlUI>(sender, {m_pBtnHome, m_pBtnService, m_pBtnForum, m_pBtnRecharge},
                                               SW_SHOWMAXIMIZED))
    return;
  WindowImplBase::OnControlClick(msg);
}

// WM_ENTER_GAME (wParam: the game address, valid during the call; acted on only when sent from
// this thread), WM_MOVE (screen position of the client area), WM_GAME_CLOSED, WM_PAGE_NOTICE
// (claimed) from the pane, and its own notice that the first frame is on the screen
// (the pane is created, shown and requests the login page, then the shortcut is written).
// WM_ENTER_GAME and that notice are claimed.
LRESULT CLoginWnd::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  switch (uMsg) {
    case WM_ENTER_GAME: {
      bHandled = TRUE;
      // Only the pane's handler hands the address over, with a send on this thread; one sent from
      // another thread or process carries a pointer that means nothing here. (Posted, the message
      // never gets here: RefusePostedMessage.)
      if (InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
      ShowPane(SW_HIDE);
      if (HWND notice = NoticeWindow()) ::ShowWindow(notice, SW_HIDE);
      if (IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
      const wchar_t* address = reinterpret_cast<const wchar_t*>(wParam);
      CGameWnd* game = new CGameWnd(address ? address : L"", m_hWnd);
      m_pGameWnd = game;
      HWND hwnd = game->Create(nullptr, game->WindowClassName(), WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
      // After a failed creation the object may be gone already (it deletes itself).
      if (hwnd) {
        game->CenterWindow();
        game->ShowWindow(true);
      } else {
        m_pGameWnd = nullptr;
      }
      return 0;
    }
    case WM_MOVE:
      // No pane yet during the start-up (it follows the first frame); later moves carry it along.
      if (IsWindow(m_hWnd) && m_pWebWnd) {
        PlacePane();
        InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return 0;
    case kMsgFirstFrameShown:
      CreatePaneIfPending();
      if (PaneWindow()) m_pWebWnd->LoadLoginPage();
      CreateShortcutIfPending();
      bHandled = TRUE;
      return 0;
    case WM_GAME_CLOSED:
      m_pGameWnd = nullptr;
      ShowPanePlace();
      if (IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
      if (NoticeWindow()) ShowPanePlace();  // the notice waited for this window to show again
      return 0;
    case WM_PAGE_NOTICE:
      OnPageNotice(wParam != 0);
      bHandled = TRUE;
      return 0;
    default: return 0;
  }
}
