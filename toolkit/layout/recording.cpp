/*
 * Stands in for a drawing surface and a window host by noting each call instead of acting on it.
 * The renderer appends one PaintCall per drawing or clip call, in order, and PaintCall::Describe
 * turns an entry into a line of text. The host keeps lists and last-known state for the
 * notifications it gets, and answers picture and font requests from what was put in beforehand.
 * Nothing here clears the lists, so they grow over the life of the object.
 */
#include "toolkit/layout/recording.h"

#include <cstdio>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/values.h"

namespace qv::layout {

namespace {
std::string RectText(const UiRect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
  return buf;
}
}  // namespace

std::string PaintCall::Describe() const {
  char buf[64];
  switch (kind) {
    case Fill: std::snprintf(buf, sizeof buf, " #%08X", unsigned(color)); return "Fill " + RectText(rect) + buf;
    case Picture:
      std::snprintf(buf, sizeof buf, " fade %d%s", int(fade), blend ? " blend" : "");
      return "Picture " + Utf16ToUtf8(name) + " " + RectText(source) + " -> " + RectText(rect) + buf;
    case Text:
      std::snprintf(buf, sizeof buf, " flags 0x%X font %d rgb #%06X", unsigned(flags), font, unsigned(color));
      return "Text \"" + Utf16ToUtf8(name) + "\" " + RectText(rect) + buf;
    case PushClip: return "PushClip " + RectText(rect);
    case PopClip: return "PopClip";
  }
  // Reached only when `kind` holds none of the values handled above.
  return "?";
}

void CRecordingRenderer::FillRect(const UiRect& rc, uint32_t argb) {
  PaintCall c;
  c.kind = PaintCall::Fill;
  c.rect = rc;
  c.color = argb;
  calls.push_back(c);
}

void CRecordingRenderer::DrawPicture(const UiPicture& picture, const UiRect& source, const UiRect& target, uint8_t fade,
                                     bool blend) {
  PaintCall c;
  c.kind = PaintCall::Picture;
  c.rect = target;
  c.source = source;
  c.name = picture.name;
  c.fade = fade;
  c.blend = blend;
  calls.push_back(c);
}

void CRecordingRenderer::DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int fontIndex,
                                    uint32_t rgb) {
  PaintCall c;
  c.kind = PaintCall::Text;
  c.rect = rc;
  c.name.assign(text);
  c.flags = flags;
  c.font = fontIndex;
  c.color = rgb;
  calls.push_back(c);
}

void CRecordingRenderer::PushClip(const UiRect& rc) {
  PaintCall c;
  c.kind = PaintCall::PushClip;
  c.rect = rc;
  calls.push_back(c);
  // The maximum is raised only here, so it keeps the deepest nesting after the clips are popped.
  if (++clipDepth > maxClipDepth) maxClipDepth = clipDepth;
}

void CRecordingRenderer::PopClip() {
  PaintCall c;
  c.kind = PaintCall::PopClip;
  calls.push_back(c);
  // A pop without a push is still listed but sets a flag instead of taking the depth below zero. A
  // clip never popped shows as a depth above zero at the end.
  if (clipDepth == 0)
    unbalanced = true;
  else
    --clipDepth;
}

void CRecordingHost::AddPicture(std::u16string_view name, int width, int height, bool hasAlpha, int dpi) {
  auto pic = std::make_unique<UiPicture>();
  pic->dpi = dpi;
  pic->width = width;
  pic->height = height;
  pic->hasAlpha = hasAlpha;
  pic->name.assign(name);
  // Adding a name again replaces the picture and destroys the old one, so pointers GetPicture
  // returned for it must no longer be used.
  m_pictures[std::u16string(name)] = std::move(pic);
}

void CRecordingHost::Invalidate(const UiRect& rc) { invalidated.push_back(rc); }

void CRecordingHost::SendNotify(CControlUI* sender, std::u16string_view type) {
  notifications.push_back(Notification{sender, std::u16string(type)});
}

void CRecordingHost::CaptureMouse() {
  captured = true;
  ++captureCount;
}

void CRecordingHost::ReleaseMouse() { captured = false; }

void CRecordingHost::FocusChanged(CControlUI* control) { focus = control; }

const UiFontDesc* CRecordingHost::GetFont(int index) {
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (index < 0 || size_t(index) >= fonts.size()) return nullptr;
  return &fonts[size_t(index)];
}

const UiPicture* CRecordingHost::GetPicture(std::u16string_view name, std::u16string_view restype, uint32_t mask) {
  (void)restype;
  (void)mask;
  // Noted before the lookup, so requests for unknown pictures are listed too.
  pictureRequests.emplace_back(name);
  auto it = m_pictures.find(std::u16string(name));
  return it == m_pictures.end() ? nullptr : it->second.get();
}

void CRecordingHost::HoverChanged(CControlUI* control) { hover = control; }

void CRecordingHost::ControlRemoved(CControlUI* control) { removed.push_back(control); }

}  // namespace qv::layout
