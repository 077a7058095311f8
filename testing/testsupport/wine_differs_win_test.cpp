// The Wine-difference mark: where it takes a failing check for the known difference, and where it
// fails itself. Each case runs one marked block under a reporter of its own and looks at what the
// block reported.
#include "testing/testsupport/wine_differs.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <string>

namespace {

using qv::test::RunningWineVersion;
using qv::test::UnderWine;

struct Reported {
  int failures = 0;
  std::string messages;
};

// One marked block (every Wine for beforeMajor 0, else the Wine versions before it) with one check
// that holds or fails; what it reported.
Reported RunMarkedBlock(int beforeMajor, bool checkHolds) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    if (beforeMajor == 0) {
      QV_EXPECT_WINE_DIFFERS("a difference of every Wine");
      EXPECT_TRUE(checkHolds) << "the marked check";
    } else {
      QV_EXPECT_WINE_DIFFERS_BEFORE(beforeMajor, "a difference of the Wine versions before a fix");
      EXPECT_TRUE(checkHolds) << "the marked check";
    }
  }
  Reported r;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& p = results.GetTestPartResult(i);
    if (!p.failed()) continue;
    ++r.failures;
    r.messages += std::string(p.message()) + "\n";
  }
  return r;
}

TEST(WineDifferenceMark, UnderWineTheVersionIsRead) {
  if (!UnderWine()) GTEST_SKIP() << "Windows: no Wine version";
  EXPECT_GT(RunningWineVersion().major, 0) << "wine_get_version read as a major version";
}

// Under Wine a mark that holds here takes the failing check as the difference and fails itself
// when the check held (the difference is gone); a mark for the versions before this one (or an
// earlier one) holds no more, and its check counts as written. On Windows every check counts as
// written.
TEST(WineDifferenceMark, FailsWhereTheDifferenceIsGoneAndLetsTheCheckCountWhereItWasFixed) {
  const int running = RunningWineVersion().major;
  const struct {
    const char* label;
    int beforeMajor;
    bool markHolds;  // under Wine
  } rows[] = {
      {"every Wine", 0, true},
      {"fixed in the next Wine", running + 1, true},
      {"fixed in a much later Wine", running + 10, true},
      {"fixed in this Wine", running, false},
      {"fixed in an earlier Wine", running > 1 ? running - 1 : 1, false},
  };
  for (const auto& row : rows) {
    const bool markHolds = UnderWine() && row.markHolds;
    for (const bool checkHolds : {false, true}) {
      SCOPED_TRACE(std::string(row.label) + (checkHolds ? ", the check holds" : ", the check fails") + " (Wine " +
                   std::to_string(running) + ", before " + std::to_string(row.beforeMajor) + ")");
      const Reported r = RunMarkedBlock(row.beforeMajor, checkHolds);
      if (markHolds && !checkHolds) {
        EXPECT_EQ(r.failures, 0) << "the failing check is the known difference:\n" << r.messages;
      } else if (markHolds && checkHolds) {
        EXPECT_EQ(r.failures, 1) << r.messages;
        EXPECT_NE(r.messages.find("every check held under Wine"), std::string::npos)
            << "the mark fails when the difference is gone:\n"
            << r.messages;
      } else if (!checkHolds) {
        EXPECT_EQ(r.failures, 1) << r.messages;
        EXPECT_NE(r.messages.find("the marked check"), std::string::npos) << "the check counts as written:\n"
                                                                          << r.messages;
      } else {
        EXPECT_EQ(r.failures, 0) << r.messages;
      }
    }
  }
}

}  // namespace
