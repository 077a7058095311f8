// The display scale a window is laid out at, and the one rounding rule of scaled lengths.
//
// A layout's lengths are written in 1x units (pixels at 96 dots per inch). A window is laid out at
// a scale, kept as a whole number of dots per inch: 96 is 1x (100 %), 120 is 1.25x, 144 1.5x,
// 168 1.75x, 192 2x; a window that does not fit its monitor at the monitor's scale takes a smaller
// whole number (a fit scale, such as 141). Being a whole number, every scaled length is computed
// exactly in integers: no floating point, the same result on every machine and compiler.
//
// Placement works on exact edges: window pixels in units of 1/96 pixel, so that a 1x length L at
// `dpi` is exactly L × dpi units and a window pixel is 96 units. Containers place their children on
// these exact edges, and only a control's own four edges are rounded to pixels (RoundExact: half a
// pixel rounds up). Neighbours that share an edge in the layout therefore share the rounded edge at
// every scale (no one-pixel gaps or overlaps), and at 96 dots per inch every edge is a whole pixel,
// so the rectangles are exactly the unscaled ones.
#pragma once
#include <cstdint>

#include "toolkit/layout/geometry.h"

namespace qv::layout {

// Dots per inch of 1x.
inline constexpr int kBaseDpi = 96;
// The scales a window can take; a DPI outside is taken as the nearest of them.
inline constexpr int kMinDpi = 24;
inline constexpr int kMaxDpi = 96 * 8;

struct UiScale {
  int dpi = kBaseDpi;

  bool IsOne() const { return dpi == kBaseDpi; }
  bool operator==(const UiScale& o) const { return dpi == o.dpi; }
  bool operator!=(const UiScale& o) const { return dpi != o.dpi; }
};

// The scale of that many dots per inch, clamped to kMinDpi..kMaxDpi.
inline UiScale ScaleOfDpi(int dpi) { return UiScale{dpi < kMinDpi ? kMinDpi : dpi > kMaxDpi ? kMaxDpi : dpi}; }

// ---- exact edges (1/96 of a window pixel)

// Exact values stay within ±kExactLimit (far beyond the int range of pixels, so that a saturated
// value still rounds to the saturated pixel coordinate), which keeps every sum of them in int64.
inline constexpr int64_t kExactLimit = int64_t{1} << 60;

inline int64_t SatExact(int64_t v) { return v > kExactLimit ? kExactLimit : v < -kExactLimit ? -kExactLimit : v; }
// The sum of two exact values, saturating at ±kExactLimit.
inline int64_t AddExact(int64_t a, int64_t b) { return SatExact(SatExact(a) + SatExact(b)); }

// Lengths are multiplied only within ±kLengthLimit, so that the product stays in int64.
inline constexpr int64_t kLengthLimit = int64_t{1} << 50;
inline int64_t SatLength(int64_t v) { return v > kLengthLimit ? kLengthLimit : v < -kLengthLimit ? -kLengthLimit : v; }

// A 1x length (or offset) at a scale, exact.
inline int64_t ExactOf(int64_t length, UiScale scale) {
  return SatExact(SatLength(length) * ScaleOfDpi(scale.dpi).dpi);
}
// Window pixels, exact.
inline int64_t ExactOfPixels(int64_t pixels) { return SatExact(SatLength(pixels) * kBaseDpi); }

// The window pixel edge of an exact edge: rounded to the nearest pixel, a half rounding up (toward
// +infinity, for negative values too, so that moving by whole pixels never changes a rounding).
// Saturates at the int range.
inline int RoundExact(int64_t v) {
  int64_t t = SatExact(v) + kBaseDpi / 2;
  int64_t q = t / kBaseDpi;
  if (t % kBaseDpi < 0) --q;  // floor division
  return UiClamp(q);
}

// A rectangle of exact edges.
struct UiExactRect {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
  bool operator==(const UiExactRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The exact edges cut to the int range of window pixels (a control's place never lies beyond what
// its rectangle can hold, so that children are placed from the edges the rectangle has).
inline UiExactRect ClampExactRect(const UiExactRect& r) {
  constexpr int64_t lo = int64_t{INT_MIN} * kBaseDpi, hi = int64_t{INT_MAX} * kBaseDpi;
  auto cut = [](int64_t v) { return v < lo ? lo : v > hi ? hi : v; };
  return UiExactRect{cut(r.left), cut(r.top), cut(r.right), cut(r.bottom)};
}

inline UiRect RoundRect(const UiExactRect& r) {
  return UiRect{RoundExact(r.left), RoundExact(r.top), RoundExact(r.right), RoundExact(r.bottom)};
}
inline UiExactRect ExactOfRect(const UiRect& r) {
  return UiExactRect{ExactOfPixels(r.left), ExactOfPixels(r.top), ExactOfPixels(r.right), ExactOfPixels(r.bottom)};
}

// ---- scaled lengths, rounded

// A 1x length or coordinate at a scale, in window pixels (RoundExact of its exact value).
inline int ScaleLength(int64_t length, UiScale scale) { return RoundExact(ExactOf(length, scale)); }
// A width measured inward from a right or bottom edge, rounded as that edge is: the edge lies at
// −width from the window's edge, and the scaled width is the distance the rounded edge keeps.
inline int ScaleLengthFromEnd(int64_t length, UiScale scale) {
  return UiClamp(-int64_t{RoundExact(-ExactOf(length, scale))});
}
// Each edge of a 1x rectangle at a scale (edges, not sizes: two rectangles that share an edge
// still share it).
inline UiRect ScaleRect(const UiRect& r, UiScale scale) {
  return UiRect{ScaleLength(r.left, scale), ScaleLength(r.top, scale), ScaleLength(r.right, scale),
                ScaleLength(r.bottom, scale)};
}
inline UiSize ScaleSize(const UiSize& s, UiScale scale) {
  return UiSize{ScaleLength(s.cx, scale), ScaleLength(s.cy, scale)};
}

}  // namespace qv::layout
