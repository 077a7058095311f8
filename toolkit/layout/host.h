// The window a control tree lives in, as the controls see it. The window side's control manager
// implements it with Win32; tests implement it with a recording host (toolkit/layout/recording.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "toolkit/layout/geometry.h"
#include "toolkit/layout/render.h"

class CControlUI;

class IControlHost {
 public:
  virtual ~IControlHost() = default;

  // The rectangle (client coordinates) must be painted again at the next paint.
  virtual void Invalidate(const UiRect& rc) = 0;

  // A control reports something to the window: "click" from a button, "windowinit" from the root
  // (sent by the window side itself) and so on. Delivered synchronously. A receiver must not delete
  // the control tree from inside the call (closing a window goes through a posted WM_CLOSE).
  virtual void SendNotify(CControlUI* sender, std::u16string_view type) = 0;

  // Mouse capture of the native window: while captured, every mouse event goes to the window.
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;

  // The control that has the keyboard focus changed (null: none). The window side may take the
  // native focus for its window. Called by CInputRouter.
  virtual void FocusChanged(CControlUI* focus) = 0;

  // The declared font of that number, or null when the number names no declared font (the control
  // then draws with the window's default font).
  virtual const UiFontDesc* GetFont(int index) = 0;

  // The decoded picture of that name (resource type and mask colour from the image description),
  // obtained at its first use and then kept; null when it cannot be obtained.
  virtual const UiPicture* GetPicture(std::u16string_view name, std::u16string_view restype, uint32_t mask) = 0;

  // The control under the pointer changed (null: none); the window side restarts its tooltip timer
  // and hides a shown tooltip. When the timer fires it shows `hover->GetToolTip()` if not empty.
  virtual void HoverChanged(CControlUI* hover) = 0;

  // A control is about to be deleted (removed from its container, or the tree released): whoever
  // keeps a pointer to it forgets it.
  virtual void ControlRemoved(CControlUI* control) = 0;

  // What a screen reader follows changed on a control: its text, it was shown or hidden (the
  // control itself, not a container above it), or its state (enabled, disabled, pressed or
  // released). The window side raises the accessibility events.
  enum class Change { Text, Shown, Hidden, State };
  virtual void ControlChanged(CControlUI* control, Change what) { (void)control, (void)what; }
};
