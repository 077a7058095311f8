// Points and rectangles of the control tree, in client coordinates of the window (pixels, y down).
// A rectangle holds left and top, excludes right and bottom; it is empty when it has no area.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>

struct UiPoint {
  int x = 0;
  int y = 0;
  bool operator==(const UiPoint& o) const { return x == o.x && y == o.y; }
};

struct UiSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const UiSize& o) const { return cx == o.cx && cy == o.cy; }
};

struct UiRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  // Width and height as 64-bit values, so that no sum of two coordinates overflows.
  int64_t Width() const { return int64_t(right) - left; }
  int64_t Height() const { return int64_t(bottom) - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(UiPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  // True when the two rectangles share at least one pixel.
  bool Intersects(const UiRect& o) const {
    return !IsEmpty() && !o.IsEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  UiRect Intersection(const UiRect& o) const {
    UiRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    if (r.IsEmpty()) return UiRect{};
    return r;
  }
  bool operator==(const UiRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const UiRect& o) const { return !(*this == o); }
};

// Clamps a 64-bit coordinate into the int range; layout arithmetic on values read from a file goes
// through it so that huge numbers saturate instead of overflowing.
inline int UiClamp(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

// A rectangle from its top-left corner and size, saturating at the int range.
inline UiRect UiRectFromSize(int64_t left, int64_t top, int64_t width, int64_t height) {
  return UiRect{UiClamp(left), UiClamp(top), UiClamp(left + width), UiClamp(top + height)};
}
