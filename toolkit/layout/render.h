// What the control tree paints with: the drawing surface (implemented with GDI by the window side and
// by a recording surface in tests), decoded pictures as the host hands them out, font descriptions
// and the text-layout flags.
//
// The control tree decides what is painted, in which order and where; a surface only executes it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/layout/geometry.h"

namespace qv::layout {

// Text-layout flags for DrawString. The numbers are those of the Windows DT_* constants, so the window
// side passes them on unchanged.
inline constexpr uint32_t kDtTop = 0x0000;
inline constexpr uint32_t kDtLeft = 0x0000;
inline constexpr uint32_t kDtCenter = 0x0001;
inline constexpr uint32_t kDtRight = 0x0002;
inline constexpr uint32_t kDtVCenter = 0x0004;
inline constexpr uint32_t kDtBottom = 0x0008;
inline constexpr uint32_t kDtWordBreak = 0x0010;
inline constexpr uint32_t kDtSingleLine = 0x0020;
inline constexpr uint32_t kDtNoPrefix = 0x0800;

}  // namespace qv::layout

// A decoded picture as the host hands it out: its size, whether it has pixels with alpha below 255,
// and an opaque handle of the host's own (the window side keeps its bitmap there). The host owns it
// and keeps it alive as long as the control tree lives.
struct UiPicture {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  void* native = nullptr;
  std::u16string name;  // the picture name it was obtained by
  // The scale its pixels are at, in dots per inch: 96 for the 1x picture, 144 for a 1.5x variant
  // or a picture resampled to a 1.5x window. A description's `source` (in 1x units) and the corner
  // widths on the picture's side are multiplied by it.
  int dpi = 96;
  // For a picture resampled from a variant of another scale: that variant's own pixels (the window
  // side's bitmap, null otherwise). A whole picture drawn at another size than its own is resampled
  // from them straight to that size, so that it stays as sharp as the variant.
  void* variantNative = nullptr;
};

// A declared font of the window (element Font). The window side creates the real font: face used
// only for sizes of 10 or less, otherwise the standard face; height −size; weight +700 when bold.
struct UiFontDesc {
  std::u16string face;
  int size = 12;
  bool bold = false;
  bool italic = false;
};

// The drawing surface. Coordinates are client coordinates of the window.
class IRenderTarget {
 public:
  virtual ~IRenderTarget() = default;

  // Fills the rectangle with the colour 0xAARRGGBB. Only called with an alpha above 0.
  virtual void FillRect(const UiRect& rc, uint32_t argb) = 0;

  // Draws the part `source` of the picture (picture pixels, inside the picture) stretched into
  // `target`. `blend` is true when the picture has transparency or `fade` is below 255: the picture
  // is then blended over what lies beneath with its premultiplied alpha and the constant opacity
  // `fade`; otherwise it is copied (halftone stretching when the sizes differ).
  virtual void DrawPicture(const UiPicture& picture, const UiRect& source, const UiRect& target, uint8_t fade,
                           bool blend) = 0;

  // Draws one text into `rc` with the flags kDt* (kDtNoPrefix always included), a transparent
  // background, the font `fontIndex` of the window (−1: the window's default font; the index always
  // names a declared font otherwise) and the colour 0x00RRGGBB.
  virtual void DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int fontIndex, uint32_t rgb) = 0;

  // Restricts later drawing to the intersection of the current clip and `rc`, until the matching
  // PopClip. Pushes and pops always pair up within one paint.
  virtual void PushClip(const UiRect& rc) = 0;
  virtual void PopClip() = 0;
};
