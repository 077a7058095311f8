// The layered window's composed frame, kept between paints (internal to the toolkit's window side).
//
// Every paint first records what the control tree draws (a list of drawing calls, no GDI). The
// calls that stayed the same since the previous paint, from the first call on, are the frame's
// static part: it is composed once into a premultiplied copy (with and without the alpha fix-up)
// and each frame starts from that copy; only the calls after it are drawn with GDI, and the alpha
// fix-up runs only where they drew. When a call inside the static part changes, the static part is
// composed again, ending before that call. The pixels are those of drawing every call onto a
// cleared bitmap and fixing the alpha of the whole area. A static part is composed in the window's
// bitmap itself; its two copies are taken from there once the frame has been pushed, so a first
// frame reaches the screen without them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/frame/focus_rect.h"
#include "toolkit/layout/render.h"
#include "toolkit/win/paint_resources.h"

namespace qv::win {

// One drawing call of the control tree, with everything its pixels depend on, its clip included:
// the recorder folds the tree's nested clips into each call, so a call replays alone, and two
// calls compare equal only when they also draw inside the same clip.
struct DrawCall {
  // The clip of a call drawn while no clip was open.
  static constexpr UiRect kUnclipped{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

  enum Kind : uint8_t { Fill, Picture, Text } kind = Fill;
  UiRect rc;                 // fill, picture target, text box
  UiRect source;             // picture part
  UiRect clip = kUnclipped;  // the intersection of the clips open when the call was made
  uint32_t value = 0;        // fill colour, text colour
  uint32_t flags = 0;        // text flags
  uint8_t fade = 255;
  bool blend = false;
  int fontIndex = -1;
  const void* handle = nullptr;  // picture bitmap or text font
  const UiPicture* picture = nullptr;
  std::u16string text;
  bool operator==(const DrawCall& o) const;
};

// Records the calls of a paint; fonts are resolved with the window's handles at once, and each
// call takes the clip open at that moment.
class CDrawRecorder : public IRenderTarget {
 public:
  CDrawRecorder(std::vector<DrawCall>* calls, IPaintResources* resources) : m_calls(calls), m_pResources(resources) {}
  void FillRect(const UiRect& rc, uint32_t argb) override;
  void DrawPicture(const UiPicture& picture, const UiRect& source, const UiRect& target, uint8_t fade,
                   bool blend) override;
  void DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int fontIndex, uint32_t rgb) override;
  void PushClip(const UiRect& rc) override;
  void PopClip() override;

 private:
  void Add(DrawCall&& c);

  std::vector<DrawCall>* m_calls;
  IPaintResources* m_pResources;
  std::vector<UiRect> m_clips;  // the open clips, each already the intersection with those below it
};

class CFrameCache {
 public:
  // Composes the frame's `area` into the 32-bit top-down DIB `bits` (selected into `hdc`, `size`
  // pixels) from the calls of this paint (recorded for the whole client area). Returns the area
  // actually drawn: the whole bitmap when the static part had to be composed again.
  RECT Compose(HDC hdc, uint32_t* bits, SIZE size, const RECT& area, std::vector<DrawCall>&& calls,
               IPaintResources* resources);
  // Forgets the composed copy (a new bitmap, a released tree).
  void Reset();
  // After the frame has been pushed: a static part composed for it in `bits` (the bitmap given to
  // Compose) is copied out of it now, with the pixels that `over` (drawn over the frame since it
  // was composed) covered put back in the copies.
  void KeepComposedCopies(const uint32_t* bits, const std::vector<qv::frame::SavedPixel>& over);
  // Whether `bits` holds the frame composed last (composed there, its copies kept since).
  bool HoldsFrame(const uint32_t* bits, SIZE size) const;
  // Whether the frame composed last was made of exactly these calls.
  bool HoldsFrameOf(const std::vector<DrawCall>& calls) const { return m_bValid && calls == m_calls; }

 private:
  // Draws the calls before `end` onto the cleared bitmap and fixes their alpha: the static part.
  void ComposeStatic(HDC hdc, uint32_t* bits, SIZE size, const std::vector<DrawCall>& calls, size_t end,
                     IPaintResources* resources);
  // Takes the copies of the static part from `bits`, which hold it with the fix-up (but for the
  // pixels `over` covered, when given).
  void KeepCopies(const uint32_t* bits, const std::vector<qv::frame::SavedPixel>* over = nullptr);

  std::vector<DrawCall> m_calls;  // the calls of the previous paint
  size_t m_nStatic = 0;           // the first m_nStatic calls make up the static part
  bool m_bValid = false;
  SIZE m_size{0, 0};
  std::vector<uint32_t> m_plain;     // the static part drawn onto a cleared bitmap
  std::vector<uint32_t> m_fixed;     // the same after the alpha fix-up
  bool m_bKept = false;              // the two copies hold the static part (else the bitmap does)
  const uint32_t* m_bits = nullptr;  // the bitmap the static part was composed into
  std::vector<size_t> m_fixedAt;     // until the copies are kept: the pixels the fix-up changed
};

}  // namespace qv::win
