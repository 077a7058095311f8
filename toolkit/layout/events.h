// Mouse and keyboard input of the control tree, in client coordinates, and the router that turns
// the window's raw input into events for single controls (hover, press with capture, focus).
#pragma once
#include <cstdint>

#include "toolkit/layout/geometry.h"

class CControlUI;

enum class UiEventType {
  MouseEnter,      // the pointer came over the control
  MouseLeave,      // the pointer left the control (or the window)
  MouseMove,       // the pointer moved over the control, or anywhere while the control holds the press
  ButtonDown,      // left button pressed on the control
  ButtonUp,        // left button released; goes to the control the press began on
  KeyDown,         // a key pressed while the control has the focus; `key` is the virtual-key code
  SetFocus,        // the control got the keyboard focus
  KillFocus,       // the control lost the keyboard focus
  PressCancelled,  // the press ended without a release (capture lost, window closing)
};

// Virtual-key codes the controls look at (the numbers of Windows' VK_ constants).
inline constexpr uint32_t kUiKeyReturn = 0x0D;
inline constexpr uint32_t kUiKeySpace = 0x20;

struct UiEvent {
  UiEventType type = UiEventType::MouseMove;
  UiPoint pt;        // client coordinates (mouse events)
  uint32_t key = 0;  // virtual-key code (KeyDown)
};

enum class UiCursor { Arrow, Hand };

// The window's input, distributed to the controls of one tree. The window side calls it from its
// mouse and keyboard message handlers; it keeps the control under the pointer, the control holding
// the press (while the left button is down) and the focused control.
//
//   WM_MOUSEMOVE   -> OnMouseMove(pt)          WM_LBUTTONDOWN -> OnButtonDown(pt)
//   WM_LBUTTONUP   -> OnButtonUp(pt)           WM_MOUSELEAVE  -> OnMouseLeave()
//   WM_KEYDOWN     -> OnKeyDown(vk)            WM_SETCURSOR   -> CursorAt(pt)
//   WM_CLOSE       -> Reset()                  WM_KILLFOCUS / capture lost -> CancelPress()
class CInputRouter {
 public:
  CInputRouter() = default;
  CInputRouter(const CInputRouter&) = delete;
  CInputRouter& operator=(const CInputRouter&) = delete;

  // The tree to route into (null: none); the host is the root's (set by AttachTree first). Forgets
  // every state of the previous tree without sending it events. The host's ControlRemoved must call
  // Forget, and the tree must outlive the router's use of it (SetRoot(nullptr) before releasing it).
  void SetRoot(CControlUI* root);
  CControlUI* GetRoot() const { return m_pRoot; }

  // Pointer moved: while a press is held the pressing control gets MouseMove; otherwise the
  // control under the pointer changes (MouseLeave to the old, MouseEnter to the new, host's
  // HoverChanged) and gets MouseMove.
  void OnMouseMove(UiPoint pt);
  // Left button pressed: the control under the pointer gets the focus, the press (mouse capture
  // through the host) and ButtonDown.
  void OnButtonDown(UiPoint pt);
  // Left button released: the pressing control gets ButtonUp; capture is released; the hover is
  // brought up to date for the point.
  void OnButtonUp(UiPoint pt);
  // The pointer left the window: the hovered control gets MouseLeave.
  void OnMouseLeave();
  // A key press: the focused control gets KeyDown. Returns true when a control took it.
  bool OnKeyDown(uint32_t key);
  // Cursor for the point: the hand over a control that asks for it (buttons), else the arrow.
  UiCursor CursorAt(UiPoint pt) const;

  // Moves the keyboard focus (null: none), sending KillFocus and SetFocus.
  void SetFocus(CControlUI* control);
  // The press ends without a release over the control (capture lost): ButtonUp outside.
  void CancelPress();
  // Ends every hover and press state and removes the focus (a window that is closing).
  void Reset();
  // The control is about to be deleted: forget it (and its descendants) wherever it is kept.
  void Forget(CControlUI* control);

  CControlUI* GetHover() const { return m_pHover; }
  CControlUI* GetPressed() const { return m_pPressed; }
  CControlUI* GetFocus() const { return m_pFocus; }

 private:
  void SetHover(CControlUI* control, UiPoint pt);

  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pHover = nullptr;
  CControlUI* m_pPressed = nullptr;
  CControlUI* m_pFocus = nullptr;
  UiPoint m_ptLast{-1, -1};
};
