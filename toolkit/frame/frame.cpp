/*
 * Computes where a window goes, which part of its frame a point hits, what shape its corners take,
 * and which pixels need their alpha mended. The geometry functions keep no state and only turn
 * their inputs into results. HitTest asks BorderAt first and looks at the drag band only when no
 * border claims the point, while CentreWindow runs CentreAxis once per axis. The pixel functions
 * write straight into the caller's buffer, after Clip has cut the area to it.
 */
#include "toolkit/frame/frame.h"

#include <algorithm>

namespace qv::frame {
namespace {

// Midpoint of two coordinates, rounding toward zero; the sum is taken wide so that extreme
// rectangles cannot overflow.
int Middle(int a, int b) { return static_cast<int>((static_cast<long long>(a) + b) / 2); }

// One axis of the centring: the start of a span of `size` centred on [ref_lo, ref_hi) and
// pushed into [work_lo, work_hi).
int CentreAxis(int ref_lo, int ref_hi, int size, int work_lo, int work_hi) {
  // An owner spanning 1700 to 1900 has its middle at 1800, so a 600 wide window would start at
  // 1500 and end at 2100. In a work area ending at 1920 it is pushed back to start at 1320.
  long long start = static_cast<long long>(Middle(ref_lo, ref_hi)) - size / 2;
  if (start < work_lo) {
    start = work_lo;
  } else if (start + size > work_hi) {
    start = static_cast<long long>(work_hi) - size;
  }
  return static_cast<int>(start);
}

// The area cut to the buffer; empty when they do not meet.
FrameRect Clip(const PixelBuffer& buffer, const FrameRect& area) {
  FrameRect r;
  r.left = std::max(area.left, 0);
  r.top = std::max(area.top, 0);
  r.right = std::min(area.right, buffer.width);
  r.bottom = std::min(area.bottom, buffer.height);
  // An area wholly outside gives crossed edges, such as left 0 and right -5. Raising right to left
  // makes the range empty, which std::fill in ClearArea needs.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Left and right are margins, while top and bottom are both measured from the top edge. With width
// 400 and caption 10,0,20,30 the band is x 10 to 379 and y 0 to 29.
bool InDragBand(const HitTestInput& in, int x, int y) {
  return in.caption.left <= x && x < in.width - in.caption.right && in.caption.top <= y && y < in.caption.bottom;
}

// Step 1 of the hit-test: the resize borders, or Client when the point is on none of them.
HitCode BorderAt(const HitTestInput& in, int x, int y) {
  // Client here means that no border was hit, which lets HitTest go on to the drag band.
  if (in.maximised) return HitCode::Client;
  const FrameEdges& box = in.sizebox;
  const bool left = x < box.left;
  const bool right = x >= in.width - box.right;
  if (y < box.top) {
    return left ? HitCode::TopLeft : right ? HitCode::TopRight : HitCode::Top;
  }
  if (y >= in.height - box.bottom) {
    return left ? HitCode::BottomLeft : right ? HitCode::BottomRight : HitCode::Bottom;
  }
  if (left) return HitCode::Left;
  if (right) return HitCode::Right;
  return HitCode::Client;
}

}  // namespace

MinMaxSizes MinMaxFor(const MinMaxInput& in) {
  MinMaxSizes out;
  const FrameRect& w = in.work_area;
  // Relative to the monitor, not the screen: with the monitor at x 1920 and its work area at 1980,
  // the result is 60.
  out.max_position = FramePoint{w.left - in.monitor.left, w.top - in.monitor.top};
  out.max_size = FramePoint{w.Width() > 0 ? w.Width() : 0, w.Height() > 0 ? w.Height() : 0};
  out.max_track = out.max_size;
  // A minimum of 1200 against a limit of 1040 gives 1040; zero or a negative minimum gives 0.
  auto least = [](int minimum, int limit) { return minimum <= 0 ? 0 : minimum < limit ? minimum : limit; };
  out.min_track = FramePoint{least(in.min_width, out.max_size.x), least(in.min_height, out.max_size.y)};
  return out;
}

FramePoint CentreWindow(const CentreInput& in) {
  const bool use_owner = in.has_owner && !in.owner_minimised && in.owner_visible;
  // The owner only supplies the centre; the pushing inside below uses the work area in either
  // case.
  const FrameRect& ref = use_owner ? in.owner : in.work_area;
  FramePoint p;
  p.x = CentreAxis(ref.left, ref.right, in.window.Width(), in.work_area.left, in.work_area.right);
  p.y = CentreAxis(ref.top, ref.bottom, in.window.Height(), in.work_area.top, in.work_area.bottom);
  return p;
}

HitCode HitTest(const HitTestInput& input, int x, int y, ControlKind under_point) {
  return HitTest(input, x, y, [under_point](int, int) { return under_point; });
}

HitCode HitTest(const HitTestInput& input, int x, int y, const std::function<ControlKind(int x, int y)>& find_control) {
  const HitCode border = BorderAt(input, x, y);
  if (border != HitCode::Client) return border;
  if (InDragBand(input, x, y)) {
    // Calling an empty std::function would throw, so a missing finder counts as no control and the
    // point stays client area.
    const ControlKind kind = find_control ? find_control(x, y) : ControlKind::None;
    return kind == ControlKind::Other ? HitCode::Caption : HitCode::Client;
  }
  return HitCode::Client;
}

RegionShape CornerRegion(const RoundCorner& corner, int width, int height, bool minimised) {
  RegionShape shape;
  if (minimised || (corner.a == 0 && corner.b == 0)) return shape;
  if (corner.c != 0 || corner.d != 0) {
    shape.kind = RegionKind::RoundRect;
    shape.round = {
        0, 0, width + 1, height + 1, corner.a != 0 ? corner.a : corner.b, corner.c != 0 ? corner.c : corner.d};
    return shape;
  }
  // For 200 x 100 with a and b 6, the rectangle runs from y 6 to 100 and the rounded one from 0 to
  // 94. The rectangle covers the rounded one's lower corners, so only the top ones show.
  shape.kind = RegionKind::TopRoundedUnion;
  shape.rect = {0, corner.a, width, height};
  shape.round = {0, 0, width + 1, height - corner.a, corner.a, corner.b};
  return shape;
}

void ClearArea(const PixelBuffer& buffer, const FrameRect& area) {
  if (buffer.pixels == nullptr) return;
  const FrameRect r = Clip(buffer, area);
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = buffer.pixels + static_cast<long long>(y) * buffer.width;
    std::fill(row + r.left, row + r.right, 0u);
  }
}

void FixPaintedAlpha(const PixelBuffer& buffer, const FrameRect& area) { FixPaintedAlpha(buffer, area, nullptr); }

void FixPaintedAlpha(const PixelBuffer& buffer, const FrameRect& area, std::vector<size_t>* fixed) {
  if (buffer.pixels == nullptr) return;
  const FrameRect r = Clip(buffer, area);
  for (int y = r.top; y < r.bottom; ++y) {
    const size_t rowAt = static_cast<size_t>(y) * static_cast<size_t>(buffer.width);
    uint32_t* row = buffer.pixels + rowAt;
    for (int x = r.left; x < r.right; ++x) {
      // 0x00123456 becomes 0xFF123456, while 0 stays transparent because painted black cannot be
      // told from a cleared pixel here. Pixels that already have some alpha are left alone, so a
      // second pass changes nothing.
      if ((row[x] & 0xFF000000u) == 0 && (row[x] & 0x00FFFFFFu) != 0) {
        row[x] |= 0xFF000000u;
        if (fixed) fixed->push_back(rowAt + static_cast<size_t>(x));
      }
    }
  }
}

}  // namespace qv::frame
