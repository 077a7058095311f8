// IRenderTarget on a GDI device context (internal to the toolkit's window side).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "toolkit/layout/render.h"
#include "toolkit/win/memory_dc.h"
#include "toolkit/win/paint_resources.h"

namespace qv::win {

// Draws into `hdc` with the fonts of `resources` (the window's control manager; may be null: the
// device context's own font).
class CGdiRenderTarget : public IRenderTarget {
 public:
  CGdiRenderTarget(HDC hdc, IPaintResources* resources) : m_hdc(hdc), m_pResources(resources) {}
  ~CGdiRenderTarget() override = default;
  CGdiRenderTarget(const CGdiRenderTarget&) = delete;
  CGdiRenderTarget& operator=(const CGdiRenderTarget&) = delete;

  // Opaque colours fill with a solid brush; a colour with alpha 1 to 254 is blended over what
  // lies beneath with that constant opacity.
  void FillRect(const UiRect& rc, uint32_t argb) override;
  // Blended pictures go through GdiAlphaBlend (source-over, premultiplied source alpha, constant
  // opacity `fade`); others are copied, with halftone stretching when the sizes differ. A whole
  // picture drawn at another size than its own, when it was resampled from a variant of another
  // scale, is resampled from that variant straight to the target's size first (the area filter),
  // instead of being stretched from its resampled pixels.
  void DrawPicture(const UiPicture& picture, const UiRect& source, const UiRect& target, uint8_t fade,
                   bool blend) override;
  // DrawTextW with the flags (DT_NOPREFIX added), transparent background, the window's font.
  void DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int fontIndex, uint32_t rgb) override;
  void PushClip(const UiRect& rc) override;
  void PopClip() override;

 private:
  // The resampled draw above, blended with `bf` or copied when it is null; false when the picture
  // has no variant or the draw cannot be made.
  bool DrawFromVariant(const UiPicture& picture, const UiRect& source, const UiRect& target, const BLENDFUNCTION* bf);

  HDC m_hdc;
  IPaintResources* m_pResources;
  std::vector<int> m_saved;  // SaveDC levels of the pushed clips
  // One memory DC for the pictures of a paint, made at the first picture.
  CMemoryDC m_memDC;
};

}  // namespace qv::win
