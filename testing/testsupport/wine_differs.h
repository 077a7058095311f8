// Checks written for Windows at places where Wine is known to behave differently.
//
//   {
//     QV_EXPECT_WINE_DIFFERS("no HTML engine: the page ends in NavigateError");
//     EXPECT_TRUE(page.completed);
//   }
//
// The checks after the mark, up to the end of the enclosing block, are the Windows behaviour.
// On Windows their failures are reported as usual. Under Wine they are expected to fail: the test
// prints the known difference with what the checks said, and fails only if every check held,
// which means Wine has caught up and the mark is to be removed. An ASSERT_ inside the block ends
// the test as usual; under Wine its failure counts as the expected difference. A difference that
// a later Wine has fixed is marked for the versions before it (QV_EXPECT_WINE_DIFFERS_BEFORE), so
// that the mark holds wherever the suite runs.
#pragma once
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <memory>

namespace qv::test {

// True when the process runs under Wine (ntdll exports wine_get_version).
bool UnderWine();

// The version of the Wine the process runs under, from ntdll's wine_get_version ("8.0", "10.0",
// "9.0-rc2"); 0.0 on Windows, where ntdll has no such function.
struct WineVersion {
  int major = 0;
  int minor = 0;
};
WineVersion RunningWineVersion();

class WineDifference {
 public:
  // `beforeMajor`: the difference holds only under Wine versions before that major version (0:
  // every Wine); under a later Wine the checks count as written, as on Windows.
  WineDifference(const char* reason, const char* file, int line, int beforeMajor = 0);
  ~WineDifference();
  WineDifference(const WineDifference&) = delete;
  WineDifference& operator=(const WineDifference&) = delete;

 private:
  const char* m_pszReason;
  const char* m_pszFile;
  int m_nLine;
  bool m_bExpected;  // the difference is expected here: Wine, and a version it holds for
  ::testing::TestPartResultArray m_results;
  std::unique_ptr<::testing::ScopedFakeTestPartResultReporter> m_reporter;
};

}  // namespace qv::test

#define QV_WINE_DIFFERS_CAT2(a, b) a##b
#define QV_WINE_DIFFERS_CAT(a, b) QV_WINE_DIFFERS_CAT2(a, b)
#define QV_EXPECT_WINE_DIFFERS(reason) \
  ::qv::test::WineDifference QV_WINE_DIFFERS_CAT(qv_wine_difference_, __LINE__)(reason, __FILE__, __LINE__)
// The same for a difference that a later Wine no longer has: expected under Wine versions before
// `major` only (QV_EXPECT_WINE_DIFFERS_BEFORE(10, "...")); from `major` on the checks count as
// written.
#define QV_EXPECT_WINE_DIFFERS_BEFORE(major, reason) \
  ::qv::test::WineDifference QV_WINE_DIFFERS_CAT(qv_wine_difference_, __LINE__)(reason, __FILE__, __LINE__, major)
