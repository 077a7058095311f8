// Recovery of a page that could not load, the portable half: which navigation failures mean that
// the site could not be reached, the back-off between the launcher's own reachability checks, and
// the decisions of one browser's recovery (check, show the notice, navigate again) from the events
// it is told about. No <windows.h> here: reachability_win.{h,cpp} makes the checks and the windows
// carry the decisions out.
//
// The decisions rest on the launcher's own check, never on the browser's event alone: a failed
// navigation only starts a check, and what the check finds decides. The browser under Wine ends
// every page in NavigateError, also one that its server delivered.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::site {

// One status of the failure table: a code of the browser's NavigateError event and what it means.
struct UnreachableStatus {
  std::uint32_t code;
  std::string_view name;
};

// The NavigateError statuses that mean the site could not be reached at all: no connection, no
// name, no answer in time, the connection reset or aborted, the download broken off, or no status
// at all (the browser under Wine reports 0 for a connection closed without an answer). Any other
// status (an HTTP status such as 404, a certificate problem, a document the browser cannot show)
// means the site did answer.
inline constexpr UnreachableStatus kUnreachableStatuses[] = {
    {0x800C0003u, "INET_E_NO_SESSION"},
    {0x800C0004u, "INET_E_CANNOT_CONNECT"},
    {0x800C0005u, "INET_E_RESOURCE_NOT_FOUND"},
    {0x800C0007u, "INET_E_DATA_NOT_AVAILABLE"},
    {0x800C0008u, "INET_E_DOWNLOAD_FAILURE"},
    {0x800C000Bu, "INET_E_CONNECTION_TIMEOUT"},
    {0x00000000u, "no status: the connection closed without an answer"},
};

// True when a NavigateError status is one of kUnreachableStatuses.
bool IsUnreachableStatus(std::uint32_t status);

// The HTTP status whose Retry-After the launcher honours.
inline constexpr std::uint32_t kServiceUnavailable = 503;

// The wait before the launcher's check number `failedChecks` + 1, after that many checks found the
// site unreachable: 1, 2, 4, 8, 16 seconds, then 30 seconds for every further check.
std::uint32_t BackOffDelayMs(std::uint32_t failedChecks);

// The longest Retry-After the launcher waits for before it loads the page again; a longer one is
// cut to this.
inline constexpr std::uint32_t kMaxRetryAfterSeconds = 600;
// The shortest: a Retry-After of 0 (or a date gone by) still waits this long, so that a server
// answering so again and again gets no request storm.
inline constexpr std::uint32_t kMinRetryAfterSeconds = 1;

// What one reachability check found.
struct CheckResult {
  bool answered = false;         // the site gave an HTTP answer (any status)
  std::uint32_t httpStatus = 0;  // its status when it answered
  // Its Retry-After in seconds (a date already turned into the seconds until it), if it sent a
  // readable one.
  std::optional<std::uint32_t> retryAfterSeconds;
};

// What the window does after one event of its recovery.
enum class RecoveryAction {
  None,           // nothing beyond the notice and checker state below
  CheckNow,       // make a reachability check at once
  CheckLater,     // make the next check after delayMs
  Navigate,       // navigate the browser to its page again, now
  NavigateLater,  // navigate the browser to its page again after delayMs
};

struct RecoveryStep {
  RecoveryAction action = RecoveryAction::None;
  std::uint32_t delayMs = 0;  // for CheckLater and NavigateLater
  bool notice = false;        // the notice is shown after this step (hidden when false)
  bool checking = false;      // checks are wanted after this step; the checker may go when false
  bool operator==(const RecoveryStep& o) const {
    return action == o.action && delayMs == o.delayMs && notice == o.notice && checking == o.checking;
  }
};

// One browser's recovery. The window tells it about its page's navigations and about the checks;
// each call returns what the window does next.
//
// A recovery starts when a top-level navigation fails with a status of the failure table, or with
// an HTTP 503. It checks at once. While checks find the site unreachable the notice shows and the
// checks go on with back-off (a network change, a resume or the notice's button check at once).
// Once the site answers anything, the page is navigated to once in this recovery; a page that
// fails again while its site answers stays as the browser shows it. A 503 answer with a
// Retry-After loads the page again once that time has passed (bounded), once per answer.
class PageRecovery {
 public:
  // keepLoadedPage: once the page has loaded, nothing is ever done again (the game page: a running
  // game is the player's). Otherwise every failure of the page can start a recovery.
  explicit PageRecovery(bool keepLoadedPage) : m_bKeepLoadedPage(keepLoadedPage) {}

  // A top-level navigation of the page ended in NavigateError with this status.
  RecoveryStep NavigationFailed(std::uint32_t status);
  // A top-level navigation completed without an error before it: the page is loaded.
  RecoveryStep PageLoaded();
  // The check that CheckNow or CheckLater asked for has finished.
  RecoveryStep CheckDone(const CheckResult& result);
  // The player pressed the notice's button, the network changed, or the machine resumed: while
  // the site is unreachable, check at once instead of waiting for the back-off.
  RecoveryStep CheckSoon();
  // The wait of NavigateLater is over.
  RecoveryStep WaitOver();
  // The page's address cannot be checked (not a web address, say): the recovery ends, and the
  // failure stays as the browser shows it.
  RecoveryStep GiveUp() { return End(); }

  bool NoticeShown() const { return m_state == State::Unreachable; }
  bool PageHasLoaded() const { return m_bLoaded; }

 private:
  enum class State {
    Idle,         // nothing to do: the page loaded, or its failure is the browser's to show
    Checking,     // a check runs; the site not found unreachable yet in this round
    Unreachable,  // the last check found no site: notice shown, the next check waits
    Waiting,      // a Retry-After wait runs before the page is loaded again
    Navigated,    // the page was navigated to again; its outcome is awaited
  };
  RecoveryStep Step(RecoveryAction action, std::uint32_t delayMs = 0) const;
  RecoveryStep End();

  bool m_bKeepLoadedPage;
  bool m_bLoaded = false;
  bool m_bNavigated = false;  // this recovery navigated the page again already
  std::uint32_t m_nFailedChecks = 0;
  State m_state = State::Idle;
};

}  // namespace qv::site
