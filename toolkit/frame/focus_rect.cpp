/*
 * Computes where a button's focus rectangle lies, which buffer pixels its dots cover and what
 * colour each dot takes, then draws the dots and undoes them. DrawFocusDots walks the indices from
 * FocusDotPixels and can record the old values in a list, which RestorePixels writes back. The
 * list is the only state between the two calls and belongs to the caller; its indices hold only
 * for a buffer of the same width.
 */
#include "toolkit/frame/focus_rect.h"

#include <algorithm>

namespace qv::frame {

FrameRect FocusRectOf(const FrameRect& control) {
  if (control.Width() <= 0 || control.Height() <= 0) return FrameRect{};
  // With an inset of 2 this is 6: a 6 × 6 control still leaves a 2 × 2 rectangle, {2,2,4,4}.
  const int minimum = 2 * kFocusInset + 2;
  if (control.Width() < minimum || control.Height() < minimum) return control;
  return FrameRect{control.left + kFocusInset, control.top + kFocusInset, control.right - kFocusInset,
                   control.bottom - kFocusInset};
}

std::vector<size_t> FocusDotPixels(const FrameRect& rc, int width, int height) {
  std::vector<size_t> dots;
  if (rc.Width() <= 0 || rc.Height() <= 0 || width <= 0 || height <= 0) return dots;
  const int left = std::max(rc.left, 0), right = std::min(rc.right, width);
  const int top = std::max(rc.top, 0), bottom = std::min(rc.bottom, height);
  if (left >= right || top >= bottom) return dots;
  auto dot = [&](int x, int y) {
    // Parity is taken from buffer coordinates, not from the rectangle's corner, so the pattern
    // stays put when the rectangle moves.
    if (((x + y) & 1) == 0) dots.push_back(size_t(y) * size_t(width) + size_t(x));
  };
  for (int y = top; y < bottom; ++y) {
    // Compared with the uncut rectangle: when its top lies above the buffer, row 0 is an inner row
    // and gets no false border.
    const bool edgeRow = y == rc.top || y == rc.bottom - 1;
    if (edgeRow) {
      for (int x = left; x < right; ++x) dot(x, y);
    } else {
      // The left and right edges, where they lie inside the buffer (one pixel when the
      // rectangle is one pixel wide).
      if (rc.left >= left) dot(rc.left, y);
      // The second test keeps a one-pixel-wide rectangle from listing a pixel twice, which would
      // invert it twice when drawn.
      if (rc.right - 1 < right && rc.right - 1 != rc.left) dot(rc.right - 1, y);
    }
  }
  return dots;
}

uint32_t FocusDotColour(uint32_t premultiplied) {
  const uint32_t a = premultiplied >> 24;
  auto channel = [&](int shift) -> uint32_t {
    const uint32_t c = (premultiplied >> shift) & 0xFF;
    // Divides alpha out with rounding: channel 0x40 under alpha 0x80 gives (64 * 255 + 64) / 128 =
    // 128. The cap handles a channel larger than its alpha, where 255 - plain would otherwise wrap
    // below zero.
    const uint32_t plain = a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
    return (255 - plain) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

void DrawFocusDots(const PixelBuffer& buffer, const FrameRect& rc, std::vector<SavedPixel>* saved) {
  if (!buffer.pixels) return;
  for (size_t i : FocusDotPixels(rc, buffer.width, buffer.height)) {
    // The old value must be saved before the next line overwrites it.
    if (saved) saved->push_back(SavedPixel{i, buffer.pixels[i]});
    buffer.pixels[i] = FocusDotColour(buffer.pixels[i]);
  }
}

void RestorePixels(const PixelBuffer& buffer, std::vector<SavedPixel>* saved) {
  if (!saved) return;
  // Negative sizes count as 0, and an index past the end is skipped, so a list saved from a larger
  // buffer cannot write outside this one. Going backwards lets the oldest value win when a pixel
  // was saved more than once.
  const size_t count = size_t(buffer.width > 0 ? buffer.width : 0) * size_t(buffer.height > 0 ? buffer.height : 0);
  if (buffer.pixels)
    for (auto it = saved->rbegin(); it != saved->rend(); ++it)
      if (it->index < count) buffer.pixels[it->index] = it->value;
  saved->clear();
}

}  // namespace qv::frame
