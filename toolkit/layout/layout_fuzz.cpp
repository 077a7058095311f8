// Fuzz target of the layout builder: the first bytes give a client size and pointer positions, the
// rest is a layout file. It is built, attached to a host that has a picture for every name, placed
// at that size, painted, and driven with mouse and key input; placing is repeated at a second size
// and at a display scale.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "toolkit/layout/builder.h"
#include "toolkit/layout/events.h"
#include "toolkit/layout/recording.h"

namespace {

// Hands out a picture for every name, sized from the name, so that drawing code always runs.
class AnyPictureHost : public qv::layout::CRecordingHost {
 public:
  const UiPicture* GetPicture(std::u16string_view name, std::u16string_view restype, uint32_t mask) override {
    (void)restype;
    (void)mask;
    if (name.empty() || name.size() % 7 == 0) return nullptr;  // some pictures cannot be obtained
    m_pic.width = int(name.size() % 50) + 1;
    m_pic.height = int(name[0] % 40) + 1;
    m_pic.hasAlpha = name.size() % 2;
    m_pic.dpi = 96 + int(name.size() % 3) * 48;  // 1x, 1.5x and 2x pictures
    return &m_pic;
  }
  void Invalidate(const UiRect&) override { ++invalidations; }
  size_t invalidations = 0;

 private:
  UiPicture m_pic;
};

// Counts and checks draw calls without keeping them.
class CheckingRenderer : public IRenderTarget {
 public:
  void FillRect(const UiRect& rc, uint32_t argb) override {
    if ((argb >> 24) == 0 || rc.IsEmpty()) std::abort();
  }
  void DrawPicture(const UiPicture& p, const UiRect& s, const UiRect& t, uint8_t, bool) override {
    if (s.IsEmpty() || t.IsEmpty() || s.left < 0 || s.top < 0 || s.right > p.width || s.bottom > p.height) std::abort();
  }
  void DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int, uint32_t rgb) override {
    if (text.empty() || rc.IsEmpty() || !(flags & qv::layout::kDtNoPrefix) || rgb == 0 || (rgb >> 24)) std::abort();
  }
  void PushClip(const UiRect&) override { ++depth; }
  void PopClip() override {
    if (depth-- <= 0) std::abort();
  }
  int depth = 0;
};

int16_t Read16(const uint8_t* d) { return int16_t(uint16_t(d[0]) | uint16_t(d[1]) << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  int w = Read16(data), h = Read16(data + 2);
  UiPoint p1{Read16(data + 4), Read16(data + 6)}, p2{Read16(data + 8), Read16(data + 10)};
  std::string_view xml(reinterpret_cast<const char*>(data + 12), size - 12);

  qv::layout::BuildResult r = qv::layout::BuildLayout(xml);
  if (!r.ok()) {
    if (r.root) std::abort();
    return 0;
  }
  AnyPictureHost host;
  host.fonts = r.fonts;
  qv::layout::AttachTree(r.root.get(), &host);
  qv::layout::PlaceRoot(r.root.get(), w, h);
  if (r.root->GetRect() != (UiRect{0, 0, w, h})) std::abort();

  CheckingRenderer paint;
  r.root->Paint(paint, UiRect{0, 0, w, h});
  if (paint.depth != 0) std::abort();

  CInputRouter router;
  router.SetRoot(r.root.get());
  router.OnMouseMove(p1);
  router.OnButtonDown(p1);
  router.OnMouseMove(p2);
  router.OnButtonUp(p2);
  router.OnKeyDown(kUiKeySpace);
  (void)router.CursorAt(p2);
  if (CControlUI* hit = r.root->FindControlAt(p1)) {
    if (!hit->IsVisible() || !hit->GetRect().Contains(p1)) std::abort();
    hit->SetVisible(false);
    hit->SetText(u"changed");
  }
  qv::layout::PlaceRoot(r.root.get(), h, w);
  r.root->Paint(paint, UiRect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX});
  // Once more at a scale from the pointer bytes (beyond the accepted range too), which every
  // control then keeps when its container lays it out again.
  const qv::layout::UiScale scale{int(data[4] ^ data[9]) * 4};
  qv::layout::PlaceRoot(r.root.get(), w, h, scale);
  if (r.root->GetRect() != (UiRect{0, 0, w, h}) || r.root->GetScale() != qv::layout::ScaleOfDpi(scale.dpi))
    std::abort();
  r.root->Paint(paint, UiRect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX});
  if (CControlUI* hit = r.root->FindControlAt(p2)) hit->SetVisible(!hit->IsVisible());
  qv::layout::PlaceRoot(r.root.get(), h, w);
  r.root->Paint(paint, UiRect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX});
  router.Reset();
  if (host.captured) std::abort();
  return 0;
}
