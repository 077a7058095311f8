// Checks written for Windows at places where Wine is known to behave differently.
//
//   {
//     QV_EXPECT_WINE_DIFFERS("TrackPopupMenu shows nothing for a hidden owner window");
//     EXPECT_TRUE(menu.seen);
//   }
//
// The checks after the mark, up to the end of the enclosing block, are the Windows behaviour.
// On Windows their failures are reported as usual. Under Wine they are expected to fail: the test
// prints the known difference with what the checks said, and fails only if every check held,
// which means Wine has caught up and the mark is to be removed. An ASSERT_ inside the block ends
// the test as usual; under Wine its failure counts as the expected difference.
//
// QV_WINE_MAY_DIFFER(reason) marks a difference that Wine shows only some of the time (it depends
// on when Wine's X11 events arrive): under Wine the failures are reported as the known difference,
// and checks that held are reported too, without failing. On Windows both marks are the same.
#pragma once
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <memory>

namespace qv::test {

// True when the process runs under Wine (ntdll exports wine_get_version).
bool UnderWine();

class WineDifference {
 public:
  WineDifference(const char* reason, const char* file, int line, bool sometimes = false);
  ~WineDifference();
  WineDifference(const WineDifference&) = delete;
  WineDifference& operator=(const WineDifference&) = delete;

 private:
  const char* m_pszReason;
  const char* m_pszFile;
  int m_nLine;
  bool m_bSometimes;
  ::testing::TestPartResultArray m_results;
  std::unique_ptr<::testing::ScopedFakeTestPartResultReporter> m_reporter;
};

}  // namespace qv::test

#define QV_WINE_DIFFERS_CAT2(a, b) a##b
#define QV_WINE_DIFFERS_CAT(a, b) QV_WINE_DIFFERS_CAT2(a, b)
#define QV_EXPECT_WINE_DIFFERS(reason) \
  ::qv::test::WineDifference QV_WINE_DIFFERS_CAT(qv_wine_difference_, __LINE__)(reason, __FILE__, __LINE__)
#define QV_WINE_MAY_DIFFER(reason) \
  ::qv::test::WineDifference QV_WINE_DIFFERS_CAT(qv_wine_difference_, __LINE__)(reason, __FILE__, __LINE__, true)
