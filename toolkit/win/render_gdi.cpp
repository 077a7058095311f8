/*
 * Draws fills, pictures and text into one device context with GDI calls. When a picture's source
 * and target sizes differ, DrawPicture first tries DrawFromVariant, and stretches the picture's
 * own bitmap if that returns false. Text and stretching put back the modes, colour, font and brush
 * origin they change, so one call does not affect the next. Clips are a stack of saved device
 * context states, so pushes and pops must be paired.
 */
#include "toolkit/win/render_gdi.h"

#include <climits>

#include "toolkit/base/wide.h"
#include "toolkit/picture/resample.h"

namespace {
RECT ToRect(const UiRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
// Caps a 64-bit width or height for GDI's int parameters: 3000000000 becomes 2147483647 instead of
// wrapping to a negative size.
int W32(int64_t v) { return v > INT_MAX ? INT_MAX : int(v); }
}  // namespace

namespace qv::win {

void CGdiRenderTarget::FillRect(const UiRect& rc, uint32_t argb) {
  if (rc.IsEmpty()) return;
  const BYTE a = BYTE(argb >> 24), r = BYTE(argb >> 16), g = BYTE(argb >> 8), b = BYTE(argb);
  if (a == 0) return;
  RECT box = ToRect(rc);
  if (a == 255) {
    HBRUSH brush = CreateSolidBrush(RGB(r, g, b));
    ::FillRect(m_hdc, &box, brush);
    DeleteObject(brush);
    return;
  }
  // One premultiplied pixel stretched over the rectangle with the colour's own alpha.
  CMemoryDC pixel;
  // AC_SRC_ALPHA expects channels already multiplied by alpha. For 0x80FF0000, a is 128 and r is
  // 255, so red becomes 255 * 128 / 255 = 128 and the pixel 0x80800000. Without a DIB nothing is
  // drawn.
  if (!pixel.CreateDib(1, 1, m_hdc)) return;
  *pixel.GetBits() =
      (uint32_t(a) << 24) | (uint32_t(r * a / 255) << 16) | (uint32_t(g * a / 255) << 8) | uint32_t(b * a / 255);
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(m_hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, pixel.GetDC(), 0, 0, 1, 1, bf);
}

void CGdiRenderTarget::DrawPicture(const UiPicture& picture, const UiRect& source, const UiRect& target, uint8_t fade,
                                   bool blend) {
  HBITMAP bmp = static_cast<HBITMAP>(picture.native);
  if (!bmp || source.IsEmpty() || target.IsEmpty()) return;
  if (!m_memDC && !m_memDC.CreateEmpty(m_hdc)) return;
  m_memDC.Borrow(bmp);
  HDC mem = m_memDC.GetDC();
  const int tw = W32(target.Width()), th = W32(target.Height());
  const int sw = W32(source.Width()), sh = W32(source.Height());
  if (blend) {
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, fade, AC_SRC_ALPHA};
    // At equal sizes the bitmap's pixels already fit, so the variant is tried only when scaling is
    // needed; a refusal falls through to the stretching blend.
    if ((tw != sw || th != sh) && DrawFromVariant(picture, source, target, &bf)) return;
    GdiAlphaBlend(m_hdc, target.left, target.top, tw, th, mem, source.left, source.top, sw, sh, bf);
  } else if (tw == sw && th == sh) {
    BitBlt(m_hdc, target.left, target.top, tw, th, mem, source.left, source.top, SRCCOPY);
  } else if (!DrawFromVariant(picture, source, target, nullptr)) {
    int oldMode = SetStretchBltMode(m_hdc, HALFTONE);
    POINT org;
    // Windows asks for the brush origin to be set after choosing HALFTONE, or the brushes can be
    // misaligned; the old origin is kept in org and restored below.
    SetBrushOrgEx(m_hdc, 0, 0, &org);
    StretchBlt(m_hdc, target.left, target.top, tw, th, mem, source.left, source.top, sw, sh, SRCCOPY);
    SetBrushOrgEx(m_hdc, org.x, org.y, nullptr);
    SetStretchBltMode(m_hdc, oldMode);
  }
}

bool CGdiRenderTarget::DrawFromVariant(const UiPicture& picture, const UiRect& source, const UiRect& target,
                                       const BLENDFUNCTION* bf) {
  // Only a whole picture: a part of it has no whole-pixel place in the variant.
  if (!picture.variantNative || source != UiRect{0, 0, picture.width, picture.height}) return false;
  // GetObjectW fills a whole DIBSECTION only for a DIB section; for another bitmap it returns a
  // smaller size, and the picture is stretched instead.
  DIBSECTION variant{};
  // The picture cache makes its bitmaps as 32-bit top-down DIB sections (CreateTopDownDib).
  if (GetObjectW(static_cast<HBITMAP>(picture.variantNative), sizeof(variant), &variant) != sizeof(variant) ||
      !variant.dsBm.bmBits || variant.dsBm.bmBitsPixel != 32)
    return false;
  const int tw = W32(target.Width()), th = W32(target.Height());
  CMemoryDC scaled;
  if (!scaled.CreateDib(tw, th, m_hdc)) return false;
  if (!qv::picture::ResampleArea(static_cast<const uint32_t*>(variant.dsBm.bmBits), uint32_t(variant.dsBm.bmWidth),
                                 uint32_t(variant.dsBm.bmHeight), scaled.GetBits(), uint32_t(tw), uint32_t(th)))
    return false;
  GdiFlush();
  if (bf)
    GdiAlphaBlend(m_hdc, target.left, target.top, tw, th, scaled.GetDC(), 0, 0, tw, th, *bf);
  else
    BitBlt(m_hdc, target.left, target.top, tw, th, scaled.GetDC(), 0, 0, SRCCOPY);
  return true;
}

void CGdiRenderTarget::DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int fontIndex,
                                  uint32_t rgb) {
  if (text.empty() || rc.IsEmpty()) return;
  HFONT font = m_pResources ? m_pResources->GetFontHandle(fontIndex) : nullptr;
  HGDIOBJ oldFont = font ? SelectObject(m_hdc, font) : nullptr;
  int oldMode = SetBkMode(m_hdc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(m_hdc, RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)));
  // DrawTextW may write to its rectangle under some flags, so it gets a copy. The length is passed
  // because a string_view need not end in a null.
  RECT box = ToRect(rc);
  ::DrawTextW(m_hdc, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()), &box, UINT(flags) | DT_NOPREFIX);
  SetTextColor(m_hdc, oldColor);
  SetBkMode(m_hdc, oldMode);
  if (oldFont) SelectObject(m_hdc, oldFont);
}

void CGdiRenderTarget::PushClip(const UiRect& rc) {
  // SaveDC keeps the whole state, not just the clip, so PopClip also undoes other changes made to
  // the context since the push. Intersecting means a nested clip can only narrow the outer one.
  m_saved.push_back(SaveDC(m_hdc));
  IntersectClipRect(m_hdc, rc.left, rc.top, rc.right, rc.bottom);
}

void CGdiRenderTarget::PopClip() {
  if (m_saved.empty()) return;
  RestoreDC(m_hdc, m_saved.back());
  m_saved.pop_back();
}

}  // namespace qv::win
