/*
 * Detects Wine through an ntdll export and turns failures in a marked block into a printed note
 * where a difference is expected. WineDifference collects the block's results from constructor to
 * destructor, then judges them, so its scope decides which checks it covers.
 */
#include "testing/testsupport/wine_differs.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace qv::test {

namespace {

using WineGetVersionFn = const char*(__cdecl*)();

WineGetVersionFn WineGetVersion() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<WineGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
               : nullptr;
}

}  // namespace

bool UnderWine() { return WineGetVersion() != nullptr; }

WineVersion RunningWineVersion() {
  WineVersion v;
  const WineGetVersionFn get = WineGetVersion();
  const char* text = get ? get() : nullptr;
  // "9.0-rc2" gives 9 and 0. Text without a leading number gives 0.0.
  if (text && std::sscanf(text, "%d.%d", &v.major, &v.minor) < 1) v = WineVersion{};
  return v;
}

// With beforeMajor 10, Wine 9 expects the difference and Wine 10 does not.
WineDifference::WineDifference(const char* reason, const char* file, int line, int beforeMajor)
    : m_pszReason(reason),
      m_pszFile(file),
      m_nLine(line),
      m_bExpected(UnderWine() && (beforeMajor == 0 || RunningWineVersion().major < beforeMajor)) {
  // Interception starts here and covers this thread only; failures from other threads are reported
  // directly.
  m_reporter = std::make_unique<::testing::ScopedFakeTestPartResultReporter>(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &m_results);
}

// The real reporter must be back first, or the results reported below would land in m_results
// again.
WineDifference::~WineDifference() {
  m_reporter.reset();  // from here on results go to the real reporter again
  int failures = 0;
  std::string said;
  for (int i = 0; i < m_results.size(); ++i) {
    const ::testing::TestPartResult& r = m_results.GetTestPartResult(i);
    if (!r.failed()) continue;
    ++failures;
    // Passed on with their own file, line and severity.
    if (!m_bExpected) {
      // Windows (or a Wine without the difference): the checks count as written.
      GTEST_MESSAGE_AT_(
          r.file_name() ? r.file_name() : m_pszFile, r.line_number(), r.message(),
          r.fatally_failed() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kNonFatalFailure);
    } else {
      said += "\n    ";
      said += r.summary();
    }
  }
  if (!m_bExpected) return;
  if (failures == 0) {
    ADD_FAILURE_AT(m_pszFile, m_nLine) << "marked as a Wine difference, but every check held under Wine: remove the "
                                          "mark (\""
                                       << m_pszReason << "\")";
    return;
  }
  std::printf("[ wine     ] %s:%d: known difference: %s (%d check%s differ)%s\n", m_pszFile, m_nLine, m_pszReason,
              failures, failures == 1 ? "" : "s", said.c_str());
  std::fflush(stdout);
}

}  // namespace qv::test
