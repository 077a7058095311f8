// The login window: the launcher's main window. Borderless and shaped by its background picture;
// it keeps the web login pane glued over itself and switches between the login stage and the
// game stage.
#pragma once
#include <windows.h>

#include "login/pane_place.h"
#include "toolkit/win/window_base.h"

class CWebWnd;
class CGameWnd;

class CLoginWnd : public WindowImplBase {
 public:
  CLoginWnd();

  LPCWSTR WindowClassName() const override;
  void OnLayoutReady() override;
  void OnCloseRequest() override;
  void OnControlClick(TNotifyUI& msg) override;
  LPCWSTR SkinFolderName() const override;
  LPCWSTR LayoutFileName() const override;
  SkinKind SkinResourceKind() const override;
  LPCWSTR SkinResourceId() const override;
  LRESULT OnSystemCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // Never larger than the work area: the monitor's scale when the window fits there at it, else
  // the largest scale that fits (FitScale), its pictures then drawn from the next larger set.
  qv::layout::UiScale ChooseScale(int dpi, const RECT& workArea) override;
  // The pane moves and resizes with the window's new scale.
  void OnScaleChanged() override;
  // The link buttons are named from the table of site buttons.
  std::u16string AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName) override;

  // The pane's native window while the pane object is alive, else null. The pane and the game
  // window delete themselves when their native windows go; the login window only ever reaches
  // them through a handle that still belongs to them.
  HWND PaneWindow() const;
  // The notice that stands in the pane's place while the login page cannot be reached, else null.
  HWND NoticeWindow() const;
  CGameWnd* GameWindow() const { return m_pGameWnd; }

 protected:
  void InitWindow() override;

 private:
  // Posted to itself at the first paint, taken once that frame is on the screen: the pane is
  // created, placed and shown and starts loading the login page, then the desktop shortcut is
  // written.
  static constexpr UINT kMsgFirstFrameShown = WM_APP + 0x51;

  void CreatePaneIfPending();
  void PlacePane();
  void CreateShortcutIfPending();
  void ClosePane();
  void ShowPane(int command);
  void EndLauncher();
  // Shows the pane in its place, or the notice instead of it while the pane has one to show; both
  // stay hidden while this window is minimised or hidden.
  void ShowPanePlace();
  // WM_PAGE_NOTICE: the notice is opened over the pane's place, or closed and the pane shown.
  void OnPageNotice(bool shown);

  // The pane and the game window delete themselves with their native windows: these are plain
  // references, never deleted here; the pane's is used only while its window exists (PaneWindow),
  // the game window's is cleared on WM_GAME_CLOSED.
  CWebWnd* m_pWebWnd = nullptr;
  CControlUI* m_pBtnHome = nullptr;      // "btn_gwsy"
  CControlUI* m_pBtnRecharge = nullptr;  // "btn_zhcz"
  CControlUI* m_pBtnService = nullptr;   // "btn_kfzx"
  CControlUI* m_pBtnForum = nullptr;     // "btn_wjlt"
  CGameWnd* m_pGameWnd = nullptr;
  HWND m_hPaneWnd = nullptr;        // the pane's handle from its creation
  HWND m_hNoticeWnd = nullptr;      // the notice in the pane's place, while the login page cannot be reached
  bool m_bPanePending = false;      // the layout is ready, the pane not yet created and the window not closed
  bool m_bShortcutPending = false;  // the layout is ready and the shortcut not yet written
};
