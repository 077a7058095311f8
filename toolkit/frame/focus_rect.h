// The keyboard focus rectangle of a drawn button, as pure functions: where it lies and the pixels
// that draw it into a per-pixel transparent frame. It has the look of the system's DrawFocusRect:
// a one-pixel dotted border whose dots invert what lies under them, on every other pixel of a
// checkerboard aligned with the window's client area. In a frame with per-pixel alpha the dots are
// fully opaque (an inverted colour over a transparent pixel would otherwise not show, and a
// half-transparent one would be a colour that premultiplied pixels cannot hold).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/frame/frame.h"

namespace qv::frame {

// Distance of the focus rectangle from the button's edges, as a push button draws it.
inline constexpr int kFocusInset = 2;

// The focus rectangle of a button at `control` (client coordinates): the rectangle kFocusInset
// inside it, or the rectangle itself when the button is too small to draw it inside (less than
// kFocusInset on each side plus two pixels). Empty for an empty control.
FrameRect FocusRectOf(const FrameRect& control);

// The pixels of the dotted border of `rc`, cut to a width × height buffer: the border pixels
// (x, y) with x + y even, each once, as indices y * width + x in buffer order.
std::vector<size_t> FocusDotPixels(const FrameRect& rc, int width, int height);

// The colour of a dot over a premultiplied pixel 0xAARRGGBB: the pixel's own colour (alpha
// divided out) with red, green and blue inverted, fully opaque. Over a transparent pixel: white.
uint32_t FocusDotColour(uint32_t premultiplied);

// One pixel the dots replaced, to be put back.
struct SavedPixel {
  size_t index = 0;
  uint32_t value = 0;
};

// Draws the dots of `rc` into the buffer; what they replaced is appended to `saved`.
void DrawFocusDots(const PixelBuffer& buffer, const FrameRect& rc, std::vector<SavedPixel>* saved);
// Puts the saved pixels back (in reverse order) and empties `saved`.
void RestorePixels(const PixelBuffer& buffer, std::vector<SavedPixel>* saved);

}  // namespace qv::frame
