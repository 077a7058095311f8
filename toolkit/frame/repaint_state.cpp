/*
 * Sorts pixel changes between the update region and one kept rectangle, by the window's state and
 * message depth. Change and ChangeWhole fill that rectangle; LeaveMessage only says what to do
 * with it, and TakeKept or TakeForPaint empties it. Each EnterMessage needs its LeaveMessage, or
 * later changes are sent the wrong way.
 */
#include "toolkit/frame/repaint_state.h"

#include <algorithm>

namespace qv::frame {

FrameRect UnionOf(const FrameRect& a, const FrameRect& b) {
  if (IsEmptyRect(a)) return IsEmptyRect(b) ? FrameRect{} : b;
  if (IsEmptyRect(b)) return a;
  return FrameRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

bool RepaintState::DeferFirstFrame(bool defer) {
  m_bFirstFrameDeferred = defer;
  // All three must hold: a first frame already sent, or no paint during the deferral, leaves
  // nothing to repeat.
  const bool repaint = !defer && m_bFirstFramePending && m_bPaintedWhileDeferred;
  m_bPaintedWhileDeferred = false;
  return repaint;
}

bool RepaintState::TakeFirstFrame() {
  if (!m_bFirstFramePending) return false;
  if (m_bFirstFrameDeferred) {
    m_bPaintedWhileDeferred = true;
    return false;
  }
  m_bFirstFramePending = false;
  return true;
}

bool RepaintState::KeepsChanges(const RepaintWindow& window) const {
  return window.layered && window.hasBitmap && !m_bFirstFramePending && !m_bWholeOnItsWay;
}

RepaintWhen RepaintState::Change(const FrameRect& area, const RepaintWindow& window) {
  if (!KeepsChanges(window)) return RepaintWhen::AtPaint;
  if (!window.visible) {
    m_kept = UnionOf(m_kept, area);
    return RepaintWhen::WhenShown;
  }
  if (m_nMessageDepth == 0) return RepaintWhen::AtPaint;
  m_kept = UnionOf(m_kept, area);
  return RepaintWhen::AtEndOfMessage;
}

RepaintWhen RepaintState::ChangeWhole(const FrameRect& client, const RepaintWindow& window) {
  if (KeepsChanges(window) && !window.visible) {
    m_kept = client;
    return RepaintWhen::WhenShown;
  }
  m_bWholeOnItsWay = true;
  // The coming paint covers the whole window, so parts kept earlier would only be composed twice.
  m_kept = FrameRect{};
  return RepaintWhen::AtPaint;
}

RepaintState::LeaveAction RepaintState::LeaveMessage(bool exceptionLeaving, bool visible) {
  if (m_nMessageDepth > 0) --m_nMessageDepth;
  // The depth has already dropped by now, so it stays balanced even during a push.
  if (IsEmptyRect(m_kept) || m_bPushing) return LeaveAction::Nothing;
  if (!exceptionLeaving) return LeaveAction::Push;
  return visible ? LeaveAction::ToUpdateRegion : LeaveAction::Nothing;
}

FrameRect RepaintState::TakeKept() {
  const FrameRect kept = m_kept;
  m_kept = FrameRect{};
  return kept;
}

FrameRect RepaintState::TakeForPaint(const FrameRect& update) {
  m_bWholeOnItsWay = false;
  return UnionOf(update, TakeKept());
}

}  // namespace qv::frame
