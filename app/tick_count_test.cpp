#include "app/tick_count.h"

#include <gtest/gtest.h>

using qv::app::WidenTickCount;

namespace {

constexpr uint64_t kLap = uint64_t{1} << 32;

TEST(WidenTickCount, Table) {
  const struct {
    const char* label;
    uint64_t last;
    uint32_t now;
    uint64_t expected;
  } cases[] = {
      {"first reading", 0, 1234, 1234},
      {"same millisecond", 5000, 5000, 5000},
      {"later in the first lap", 5000, 7000, 7000},
      {"last millisecond of the first lap", 5000, 0xFFFFFFFF, 0xFFFFFFFF},
      {"wrapped to zero", 0xFFFFFFFF, 0, kLap},
      {"wrapped past zero", 0xFFFFFF00, 0x100, kLap + 0x100},
      {"later in the third lap", 2 * kLap + 10, 20, 2 * kLap + 20},
      {"third lap wrapped into the fourth", 2 * kLap + 0xFFFFFFF0, 5, 3 * kLap + 5},
      {"low half equal to the last one, later lap", 3 * kLap + 42, 42, 3 * kLap + 42},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WidenTickCount(c.last, c.now), c.expected)
        << c.label << ": last " << c.last << ", 32-bit count " << c.now;
  }
}

// Read once every few hours over two hundred days, the widened count keeps going up by what the
// 32-bit count moved on (modulo 2^32), through four wraps.
TEST(WidenTickCount, FollowsTheCountThroughSeveralWraps) {
  const uint32_t step = 3u * 3600u * 1000u + 17u;  // three hours and a little
  uint64_t widened = 0;
  uint64_t truth = 0;
  for (int i = 0; i < 1600; ++i) {
    truth += step;
    widened = WidenTickCount(widened, static_cast<uint32_t>(truth));
    ASSERT_EQ(widened, truth) << "reading " << i;
  }
  EXPECT_GE(truth / kLap, 4u);
}

}  // namespace
