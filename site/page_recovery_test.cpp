// The failure table, the back-off schedule and the decisions of a page's recovery, each sequence of
// events a table row with the steps expected after every event.
#include "site/page_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::site;

namespace {

TEST(PageRecoveryStatus, Table) {
  struct Row {
    std::uint32_t status;
    bool unreachable;
    const char* what;
  };
  const Row rows[] = {
      {0x800C0003u, true, "INET_E_NO_SESSION"},
      {0x800C0004u, true, "INET_E_CANNOT_CONNECT"},
      {0x800C0005u, true, "INET_E_RESOURCE_NOT_FOUND: the name did not resolve"},
      {0x800C0007u, true, "INET_E_DATA_NOT_AVAILABLE: the connection reset or aborted"},
      {0x800C0008u, true, "INET_E_DOWNLOAD_FAILURE (Wine's status for a refused connection)"},
      {0x800C000Bu, true, "INET_E_CONNECTION_TIMEOUT"},
      {0x800C0002u, false, "INET_E_INVALID_URL: no network involved"},
      {0x800C0006u, false, "INET_E_OBJECT_NOT_FOUND: the site answered"},
      {0x800C000Eu, false, "INET_E_SECURITY_PROBLEM: the site answered"},
      {0x800C000Fu, false, "INET_E_CANNOT_LOAD_DATA"},
      {0x80040154u, false, "REGDB_E_CLASSNOTREG: Wine's status for a delivered page without an HTML engine"},
      {404, false, "HTTP 404"},
      {503, false, "HTTP 503 (a recovery of its own, not the failure table)"},
      {0, true, "no status (Wine's for a connection closed without an answer)"},
      {1, false, "S_FALSE"},
  };
  for (const Row& r : rows) EXPECT_EQ(IsUnreachableStatus(r.status), r.unreachable) << r.what;
  for (const UnreachableStatus& s : kUnreachableStatuses) EXPECT_TRUE(IsUnreachableStatus(s.code)) << s.name;
}

TEST(PageRecoveryBackOff, Schedule) {
  const std::uint32_t expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  for (std::uint32_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(BackOffDelayMs(i), expected[i]) << "after " << i << " failed checks";
  EXPECT_EQ(BackOffDelayMs(UINT32_MAX), 30000u);
}

// One event of a row.
enum class Ev {
  Fail,
  FailOther,
  Fail503,
  Loaded,
  NoAnswer,
  Answer,
  AnswerRetry,
  Answer503,
  Answer503Retry,
  Soon,
  WaitOver
};

const char* NameOf(Ev e) {
  switch (e) {
    case Ev::Fail: return "Fail";
    case Ev::FailOther: return "FailOther";
    case Ev::Fail503: return "Fail503";
    case Ev::Loaded: return "Loaded";
    case Ev::NoAnswer: return "NoAnswer";
    case Ev::Answer: return "Answer";
    case Ev::AnswerRetry: return "AnswerRetry";
    case Ev::Answer503: return "Answer503";
    case Ev::Answer503Retry: return "Answer503Retry";
    case Ev::Soon: return "Soon";
    case Ev::WaitOver: return "WaitOver";
  }
  return "?";
}

const char* NameOf(RecoveryAction a) {
  switch (a) {
    case RecoveryAction::None: return "None";
    case RecoveryAction::CheckNow: return "CheckNow";
    case RecoveryAction::CheckLater: return "CheckLater";
    case RecoveryAction::Navigate: return "Navigate";
    case RecoveryAction::NavigateLater: return "NavigateLater";
  }
  return "?";
}

std::string Show(const RecoveryStep& s) {
  return std::string(NameOf(s.action)) + " " + std::to_string(s.delayMs) + (s.notice ? " notice" : "") +
         (s.checking ? " checking" : "");
}

RecoveryStep Apply(PageRecovery& r, Ev e, std::uint32_t retrySeconds) {
  switch (e) {
    case Ev::Fail: return r.NavigationFailed(0x800C0008u);
    case Ev::FailOther: return r.NavigationFailed(0x80040154u);
    case Ev::Fail503: return r.NavigationFailed(503);
    case Ev::Loaded: return r.PageLoaded();
    case Ev::NoAnswer: return r.CheckDone(CheckResult{});
    case Ev::Answer: return r.CheckDone(CheckResult{true, 200, std::nullopt});
    case Ev::AnswerRetry: return r.CheckDone(CheckResult{true, 200, retrySeconds});
    case Ev::Answer503: return r.CheckDone(CheckResult{true, 503, std::nullopt});
    case Ev::Answer503Retry: return r.CheckDone(CheckResult{true, 503, retrySeconds});
    case Ev::Soon: return r.CheckSoon();
    case Ev::WaitOver: return r.WaitOver();
  }
  return {};
}

constexpr RecoveryAction kNone = RecoveryAction::None, kCheckNow = RecoveryAction::CheckNow,
                         kCheckLater = RecoveryAction::CheckLater, kNavigate = RecoveryAction::Navigate,
                         kNavigateLater = RecoveryAction::NavigateLater;

struct Expect {
  Ev event;
  RecoveryStep step;
};
constexpr RecoveryStep S(RecoveryAction a, std::uint32_t delay = 0, bool notice = false, bool checking = false) {
  return RecoveryStep{a, delay, notice, checking};
}

struct Row {
  const char* label;
  bool keepLoadedPage;
  std::uint32_t retrySeconds;
  std::vector<Expect> steps;
};

TEST(PageRecoveryRule, Sequences) {
  const Row rows[] = {
      {"a page that loads needs nothing", false, 0, {{Ev::Loaded, S(kNone)}}},
      {"a failure the site answered stays as the browser shows it", false, 0, {{Ev::FailOther, S(kNone)}}},
      {"failed, the site answers at once: one navigation, then a second failure stays",
       false,
       0,
       {{Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::Answer, S(kNavigate)},
        {Ev::FailOther, S(kNone)},
        {Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)}}},
      {"offline: back-off with the notice, then one navigation once the site answers",
       false,
       0,
       {{Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)},
        {Ev::NoAnswer, S(kCheckLater, 2000, true, true)},
        {Ev::NoAnswer, S(kCheckLater, 4000, true, true)},
        {Ev::NoAnswer, S(kCheckLater, 8000, true, true)},
        {Ev::NoAnswer, S(kCheckLater, 16000, true, true)},
        {Ev::NoAnswer, S(kCheckLater, 30000, true, true)},
        {Ev::NoAnswer, S(kCheckLater, 30000, true, true)},
        {Ev::Answer, S(kNavigate)},
        {Ev::Loaded, S(kNone)},
        {Ev::Fail, S(kCheckNow, 0, false, true)}}},
      {"the navigated page fails again while its site answers: never a loop",
       false,
       0,
       {{Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)},
        {Ev::Answer, S(kNavigate)},
        {Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::Answer, S(kNone)},
        {Ev::Answer, S(kNone)}}},
      {"the site goes away again after the navigation: a new recovery navigates once more",
       false,
       0,
       {{Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::Answer, S(kNavigate)},
        {Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)},
        {Ev::Answer, S(kNavigate)}}},
      {"retry, network change or resume check at once only while unreachable",
       false,
       0,
       {{Ev::Soon, S(kNone)},
        {Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::Soon, S(kNone, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)},
        {Ev::Soon, S(kCheckNow, 0, true, true)},
        {Ev::NoAnswer, S(kCheckLater, 2000, true, true)},
        {Ev::Answer, S(kNavigate)},
        {Ev::Soon, S(kNone)}}},
      {"further failure events of the same navigation change nothing",
       false,
       0,
       {{Ev::Fail503, S(kCheckNow, 0, false, true)},
        {Ev::FailOther, S(kNone, 0, false, true)},
        {Ev::Fail, S(kNone, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)},
        {Ev::FailOther, S(kNone, 0, true, true)}}},
      {"503 with Retry-After: the page is loaded again once, per answer",
       false,
       5,
       {{Ev::Fail503, S(kCheckNow, 0, false, true)},
        {Ev::Answer503Retry, S(kNavigateLater, 5000)},
        {Ev::Fail503, S(kNone)},
        {Ev::WaitOver, S(kNavigate)},
        {Ev::WaitOver, S(kNone)},
        {Ev::Fail503, S(kCheckNow, 0, false, true)},
        {Ev::Answer503Retry, S(kNavigateLater, 5000)},
        {Ev::WaitOver, S(kNavigate)},
        {Ev::Loaded, S(kNone)}}},
      {"503 with a huge Retry-After waits ten minutes at most",
       false,
       UINT32_MAX,
       {{Ev::Fail503, S(kCheckNow, 0, false, true)}, {Ev::Answer503Retry, S(kNavigateLater, 600000)}}},
      {"503 with Retry-After 0 still waits a second",
       false,
       0,
       {{Ev::Fail503, S(kCheckNow, 0, false, true)}, {Ev::Answer503Retry, S(kNavigateLater, 1000)}}},
      {"a Retry-After on an answer other than 503 is not waited for",
       false,
       5,
       {{Ev::Fail, S(kCheckNow, 0, false, true)}, {Ev::AnswerRetry, S(kNavigate)}}},
      {"503 without Retry-After: one navigation, then the page stays",
       false,
       0,
       {{Ev::Fail503, S(kCheckNow, 0, false, true)},
        {Ev::Answer503, S(kNavigate)},
        {Ev::Fail503, S(kCheckNow, 0, false, true)},
        {Ev::Answer503, S(kNone)}}},
      {"a loaded game page is never navigated to again",
       true,
       0,
       {{Ev::Loaded, S(kNone)}, {Ev::Fail, S(kNone)}, {Ev::Fail503, S(kNone)}, {Ev::Answer, S(kNone)}}},
      {"a game page that failed is recovered like the login page",
       true,
       0,
       {{Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)},
        {Ev::Answer, S(kNavigate)},
        {Ev::Loaded, S(kNone)},
        {Ev::Fail, S(kNone)}}},
      {"the page loads while the checks run: the notice goes, the checks end",
       false,
       0,
       {{Ev::Fail, S(kCheckNow, 0, false, true)},
        {Ev::NoAnswer, S(kCheckLater, 1000, true, true)},
        {Ev::Loaded, S(kNone)},
        {Ev::NoAnswer, S(kNone)},
        {Ev::Answer, S(kNone)}}},
  };
  for (const Row& row : rows) {
    PageRecovery recovery(row.keepLoadedPage);
    std::string trail;
    for (const Expect& e : row.steps) {
      trail += std::string(" ") + NameOf(e.event);
      const RecoveryStep got = Apply(recovery, e.event, row.retrySeconds);
      EXPECT_EQ(Show(got), Show(e.step)) << row.label << ", after" << trail;
      EXPECT_EQ(recovery.NoticeShown(), e.step.notice) << row.label << ", after" << trail;
    }
  }
}

}  // namespace
