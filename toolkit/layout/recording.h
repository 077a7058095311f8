// A host and a drawing surface that record what the control tree asks of them, for tests and fuzz
// targets: paint calls in order, notifications, captures, invalidations.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout/controls.h"
#include "toolkit/layout/host.h"
#include "toolkit/layout/render.h"

namespace qv::layout {

struct PaintCall {
  enum Kind { Fill, Picture, Text, PushClip, PopClip } kind = Fill;
  UiRect rect;          // Fill: area; Picture: target; Text: text rect; PushClip: clip
  UiRect source;        // Picture: source part
  uint32_t color = 0;   // Fill: 0xAARRGGBB; Text: 0x00RRGGBB
  std::u16string name;  // Picture: picture name; Text: the text
  uint8_t fade = 255;   // Picture
  bool blend = false;   // Picture
  uint32_t flags = 0;   // Text
  int font = -1;        // Text

  std::string Describe() const;  // one line for failure messages
};

class CRecordingRenderer : public IRenderTarget {
 public:
  void FillRect(const UiRect& rc, uint32_t argb) override;
  void DrawPicture(const UiPicture& picture, const UiRect& source, const UiRect& target, uint8_t fade,
                   bool blend) override;
  void DrawString(std::u16string_view text, const UiRect& rc, uint32_t flags, int fontIndex, uint32_t rgb) override;
  void PushClip(const UiRect& rc) override;
  void PopClip() override;

  std::vector<PaintCall> calls;
  int clipDepth = 0;  // current nesting
  int maxClipDepth = 0;
  bool unbalanced = false;  // a PopClip without PushClip
};

class CRecordingHost : public IControlHost {
 public:
  // Pictures the host can hand out, by name (width, height, transparency, the scale of its pixels).
  void AddPicture(std::u16string_view name, int width, int height, bool hasAlpha, int dpi = 96);
  std::vector<UiFontDesc> fonts;

  void Invalidate(const UiRect& rc) override;
  void SendNotify(CControlUI* sender, std::u16string_view type) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void FocusChanged(CControlUI* focus) override;
  const UiFontDesc* GetFont(int index) override;
  const UiPicture* GetPicture(std::u16string_view name, std::u16string_view restype, uint32_t mask) override;
  void HoverChanged(CControlUI* hover) override;
  void ControlRemoved(CControlUI* control) override;

  struct Notification {
    CControlUI* sender;
    std::u16string type;
  };
  std::vector<UiRect> invalidated;
  std::vector<Notification> notifications;
  std::vector<std::u16string> pictureRequests;  // names asked for, in order
  bool captured = false;
  int captureCount = 0;
  CControlUI* focus = nullptr;
  CControlUI* hover = nullptr;
  std::vector<CControlUI*> removed;

 private:
  std::map<std::u16string, std::unique_ptr<UiPicture>> m_pictures;
};

}  // namespace qv::layout
