#include "toolkit/layout/window_scale.h"

namespace qv::layout {

WindowAttributes ScaleWindowAttributes(const WindowAttributes& a, UiScale scale) {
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
  return size > 0 && scaled < 1 ? 1 : scaled;
}

}  // namespace qv::layout
