#include "site/page_recovery.h"

#include <algorithm>

namespace qv::site {

bool IsUnreachableStatus(std::uint32_t status) {
  for (const UnreachableStatus& s : kUnreachableStatuses)
    if (s.code == status) return true;
  return false;
}

std::uint32_t BackOffDelayMs(std::uint32_t failedChecks) {
  constexpr std::uint32_t kSteps[] = {1000, 2000, 4000, 8000, 16000};
  constexpr std::uint32_t kLongest = 30000;
  return failedChecks < std::size(kSteps) ? kSteps[failedChecks] : kLongest;
}

RecoveryStep PageRecovery::Step(RecoveryAction action, std::uint32_t delayMs) const {
  RecoveryStep step;
  step.action = action;
  step.delayMs = delayMs;
  step.notice = m_state == State::Unreachable;
  step.checking = m_state == State::Checking || m_state == State::Unreachable;
  return step;
}

RecoveryStep PageRecovery::End() {
  m_state = State::Idle;
  m_bNavigated = false;
  m_nFailedChecks = 0;
  return Step(RecoveryAction::None);
}

RecoveryStep PageRecovery::NavigationFailed(std::uint32_t status) {
  if (m_bKeepLoadedPage && m_bLoaded) return Step(RecoveryAction::None);
  const bool starts = IsUnreachableStatus(status) || status == kServiceUnavailable;
  switch (m_state) {
    case State::Idle:
      if (!starts) return Step(RecoveryAction::None);
      m_bNavigated = false;
      m_nFailedChecks = 0;
      m_state = State::Checking;
      return Step(RecoveryAction::CheckNow);
    case State::Navigated:
      // The page navigated to again failed: its site answered (the failure stays as the browser
      // shows it), unless the check finds it gone again.
      if (!starts) return End();
      m_nFailedChecks = 0;
      m_state = State::Checking;
      return Step(RecoveryAction::CheckNow);
    case State::Checking:
    case State::Unreachable:
    case State::Waiting:
      // A further event of the same navigation (the browser under Wine reports a second one), or
      // one that the running recovery answers already.
      return Step(RecoveryAction::None);
  }
  return Step(RecoveryAction::None);
}

RecoveryStep PageRecovery::PageLoaded() {
  m_bLoaded = true;
  return End();
}

RecoveryStep PageRecovery::CheckDone(const CheckResult& result) {
  if (m_state != State::Checking && m_state != State::Unreachable) return Step(RecoveryAction::None);
  if (!result.answered) {
    // Unreachable: whatever this recovery did before, the next answer navigates again.
    m_bNavigated = false;
    m_state = State::Unreachable;
    const std::uint32_t delay = BackOffDelayMs(m_nFailedChecks);
    if (m_nFailedChecks < UINT32_MAX) ++m_nFailedChecks;
    return Step(RecoveryAction::CheckLater, delay);
  }
  if (result.httpStatus == kServiceUnavailable && result.retryAfterSeconds) {
    const std::uint32_t seconds = std::clamp(*result.retryAfterSeconds, kMinRetryAfterSeconds, kMaxRetryAfterSeconds);
    m_state = State::Waiting;
    return Step(RecoveryAction::NavigateLater, seconds * 1000);
  }
  if (m_bNavigated) return End();
  m_bNavigated = true;
  m_state = State::Navigated;
  return Step(RecoveryAction::Navigate);
}

RecoveryStep PageRecovery::CheckSoon() {
  if (m_state != State::Unreachable) return Step(RecoveryAction::None);
  return Step(RecoveryAction::CheckNow);
}

RecoveryStep PageRecovery::WaitOver() {
  if (m_state != State::Waiting) return Step(RecoveryAction::None);
  m_bNavigated = true;
  m_state = State::Navigated;
  return Step(RecoveryAction::Navigate);
}

}  // namespace qv::site
