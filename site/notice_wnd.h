// The notice that stands in for a page that could not be reached: the layout "NoticeWnd.xml" of
// the skin package (what happened, that the launcher keeps trying by itself, and the push button
// "重试"), in a window of its own. The login window shows it in the pane's place, a top-level window
// that it owns; the game window as a child window over its browser's area. Its button posts
// WM_PAGE_RETRY to the window whose page it stands for.
#pragma once
#include <windows.h>

#include "toolkit/win/window_base.h"

class CNoticeWnd : public WindowImplBase {
 public:
  // hRetryTarget: the window told when the player presses "重试".
  explicit CNoticeWnd(HWND hRetryTarget) : m_hRetryTarget(hRetryTarget) {}

  LPCWSTR WindowClassName() const override;
  void OnWindowFinished(HWND hWnd) override;
  void OnLayoutReady() override;
  void OnControlClick(TNotifyUI& msg) override;
  LPCWSTR SkinFolderName() const override;
  LPCWSTR LayoutFileName() const override;

  // Creates a notice over `owner`: a child window when `child`, else a top-level window that
  // `owner` owns; hidden. Its handle, or null (the object is gone then).
  static HWND Open(HWND owner, bool child, HWND hRetryTarget);
  // Destroys the notice of that handle, if it still is one.
  static void Close(HWND notice);
  // The notice object of a handle, or null when the handle is no (longer a) notice.
  static CNoticeWnd* FromNoticeHandle(HWND notice);

 private:
  HWND m_hRetryTarget;
  CControlUI* m_pBtnRetry = nullptr;  // "btn_retry"
};
