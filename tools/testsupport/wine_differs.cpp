/*
 * Turns test failures expected under Wine into printed notes. While a WineDifference exists, the
 * gtest results of its thread go into results_; its destructor then decides. On Windows the
 * failures are reported again at their own places; under Wine they are printed, and a mark under
 * which nothing failed becomes a failure itself unless the difference is marked as showing only
 * sometimes.
 */
#include "tools/testsupport/wine_differs.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace qv::test {

// Wine's ntdll exports wine_get_version; the one of Windows does not.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

WineDifference::WineDifference(const char* reason, const char* file, int line, bool sometimes)
    : reason_(reason), file_(file), line_(line), sometimes_(sometimes) {
  reporter_ = std::make_unique<::testing::ScopedFakeTestPartResultReporter>(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results_);
}

WineDifference::~WineDifference() {
  // Must come before the loop: a failure reported while the interceptor is still in place would
  // land in results_ again and never reach the test.
  reporter_.reset();  // from here on results go to the real reporter again
  int failures = 0;
  std::string said;
  for (int i = 0; i < results_.size(); ++i) {
    const ::testing::TestPartResult& r = results_.GetTestPartResult(i);
    if (!r.failed()) continue;
    ++failures;
    if (!UnderWine()) {
      // Windows: the checks count as written.
      GTEST_MESSAGE_AT_(r.file_name() ? r.file_name() : file_, r.line_number(), r.message(),
                        r.fatally_failed() ? ::testing::TestPartResult::kFatalFailure
                                           : ::testing::TestPartResult::kNonFatalFailure);
    } else {
      said += "\n    ";
      said += r.summary();
    }
  }
  if (!UnderWine()) return;
  if (failures == 0 && sometimes_) {
    std::printf("[ wine     ] %s:%d: the known difference did not show this time: %s\n", file_, line_, reason_);
    std::fflush(stdout);
    return;
  }
  if (failures == 0) {
    ADD_FAILURE_AT(file_, line_) << "marked as a Wine difference, but every check held under Wine: remove the "
                                    "mark (\""
                                 << reason_ << "\")";
    return;
  }
  std::printf("[ wine     ] %s:%d: known difference: %s (%d check%s differ)%s\n", file_, line_, reason_, failures,
              failures == 1 ? "" : "s", said.c_str());
  std::fflush(stdout);
}

}  // namespace qv::test
