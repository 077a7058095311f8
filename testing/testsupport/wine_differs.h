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
// the test as usual; under Wine its failure counts as the expected difference.
#pragma once
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <memory>

namespace qv::test {

// True when the process runs under Wine (ntdll exports wine_get_version).
bool UnderWine();

class WineDifference {
 public:
  WineDifference(const char* reason, const char* file, int line);
  ~WineDifference();
  WineDifference(const WineDifference&) = delete;
  WineDifference& operator=(const WineDifference&) = delete;

 private:
  const char* m_pszReason;
  const char* m_pszFile;
  int m_nLine;
  ::testing::TestPartResultArray m_results;
  std::unique_ptr<::testing::ScopedFakeTestPartResultReporter> m_reporter;
};

}  // namespace qv::test

#define QV_WINE_DIFFERS_CAT2(a, b) a##b
#define QV_WINE_DIFFERS_CAT(a, b) QV_WINE_DIFFERS_CAT2(a, b)
#define QV_EXPECT_WINE_DIFFERS(reason) \
  ::qv::test::WineDifference QV_WINE_DIFFERS_CAT(qv_wine_difference_, __LINE__)(reason, __FILE__, __LINE__)
