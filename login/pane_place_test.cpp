// The pane's place over the login window at the display scales, the fit scale among them.
#include "login/pane_place.h"

#include <gtest/gtest.h>

namespace qv::login {
namespace {

TEST(LoginPanePlace, AtScalesTable) {
  struct Row {
    const char* label;
    int dpi;
    PanePlace want;
  } rows[] = {
      {"1x, as it always was", 96, {290, 172, 516, 320}},
      {"1.25x", 120, {363, 215, 645, 400}},
      {"1.5x", 144, {435, 258, 774, 480}},
      {"fit scale 141 (1.5x monitor, 1600 x 1000)", 141, {426, 253, 758, 470}},
      {"1.75x", 168, {508, 301, 903, 560}},
      {"2x", 192, {580, 344, 1032, 640}},
  };
  for (const Row& r : rows) {
    const PanePlace got = PanePlaceAt(qv::layout::UiScale{r.dpi});
    EXPECT_EQ(got, r.want) << r.label << ": got (" << got.x << "," << got.y << ") " << got.width << "x" << got.height
                           << ", want (" << r.want.x << "," << r.want.y << ") " << r.want.width << "x" << r.want.height;
  }
}

}  // namespace
}  // namespace qv::login
