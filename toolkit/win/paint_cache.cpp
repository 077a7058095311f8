#include "toolkit/win/paint_cache.h"

#include <algorithm>
#include <cstring>

#include "toolkit/frame/frame.h"
#include "toolkit/win/render_gdi.h"

namespace qv::win {
namespace {

constexpr uint32_t kDtNoClip = 0x0100;  // DT_NOCLIP: the text is not clipped to its box

void Replay(const DrawCall& c, IRenderTarget& t) {
  switch (c.kind) {
    case DrawCall::Fill: t.FillRect(c.rc, c.value); break;
    case DrawCall::Picture: t.DrawPicture(*c.picture, c.source, c.rc, c.fade, c.blend); break;
    case DrawCall::Text: t.DrawString(c.text, c.rc, c.flags, c.fontIndex, c.value); break;
  }
}

// Replays calls with GDI, each inside its own clip (and whatever clip the device context has
// already). The context's clip changes only where a call's clip differs from the previous one's.
class CClippedReplay {
 public:
  CClippedReplay(HDC hdc, IPaintResources* resources) : m_target(hdc, resources) {}
  ~CClippedReplay() {
    if (m_bPushed) m_target.PopClip();
  }
  CClippedReplay(const CClippedReplay&) = delete;
  CClippedReplay& operator=(const CClippedReplay&) = delete;

  void Draw(const DrawCall& c) {
    if (!m_bStarted || c.clip != m_clip) {
      if (m_bPushed) m_target.PopClip();
      m_bPushed = c.clip != DrawCall::kUnclipped;
      if (m_bPushed) m_target.PushClip(c.clip);
      m_clip = c.clip;
      m_bStarted = true;
    }
    Replay(c, m_target);
  }

 private:
  CGdiRenderTarget m_target;
  UiRect m_clip;
  bool m_bStarted = false;
  bool m_bPushed = false;
};

UiRect ToUi(const RECT& r) { return UiRect{r.left, r.top, r.right, r.bottom}; }

// Copies the rectangle `r` (inside the bitmap) of `from` into `to`, both `width` pixels a row.
void CopyRect(const uint32_t* from, uint32_t* to, int width, const UiRect& r) {
  if (r.IsEmpty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    const size_t at = size_t(y) * size_t(width) + size_t(r.left);
    std::memcpy(to + at, from + at, size_t(r.right - r.left) * sizeof(uint32_t));
  }
}

// A blended picture drawn at its own size onto pixels that are all still clear is a copy of its
// premultiplied pixels (blending over transparent black changes nothing): the part of the target
// inside the client area and the open clips is copied. False when the call is not such a draw
// (scaled, faded, no pixels at hand) and must be drawn with GDI.
bool CopyOntoClear(const DrawCall& c, uint32_t* bits, SIZE size, IPaintResources* resources) {
  if (c.kind != DrawCall::Picture || !c.blend || c.fade != 255 || !c.picture || !resources) return false;
  if (c.source.Width() != c.rc.Width() || c.source.Height() != c.rc.Height()) return false;
  const UiPicture& picture = *c.picture;
  if (c.source.left < 0 || c.source.top < 0 || c.source.right > picture.width || c.source.bottom > picture.height)
    return false;
  const PicturePixels* px = resources->GetPicturePixels(picture);
  if (!px || px->size < size_t(picture.width) * size_t(picture.height)) return false;
  const UiRect r = c.rc.Intersection(UiRect{0, 0, size.cx, size.cy}).Intersection(c.clip);
  for (int y = r.top; y < r.bottom; ++y) {
    const size_t from =
        size_t(y - c.rc.top + c.source.top) * size_t(picture.width) + size_t(r.left - c.rc.left + c.source.left);
    std::memcpy(bits + size_t(y) * size_t(size.cx) + size_t(r.left), px->data + from,
                size_t(r.right - r.left) * sizeof(uint32_t));
  }
  return true;
}

// How many calls from the first on are the same in both paints.
size_t SameLeadingCalls(const std::vector<DrawCall>& now, const std::vector<DrawCall>& before) {
  size_t same = 0;
  while (same < now.size() && same < before.size() && now[same] == before[same]) ++same;
  return same;
}

// Where each call from `from` on draws inside `paint` (its box within its clip; a text drawn
// without clipping, the whole clip): `draws[i]` tells whether call i draws there at all, and the
// areas are returned in call order.
std::vector<UiRect> LaterAreas(const std::vector<DrawCall>& calls, size_t from, const UiRect& paint,
                               std::vector<bool>& draws) {
  std::vector<UiRect> drawn;
  draws.assign(calls.size(), false);
  for (size_t i = from; i < calls.size(); ++i) {
    const DrawCall& c = calls[i];
    const UiRect clip = paint.Intersection(c.clip);
    const bool unclipped = c.kind == DrawCall::Text && (c.flags & kDtNoClip);
    const UiRect r = unclipped ? clip : c.rc.Intersection(clip);
    if (r.IsEmpty()) continue;
    drawn.push_back(r);
    draws[i] = true;
  }
  return drawn;
}

// Draws the calls from `from` on that draw inside `paint`, clipped to it.
void DrawLaterCalls(HDC hdc, const std::vector<DrawCall>& calls, size_t from, const std::vector<bool>& draws,
                    const UiRect& paint, IPaintResources* resources) {
  GdiFlush();
  const int saved = SaveDC(hdc);
  IntersectClipRect(hdc, paint.left, paint.top, paint.right, paint.bottom);
  {
    CClippedReplay replay(hdc, resources);
    for (size_t i = from; i < calls.size(); ++i)
      if (draws[i]) replay.Draw(calls[i]);
  }
  RestoreDC(hdc, saved);
  GdiFlush();
}

// The alpha fix-up over each area the later calls drew.
void FixAlphaOf(uint32_t* bits, SIZE size, const std::vector<UiRect>& areas) {
  namespace fr = qv::frame;
  for (const UiRect& r : areas)
    fr::FixPaintedAlpha(fr::PixelBuffer{bits, size.cx, size.cy}, fr::FrameRect{r.left, r.top, r.right, r.bottom});
}

}  // namespace

bool DrawCall::operator==(const DrawCall& o) const {
  return kind == o.kind && rc == o.rc && source == o.source && clip == o.clip && value == o.value && flags == o.flags &&
         fade == o.fade && blend == o.blend && fontIndex == o.fontIndex && handle == o.handle && text == o.text;
}

void CDrawRecorder::FillRect(const UiRect& rc, uint32_t argb) {
  DrawCall c;
  c.kind = DrawCall::Fill;
  c.rc = rc;
  c.value = argb;
  Add(std::move(c));
}

void CDrawRecorder::DrawPicture(const UiPicture& picture, const UiRect& source, const UiRect& target, uint8_t fade,
                                bool blend) {
  DrawCall c;
  c.kind = DrawCall::Picture;
  c.rc = target;
  c.source = source;
  c.fade = fade;
  c.blend = blend;
  c.handle = picture.native;
  c.picture = &picture;
  Add(std::move(c));
}

void CDrawRecorder::DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int fontIndex,
                               uint32_t rgb) {
  DrawCall c;
  c.kind = DrawCall::Text;
  c.rc = rc;
  c.flags = flags;
  c.fontIndex = fontIndex;
  c.value = rgb;
  c.handle = m_pResources ? m_pResources->GetFontHandle(fontIndex) : nullptr;
  c.text.assign(text);
  Add(std::move(c));
}

void CDrawRecorder::PushClip(const UiRect& rc) {
  m_clips.push_back(m_clips.empty() ? rc : m_clips.back().Intersection(rc));
}

void CDrawRecorder::PopClip() {
  if (!m_clips.empty()) m_clips.pop_back();
}

void CDrawRecorder::Add(DrawCall&& c) {
  if (!m_clips.empty()) c.clip = m_clips.back();
  m_calls->push_back(std::move(c));
}

void CFrameCache::Reset() {
  m_bValid = false;
  m_bKept = false;
  m_bits = nullptr;
  m_calls.clear();
  m_nStatic = 0;
  m_plain.clear();
  m_fixed.clear();
  m_fixedAt.clear();
}

void CFrameCache::KeepComposedCopies(const uint32_t* bits, const std::vector<qv::frame::SavedPixel>& over) {
  if (m_bValid && !m_bKept && bits && bits == m_bits) KeepCopies(bits, &over);
}

bool CFrameCache::HoldsFrame(const uint32_t* bits, SIZE size) const {
  return m_bValid && m_bKept && bits && bits == m_bits && size.cx == m_size.cx && size.cy == m_size.cy;
}

void CFrameCache::KeepCopies(const uint32_t* bits, const std::vector<qv::frame::SavedPixel>* over) {
  const size_t pixels = size_t(m_size.cx) * size_t(m_size.cy);
  m_fixed.assign(bits, bits + pixels);
  // Put back in reverse order: a pixel covered twice gets what lay under it first.
  if (over)
    for (auto it = over->rbegin(); it != over->rend(); ++it)
      if (it->index < pixels) m_fixed[it->index] = it->value;
  m_plain = m_fixed;
  // The fix-up only raised the alpha of pixels whose alpha was 0.
  for (size_t at : m_fixedAt) m_plain[at] &= 0x00FFFFFFu;
  m_fixedAt.clear();
  m_fixedAt.shrink_to_fit();
  m_bKept = true;
}

void CFrameCache::ComposeStatic(HDC hdc, uint32_t* bits, SIZE size, const std::vector<DrawCall>& calls, size_t end,
                                IPaintResources* resources) {
  GdiFlush();
  std::fill(bits, bits + size_t(size.cx) * size_t(size.cy), 0u);
  {
    CClippedReplay replay(hdc, resources);
    for (size_t i = 0; i < end; ++i) {
      // The first call lands on clear pixels: a plain picture is copied there instead of blended.
      if (i == 0 && CopyOntoClear(calls[i], bits, size, resources)) continue;
      replay.Draw(calls[i]);
    }
  }
  GdiFlush();
  m_fixedAt.clear();
  namespace fr = qv::frame;
  fr::FixPaintedAlpha(fr::PixelBuffer{bits, size.cx, size.cy}, fr::FrameRect{0, 0, size.cx, size.cy}, &m_fixedAt);
  m_plain.clear();
  m_fixed.clear();
  m_bKept = false;
  m_nStatic = end;
  m_size = size;
  m_bits = bits;
  m_bValid = true;
}

RECT CFrameCache::Compose(HDC hdc, uint32_t* bits, SIZE size, const RECT& areaIn, std::vector<DrawCall>&& calls,
                          IPaintResources* resources) {
  RECT area = areaIn;
  if (m_bValid && (size.cx != m_size.cx || size.cy != m_size.cy || bits != m_bits)) Reset();
  // The previous frame was the static part alone, composed in place, and its copies were not
  // taken after its push: the bitmap still holds it.
  if (m_bValid && !m_bKept) KeepCopies(bits);
  const size_t same = m_bValid ? SameLeadingCalls(calls, m_calls) : 0;
  const bool composeStatic = !m_bValid || same < m_nStatic;
  if (composeStatic) {
    // The static part is composed again: the calls before the first that changed (all of them
    // for a first paint), onto a cleared bitmap, for the whole client area. That overwrites the
    // whole bitmap, so the whole frame is drawn this time. Its copies are taken from the bitmap
    // only when a later paint needs them: the first frame goes to the screen without them.
    ComposeStatic(hdc, bits, size, calls, m_bValid ? same : calls.size(), resources);
    area = RECT{0, 0, size.cx, size.cy};
  }
  m_calls = std::move(calls);
  const UiRect paint = ToUi(area).Intersection(UiRect{0, 0, size.cx, size.cy});
  std::vector<bool> draws;
  const std::vector<UiRect> drawn = LaterAreas(m_calls, m_nStatic, paint, draws);

  // The frame: the fixed static copy over the area; where later calls draw, the copy without the
  // fix-up, those calls drawn with GDI, and the fix-up there only. A static part composed just now
  // is in the bitmap already.
  if (composeStatic) {
    if (drawn.empty()) return area;
    KeepCopies(bits);
  }
  CopyRect(m_fixed.data(), bits, size.cx, paint);
  if (drawn.empty()) return area;
  for (const UiRect& r : drawn) CopyRect(m_plain.data(), bits, size.cx, r);
  DrawLaterCalls(hdc, m_calls, m_nStatic, draws, paint, resources);
  FixAlphaOf(bits, size, drawn);
  return area;
}

}  // namespace qv::win
