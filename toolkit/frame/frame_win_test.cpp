// The frame's portable results against Windows itself: the hit-test codes are the HT* values,
// and the corner-region descriptions make the intended regions out of GDI's calls.
#include <windows.h>

#include <gtest/gtest.h>

#include "toolkit/frame/frame.h"

using namespace qv::frame;

static_assert(int(HitCode::Client) == HTCLIENT);
static_assert(int(HitCode::Caption) == HTCAPTION);
static_assert(int(HitCode::Left) == HTLEFT);
static_assert(int(HitCode::Right) == HTRIGHT);
static_assert(int(HitCode::Top) == HTTOP);
static_assert(int(HitCode::TopLeft) == HTTOPLEFT);
static_assert(int(HitCode::TopRight) == HTTOPRIGHT);
static_assert(int(HitCode::Bottom) == HTBOTTOM);
static_assert(int(HitCode::BottomLeft) == HTBOTTOMLEFT);
static_assert(int(HitCode::BottomRight) == HTBOTTOMRIGHT);

namespace {

HRGN MakeRegion(const RegionShape& s) {
  const RoundRectArgs& r = s.round;
  HRGN round = CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, r.ellipse_width, r.ellipse_height);
  if (s.kind == RegionKind::TopRoundedUnion) {
    HRGN rect = CreateRectRgn(s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
    CombineRgn(round, round, rect, RGN_OR);
    DeleteObject(rect);
  }
  return round;
}

// Larger ellipses than the layouts' 2 x 2 make the cut corners certain at pixel level.
TEST(FrameRegionWin, TwoValuesRoundOnlyTheTopCorners) {
  const RegionShape shape = CornerRegion({10, 10, 0, 0}, 160, 30, false);
  ASSERT_EQ(RegionKind::TopRoundedUnion, shape.kind);
  HRGN region = MakeRegion(shape);
  EXPECT_FALSE(PtInRegion(region, 0, 0));    // top-left corner cut
  EXPECT_FALSE(PtInRegion(region, 159, 0));  // top-right corner cut
  EXPECT_TRUE(PtInRegion(region, 0, 29));    // bottom corners square
  EXPECT_TRUE(PtInRegion(region, 159, 29));
  EXPECT_TRUE(PtInRegion(region, 80, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 15));
  EXPECT_FALSE(PtInRegion(region, 160, 15));  // nothing right of the window
  EXPECT_FALSE(PtInRegion(region, 80, 30));   // nor below it
  DeleteObject(region);
}

TEST(FrameRegionWin, FourValuesRoundAllCorners) {
  HRGN region = MakeRegion(CornerRegion({10, 10, 10, 10}, 900, 600, false));
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_FALSE(PtInRegion(region, 899, 0));
  EXPECT_FALSE(PtInRegion(region, 0, 599));
  EXPECT_FALSE(PtInRegion(region, 899, 599));
  EXPECT_TRUE(PtInRegion(region, 450, 0));
  EXPECT_TRUE(PtInRegion(region, 899, 300));
  EXPECT_TRUE(PtInRegion(region, 450, 599));
  EXPECT_TRUE(PtInRegion(region, 0, 300));
  DeleteObject(region);
}

}  // namespace
