// When a change of a toolkit window's pixels reaches the screen: the one owner of the window's
// dirty area. Portable; the control manager (toolkit/win/ui_manager.cpp) asks it where each change
// goes and carries the answer out.
//
// A change goes one of three ways:
//   AtPaint         to the window's update region: its next WM_PAINT paints it. Normal windows,
//                   layered windows before their first frame, while a repaint of the whole window
//                   is on its way, and changes made outside the window's messages.
//   AtEndOfMessage  a shown layered window's change inside one of its messages: the area is kept,
//                   and composed and pushed once that message has been handled (at any depth: a
//                   change made before a modal loop is pushed at the end of the loop's first
//                   message).
//   WhenShown       a hidden layered window's change: kept until the end of the message that shows
//                   the window (a hidden window keeps no update region, and showing a layered
//                   window repaints nothing by itself).
// What WM_PAINT paints takes what was kept with it. While a push is under way nothing is pushed
// from within it: what it causes waits for the end of the message around it.
//
// The state also holds the layout's first frame: the "windowinit" notification it sends, which may
// be deferred while the window is being created.
#pragma once

#include <cstdint>

#include "toolkit/frame/frame.h"

namespace qv::frame {

// The smallest rectangle holding both; an empty one adds nothing.
FrameRect UnionOf(const FrameRect& a, const FrameRect& b);
inline bool IsEmptyRect(const FrameRect& r) { return r.right <= r.left || r.bottom <= r.top; }

enum class RepaintWhen : uint8_t { AtPaint, AtEndOfMessage, WhenShown };

// What the window is at the moment of a change.
struct RepaintWindow {
  bool layered = false;    // drawn with UpdateLayeredWindow
  bool hasBitmap = false;  // its frame bitmap exists (the first frame was composed)
  bool visible = false;
};

class RepaintState {
 public:
  // ---- the layout's first frame
  // A new layout: its first paint sends "windowinit" (unless deferred) and starts its frames.
  void LayoutAttached() { m_bFirstFramePending = true; }
  void LayoutDetached() { m_bFirstFramePending = false; }
  // While deferred, a paint does not send "windowinit"; ending the deferral after such a paint
  // returns true: the caller repaints the whole window so that it is sent.
  bool DeferFirstFrame(bool defer);
  // At a paint: true when this paint is the first frame and sends "windowinit" (once).
  bool TakeFirstFrame();
  // "windowinit" not sent yet for the layout.
  bool FirstFramePending() const { return m_bFirstFramePending; }

  // ---- changes
  // Where a change made now goes; the caller hands AtPaint changes to the update region. Kept
  // changes are added to the kept area.
  RepaintWhen Change(const FrameRect& area, const RepaintWindow& window);
  // The whole window changed (`client`): a hidden layered window keeps all of it for its showing;
  // otherwise (AtPaint) the caller invalidates all of it, and every change until that WM_PAINT
  // waits for it.
  RepaintWhen ChangeWhole(const FrameRect& client, const RepaintWindow& window);

  // ---- the window's messages
  void EnterMessage() { ++m_nMessageDepth; }
  // The end of one of the window's messages. What to do with the kept area: push it (`push`), or,
  // when an exception is leaving the message, hand it to the update region of a shown window.
  enum class LeaveAction : uint8_t { Nothing, Push, ToUpdateRegion };
  LeaveAction LeaveMessage(bool exceptionLeaving, bool visible);

  // ---- pushes and paints
  // Takes the kept area for a push of a shown window (empty when nothing is kept).
  FrameRect TakeKept();
  // WM_PAINT: the area to paint, the update region's `update` with everything kept; the repaint
  // of the whole window, if one was on its way, has come.
  FrameRect TakeForPaint(const FrameRect& update);
  // A compose and push under way (BeginPush/EndPush bracket it).
  void BeginPush() { m_bPushing = true; }
  void EndPush() { m_bPushing = false; }
  bool Pushing() const { return m_bPushing; }

  // Nothing waits for a paint or a push: no kept area, no repaint of the whole window on its way,
  // the first frame painted and no push under way. With a frame on the screen that nothing has
  // changed since, a WM_PAINT would then have nothing to do.
  bool NothingWaits() const { return IsEmptyRect(m_kept) && !m_bWholeOnItsWay && !m_bFirstFramePending && !m_bPushing; }

  const FrameRect& Kept() const { return m_kept; }
  int MessageDepth() const { return m_nMessageDepth; }

 private:
  // Whether a change of this window is kept rather than given to the update region.
  bool KeepsChanges(const RepaintWindow& window) const;

  bool m_bFirstFramePending = false;  // "windowinit" still to be sent
  bool m_bFirstFrameDeferred = false;
  bool m_bPaintedWhileDeferred = false;
  int m_nMessageDepth = 0;
  bool m_bPushing = false;
  bool m_bWholeOnItsWay = false;  // the whole window is in the update region
  FrameRect m_kept;               // empty when nothing is kept
};

}  // namespace qv::frame
