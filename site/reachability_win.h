// The launcher's own reachability check of a page's site, on a thread of its own: a WinInet HEAD
// request for the page's address (never a GET: a GET of a login page may open a session), with
// its own user agent and short time-outs, nothing written to the cache, no cookies, no dialogs,
// redirects not followed (any answer counts). The scheme comes from the page's address.
//
// The thread lives only while the window's recovery wants checks: it sleeps until the next check
// is due and wakes for nothing else, except when Windows says the network's addresses changed
// (NotifyAddrChange, Windows 2000 and later; then a waiting check is made at once). Stop ends it
// and waits for it. The request runs asynchronously, so a check waiting on a server that never
// answers is left at once: stopping takes no longer than that. (WinInet may keep its own worker
// on such a request until the server gives up; it reports to a counted object of the check's,
// never to the checker.)
#pragma once
#include <windows.h>

#include <string>

#include "site/page_recovery.h"

namespace qv::site {

// The user agent of the check's requests; a server's log tells them from the browser's.
inline constexpr wchar_t kCheckUserAgent[] = L"Quorvane-ReachabilityCheck/1.0";
// How long one check waits for the connection, for sending and for the answer, each.
inline constexpr DWORD kCheckTimeoutMs = 5000;
// The longest address checked; a longer one is never requested.
inline constexpr std::size_t kMaxCheckAddress = 2048;

class CReachabilityChecker {
 public:
  CReachabilityChecker();
  ~CReachabilityChecker();  // Stop()
  CReachabilityChecker(const CReachabilityChecker&) = delete;
  CReachabilityChecker& operator=(const CReachabilityChecker&) = delete;

  // Makes one check of `url` after delayMs (0: at once), replacing a check that waits; its result
  // is posted to `notify` as `message` (ResultOf reads it). Starts the thread when none runs.
  // False when the address cannot be checked (not http or https, a control character, too long)
  // or the thread cannot be started: no result will come then.
  bool CheckAfter(HWND notify, UINT message, const std::wstring& url, DWORD delayMs);
  // Aborts a running check, ends the thread and waits for it. No result is posted afterwards.
  void Stop();
  bool Running() const { return m_hThread != nullptr; }

  // The result carried by a posted result message.
  static CheckResult ResultOf(WPARAM wParam, LPARAM lParam);

  struct Shared;

 private:
  Shared* m_pShared = nullptr;  // outlives the thread: freed by Stop after the thread has ended
  HANDLE m_hThread = nullptr;
};

}  // namespace qv::site
