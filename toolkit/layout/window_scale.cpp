/*
 * Converts a window's 1x lengths to a display scale and chooses the DPI the window is laid out at.
 * FitLayoutScale reduces the attributes to one size and passes it to FitWindowScale, which gets
 * the DPI by division instead of a search. The functions keep no state.
 */
#include "toolkit/layout/window_scale.h"

#include <algorithm>

#include "toolkit/layout/picture_variant.h"

namespace qv::layout {

WindowAttributes ScaleWindowAttributes(const WindowAttributes& a, UiScale scale) {
  // The copy carries over the fields not assigned below, so a length newly added to
  // WindowAttributes stays at 1x until it is scaled here.
  WindowAttributes w = a;
  w.size = ScaleSize(a.size, scale);
  w.mininfo = ScaleSize(a.mininfo, scale);
  w.caption = UiRect{ScaleLength(a.caption.left, scale), ScaleLength(a.caption.top, scale),
                     ScaleLengthFromEnd(a.caption.right, scale), ScaleLength(a.caption.bottom, scale)};
  w.sizebox = UiRect{ScaleLength(a.sizebox.left, scale), ScaleLength(a.sizebox.top, scale),
                     ScaleLengthFromEnd(a.sizebox.right, scale), ScaleLengthFromEnd(a.sizebox.bottom, scale)};
  w.roundcorner = ScaleRect(a.roundcorner, scale);
  return w;
}

int ScaleFontSize(int size, UiScale scale) {
  int scaled = ScaleLength(size, scale);
  // Size 1 at 40 DPI would round to 0 and is raised to 1; zero and negative sizes keep their
  // scaled value.
  return size > 0 && scaled < 1 ? 1 : scaled;
}

WindowFit FitWindowScale(UiSize size, UiScale monitor, UiSize workArea) {
  const int top = ScaleOfDpi(monitor.dpi).dpi;
  const int lowest = std::min(top, kBaseDpi);
  auto fits = [&](int dpi) {
    const UiSize s = ScaleSize(size, UiScale{dpi});
    return s.cx <= workArea.cx && s.cy <= workArea.cy;
  };
  // ScaleLength(v, d) <= limit exactly when v × d <= 96 × limit + 47: the largest d for each side.
  auto largest = [](int v, int limit) -> int64_t {
    // A side without extent sets no bound: INT_MAX drops out of the minimum below.
    if (v <= 0) return INT_MAX;
    if (limit < 0) return 0;
    // 64-bit, since 96 × limit can exceed int. For v = 1000 and limit = 1200 this is 115247 / 1000
    // = 115; at 116 the side would round to 1208.
    return (int64_t{kBaseDpi} * limit + kBaseDpi / 2 - 1) / v;
  };
  int64_t dpi = std::min<int64_t>({top, largest(size.cx, workArea.cx), largest(size.cy, workArea.cy)});
  // A 1000 pixel side in a 900 pixel work area gives 86, which is raised to 96.
  dpi = std::max<int64_t>(dpi, lowest);
  while (dpi > lowest && !fits(int(dpi))) --dpi;  // never taken: the bound above is exact
  WindowFit fit;
  fit.scale = UiScale{int(dpi)};
  fit.size = ScaleSize(size, fit.scale);
  fit.pictureDpi = PictureSetDpi(fit.scale);
  return fit;
}

UiScale FitLayoutScale(const WindowAttributes& attributes, UiScale monitor, UiSize workArea) {
  UiSize least = attributes.mininfo;
  // Taken per side: 800 × 300 with a minimum of 400 × 500 gives 800 × 500.
  if (attributes.hasSize)
    least = UiSize{std::max(least.cx, attributes.size.cx), std::max(least.cy, attributes.size.cy)};
  if (least.cx <= 0 && least.cy <= 0) return ScaleOfDpi(monitor.dpi);
  return FitWindowScale(least, monitor, workArea).scale;
}

}  // namespace qv::layout
