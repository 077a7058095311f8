#include "site/notice_wnd.h"

#include "site/messages.h"
#include "skin/layout_names.h"

LPCWSTR CNoticeWnd::WindowClassName() const { return L"QuorvaneNotice"; }

LPCWSTR CNoticeWnd::SkinFolderName() const { return L""; }

LPCWSTR CNoticeWnd::LayoutFileName() const { return L"NoticeWnd.xml"; }

void CNoticeWnd::OnWindowFinished(HWND hWnd) {
  WindowImplBase::OnWindowFinished(hWnd);
  delete this;
}

void CNoticeWnd::OnLayoutReady() { m_pBtnRetry = FindControl(qv::skin::kNoticeRetryButton); }

void CNoticeWnd::OnControlClick(TNotifyUI& msg) {
  if (msg.pSender && msg.pSender == m_pBtnRetry) {
    PostMessageW(m_hRetryTarget, WM_PAGE_RETRY, 0, 0);
    return;
  }
  WindowImplBase::OnControlClick(msg);
}

HWND CNoticeWnd::Open(HWND owner, bool child, HWND hRetryTarget) {
  CNoticeWnd* notice = new CNoticeWnd(hRetryTarget);
  const DWORD style = child ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP;
  // A failed creation may already have deleted the object.
  return notice->Create(owner, notice->WindowClassName(), style, child ? 0 : WS_EX_TOOLWINDOW, 0, 0, 0, 0);
}

CNoticeWnd* CNoticeWnd::FromNoticeHandle(HWND notice) {
  if (!notice || !IsWindow(notice)) return nullptr;
  return dynamic_cast<CNoticeWnd*>(CWindowWnd::FromHandle(notice));
}

void CNoticeWnd::Close(HWND notice) {
  if (FromNoticeHandle(notice)) DestroyWindow(notice);
}
