// One browser's recovery of a page that could not load, tied to its window: the browser's events
// go in (OnBeforeNavigate, OnNavigateError, OnNavigateComplete, from the window's event handler),
// the window's messages go in (OnMessage: the check results, the Retry-After timer, resume from
// sleep, the notice's "重试"), and out come reachability checks (CReachabilityChecker), navigations
// of the browser and the notice shown or hidden (through the window's callback). The decisions
// are qv::site::PageRecovery's.
//
// Only top-level navigations count: a frame's failure never starts a recovery. Nothing is
// written anywhere; the checker thread runs only while checks are wanted and ends with Stop (the
// window's end at the latest).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "site/page_recovery.h"
#include "site/reachability_win.h"
#include "toolkit/activex/webbrowser.h"

namespace qv::site {

class CPageRecoveryDriver {
 public:
  // The timer of a Retry-After wait, on the window.
  static constexpr UINT_PTR kRetryAfterTimer = 0x5152;

  // keepLoadedPage: see PageRecovery. onNotice(true) shows the notice, onNotice(false) hides it;
  // called only when that changes.
  CPageRecoveryDriver(bool keepLoadedPage, std::function<void(bool)> onNotice);
  ~CPageRecoveryDriver();
  CPageRecoveryDriver(const CPageRecoveryDriver&) = delete;
  CPageRecoveryDriver& operator=(const CPageRecoveryDriver&) = delete;

  // The window that receives the check results and owns the timer, and its browser.
  void Attach(HWND hWnd, CWebBrowserUI* browser);

  void OnBeforeNavigate(IDispatch* pDisp, const VARIANT* url, bool cancelled);
  void OnNavigateError(IDispatch* pDisp, const VARIANT* url, const VARIANT* statusCode);
  void OnNavigateComplete(IDispatch* pDisp, const VARIANT* url);
  // WM_PAGE_CHECKED, WM_TIMER of kRetryAfterTimer, WM_POWERBROADCAST (resume) and WM_PAGE_RETRY;
  // true when the message was one of them (the caller claims it, result 0, except
  // WM_POWERBROADCAST, which is answered TRUE).
  bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // The window goes: the check is aborted and its thread ended, the timer killed. Nothing more
  // happens afterwards.
  void Stop();

  bool NoticeShown() const { return m_recovery.NoticeShown(); }
  // For tests: whether the check's thread runs.
  bool Checking() const { return m_checker.Running(); }

 private:
  bool IsTopLevel(IDispatch* pDisp) const;
  void Apply(const RecoveryStep& step);

  PageRecovery m_recovery;
  std::function<void(bool)> m_onNotice;
  CReachabilityChecker m_checker;
  HWND m_hWnd = nullptr;
  CWebBrowserUI* m_pBrowser = nullptr;
  std::wstring m_strPageUrl;        // the address of the page that failed: checked and navigated to
  bool m_bErrorSinceStart = false;  // the top-level navigation under way has failed
  bool m_bNoticeShown = false;
  bool m_bStopped = false;
};

// A browser's event handler that tells its page's recovery about the top-level navigations; the
// login pane's and the game window's handlers derive from it.
class CRecoveringEventHandler : public CWebBrowserEventHandler {
 public:
  // The recovery told; null until the window's layout is ready.
  CPageRecoveryDriver* m_pRecovery = nullptr;

  // A failure of the page starts its recovery; a completed page ends it.
  void OnNavigateError(IDispatch* pDisp, VARIANT*& url, VARIANT*& targetFrameName, VARIANT*& statusCode,
                       VARIANT_BOOL*& cancel) override;
  void OnNavigateComplete(IDispatch* pDisp, VARIANT*& url) override;

 protected:
  CRecoveringEventHandler() = default;
  ~CRecoveringEventHandler() = default;
  // From the derived handler's OnBeforeNavigate, once it has decided about the cancel flag.
  void NavigationStarts(IDispatch* pDisp, VARIANT* url, VARIANT_BOOL* cancel);
};

}  // namespace qv::site
