#include "toolkit/win/ui_manager.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "toolkit/base/wide.h"
#include "toolkit/frame/frame.h"
#include "toolkit/layout/window_scale.h"
#include "toolkit/win/paint_cache.h"
#include "toolkit/win/render_gdi.h"

using qv::win::CDrawRecorder;
using qv::win::CFrameCache;
using qv::win::CGdiRenderTarget;

namespace {

template <typename T>
bool AddOnce(std::vector<T*>& v, T* p) {
  if (!p || std::find(v.begin(), v.end(), p) != v.end()) return false;
  v.push_back(p);
  return true;
}

template <typename T>
bool RemoveOne(std::vector<T*>& v, T* p) {
  auto it = std::find(v.begin(), v.end(), p);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

UiPoint PointOf(LPARAM lParam) { return UiPoint{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

namespace {
// A surface that draws nothing: painting the tree into it only asks for the pictures.
class CNullTarget : public IRenderTarget {
 public:
  void FillRect(const UiRect&, uint32_t) override {}
  void DrawPicture(const UiPicture&, const UiRect&, const UiRect&, uint8_t, bool) override {}
  void DrawString(std::u16string_view, const UiRect&, uint32_t, int, uint32_t) override {}
  void PushClip(const UiRect&) override {}
  void PopClip() override {}
};
}  // namespace

// ---------------------------------------------------------------- life and binding

CPaintManagerUI::CPaintManagerUI() {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
}

CPaintManagerUI::~CPaintManagerUI() {
  m_pictures.WaitForPrefetch();
  RemoveFromBoundManagers();
  // The controls go first: hosted objects may still ask the manager for its window.
  m_input.SetRoot(nullptr);
  m_pRoot = nullptr;
  m_tooltip.ForgetControls();
  m_ownedRoot.reset();
  m_pictures.Clear();
  m_fonts.Clear();
  m_tooltip.Destroy();
  m_layered.Release();
  m_offscreen.Release();
}

void CPaintManagerUI::Init(HWND hWnd) {
  m_hWndPaint = hWnd;
  m_tooltip.Bind(hWnd);
  m_access.Bind(&m_input, hWnd);
  m_keys.Bind(&m_input, hWnd);
  AddToBoundManagers();
}

void CPaintManagerUI::DetachWindow() {
  m_pictures.WaitForPrefetch();
  RemoveFromBoundManagers();
  m_preFilters.clear();
  m_translators.clear();
  m_notifiers.clear();
  m_input.SetRoot(nullptr);
  m_pRoot = nullptr;
  m_repaint.LayoutDetached();
  m_tooltip.Detach();
  m_access.Detach();
  m_keys.Detach();
}

CPaintManagerUI* CPaintManagerUI::FromHost(IControlHost* host) { return dynamic_cast<CPaintManagerUI*>(host); }

// ---------------------------------------------------------------- layout

bool CPaintManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
  if (!root) return false;
  m_input.SetRoot(nullptr);
  m_ownedRoot = std::move(root);
  m_pRoot = m_ownedRoot.get();
  m_input.SetRoot(m_pRoot);
  qv::layout::AttachTree(m_pRoot, this);
  m_repaint.LayoutAttached();
  PlaceRootToClient();
  InvalidateWhole();
  return true;
}

namespace {
// Posted when a layered window's deferral ends whose paint did not send "windowinit": the window
// is painted whole again once its creation is over. A repaint asked for inside WM_CREATE need not
// outlive the creation: under Wine 10 the closing steps of CreateWindowEx drop the update region
// of a layered window that was painted and moved while it was being created. (A normal window is
// painted again when it is shown.)
UINT FirstFrameMessage() {
  static const UINT message = RegisterWindowMessageW(L"qv.toolkit.paint.firstframe");
  return message;
}
}  // namespace

void CPaintManagerUI::DeferWindowInit(bool defer) {
  // A paint that came during the deferral did not send "windowinit": paint again.
  if (!m_repaint.DeferFirstFrame(defer)) return;
  InvalidateWhole();
  if (m_attrs.bktrans) PostMessageW(m_hWndPaint, FirstFrameMessage(), 0, 0);
}

CControlUI* CPaintManagerUI::FindControl(LPCWSTR name) const {
  if (!name) return nullptr;
  return FindControl(std::u16string_view(qv::AsUtf16(name)));
}

CControlUI* CPaintManagerUI::FindControl(std::u16string_view name) const {
  if (!m_pRoot || name.empty()) return nullptr;
  return m_pRoot->FindByName(name);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  return m_pRoot ? m_pRoot->FindControlAt(UiPoint{pt.x, pt.y}) : nullptr;
}

void CPaintManagerUI::SetWindowAttributes(const qv::layout::WindowAttributes& attrs) {
  m_attrs1x = attrs;
  m_attrs = qv::layout::ScaleWindowAttributes(m_attrs1x, m_scale);
  // The scale is chosen once the layout's size is known (a window may fit its size to its monitor).
  if (m_scaleChooser) SetScale(m_scaleChooser());
  if (m_attrs.hasSize && m_hWndPaint)
    SetWindowPos(m_hWndPaint, nullptr, 0, 0, m_attrs.size.cx, m_attrs.size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPaintManagerUI::SetScale(qv::layout::UiScale scale) {
  scale = qv::layout::ScaleOfDpi(scale.dpi);
  if (scale == m_scale) return;
  m_scale = scale;
  m_attrs = qv::layout::ScaleWindowAttributes(m_attrs1x, m_scale);
  // The composed frame holds handles of the fonts and pictures that go now.
  if (m_frameCache) m_frameCache->Reset();
  m_fonts.SetScale(m_scale);
  m_pictures.SetScale(m_scale);
  InvalidateWhole();
}

void CPaintManagerUI::PlaceRootToClient() {
  if (!m_pRoot || !m_hWndPaint) return;
  RECT rc;
  GetClientRect(m_hWndPaint, &rc);
  UiRect want{0, 0, rc.right - rc.left, rc.bottom - rc.top};
  if (m_pRoot->GetRect() == want && m_pRoot->GetScale() == m_scale) return;
  // Screen readers follow the children that moved (a resize, a maximise, a new scale).
  const std::vector<UiRect> before = m_access.ChildPlaces();
  qv::layout::PlaceRoot(m_pRoot, want.right, want.bottom, m_scale);
  m_access.NotifyMoved(before);
}

// ---------------------------------------------------------------- fonts

void CPaintManagerUI::SetFonts(const std::vector<UiFontDesc>& fonts) {
  if (m_frameCache) m_frameCache->Reset();  // a new font may get the handle of a deleted one
  m_fonts.SetFonts(fonts);
}

const UiFontDesc* CPaintManagerUI::GetFont(int index) { return m_fonts.GetDesc(index); }

// ---------------------------------------------------------------- pictures

const UiPicture* CPaintManagerUI::GetPicture(std::u16string_view name, std::u16string_view restype, uint32_t mask) {
  return m_pictures.Get(name, restype, mask);
}

void CPaintManagerUI::PrefetchFirstFramePictures() {
  if (m_pictures.HasPrefetch() || !m_pRoot || !m_hWndPaint) return;
  PlaceRootToClient();
  RECT rc;
  GetClientRect(m_hWndPaint, &rc);
  m_pictures.BeginCollecting();
  CNullTarget sink;
  m_pRoot->Paint(sink, UiRect{0, 0, rc.right - rc.left, rc.bottom - rc.top});
  m_pictures.StartPrefetch();
}

// ---------------------------------------------------------------- notifications and filters

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) { return AddOnce(m_notifiers, notifier); }
bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { return RemoveOne(m_notifiers, notifier); }
bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) { return AddOnce(m_preFilters, filter); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return RemoveOne(m_preFilters, filter); }
bool CPaintManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
  return AddOnce(m_translators, translator);
}
bool CPaintManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
  return RemoveOne(m_translators, translator);
}

void CPaintManagerUI::SendNotify(CControlUI* sender, LPCWSTR type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type ? type : L"";
  msg.pSender = sender;
  msg.dwTimestamp = GetTickCount();
  msg.wParam = wParam;
  msg.lParam = lParam;
  if (m_hWndPaint) {
    GetCursorPos(&msg.ptMouse);
    ScreenToClient(m_hWndPaint, &msg.ptMouse);
  }
  // A receiver may remove itself (or others) while it handles the notification.
  std::vector<INotifyUI*> receivers = m_notifiers;
  for (INotifyUI* n : receivers)
    if (std::find(m_notifiers.begin(), m_notifiers.end(), n) != m_notifiers.end()) n->OnNotification(msg);
}

void CPaintManagerUI::SendNotify(CControlUI* sender, std::u16string_view type) {
  std::wstring t = qv::ToWide(std::u16string(type));
  SendNotify(sender, t.c_str());
}

bool CPaintManagerUI::PreMessageHandler(MSG* pMsg) {
  std::vector<ITranslateAccelerator*> translators = m_translators;
  for (ITranslateAccelerator* t : translators)
    if (t->TranslateAccelerator(pMsg) == S_OK) return true;
  if (m_keys.PreTranslate(*pMsg)) return true;
  std::vector<IMessageFilterUI*> filters = m_preFilters;
  for (IMessageFilterUI* f : filters) {
    bool handled = false;
    f->MessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, handled);
    if (handled) return true;
  }
  return false;
}

// ---------------------------------------------------------------- IControlHost

namespace {
qv::frame::FrameRect ToFrame(const RECT& r) { return qv::frame::FrameRect{r.left, r.top, r.right, r.bottom}; }
RECT ToRect(const qv::frame::FrameRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
}  // namespace

qv::frame::RepaintWindow CPaintManagerUI::RepaintWindowNow() const {
  qv::frame::RepaintWindow w;
  w.layered = m_attrs.bktrans && m_pRoot;
  w.hasBitmap = m_layered.GetBits() != nullptr;
  w.visible = IsWindowVisible(m_hWndPaint) != FALSE;
  return w;
}

void CPaintManagerUI::Invalidate(const UiRect& rc) {
  if (!m_hWndPaint || rc.IsEmpty()) return;
  m_bTreeChanged = true;
  RECT r{rc.left, rc.top, rc.right, rc.bottom};
  if (m_repaint.Change(ToFrame(r), RepaintWindowNow()) == qv::frame::RepaintWhen::AtPaint)
    InvalidateRect(m_hWndPaint, &r, FALSE);
}

void CPaintManagerUI::InvalidateWhole() {
  if (!m_hWndPaint) return;
  m_bTreeChanged = true;
  RECT client;
  GetClientRect(m_hWndPaint, &client);
  if (m_repaint.ChangeWhole(ToFrame(client), RepaintWindowNow()) == qv::frame::RepaintWhen::AtPaint)
    InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

void CPaintManagerUI::LeaveMessage(bool paint) {
  using Action = qv::frame::RepaintState::LeaveAction;
  switch (m_repaint.LeaveMessage(!paint, IsWindowVisible(m_hWndPaint) != FALSE)) {
    case Action::Push: PaintPending(); break;
    case Action::ToUpdateRegion: {
      const RECT kept = ToRect(m_repaint.TakeKept());
      InvalidateRect(m_hWndPaint, &kept, FALSE);
      break;
    }
    case Action::Nothing: break;
  }
}

void CPaintManagerUI::PaintPending() {
  if (!m_hWndPaint || !m_pRoot) return;
  // A hidden window keeps its changes: the end of the message that shows it paints them (Wine
  // keeps no update region for a hidden window, and showing a layered window repaints nothing).
  if (!IsWindowVisible(m_hWndPaint)) return;
  const RECT rc = ToRect(m_repaint.TakeKept());
  if (!m_attrs.bktrans) {
    InvalidateRect(m_hWndPaint, &rc, FALSE);
    return;
  }
  m_repaint.BeginPush();
  PlaceRootToClient();
  PaintLayered(rc);
  m_repaint.EndPush();
}

void CPaintManagerUI::CaptureMouse() {
  if (!m_hWndPaint) return;
  SetCapture(m_hWndPaint);
  m_bCaptured = true;
}

void CPaintManagerUI::ReleaseMouse() {
  // Cleared first: ReleaseCapture sends WM_CAPTURECHANGED at once.
  bool had = m_bCaptured;
  m_bCaptured = false;
  if (had && GetCapture() == m_hWndPaint) ReleaseCapture();
}

void CPaintManagerUI::FocusChanged(CControlUI* focus) {
  m_keys.FocusChanged(focus);
  if (focus && !m_bFocusFollowsHiding && m_hWndPaint && GetFocus() != m_hWndPaint) SetFocus(m_hWndPaint);
}

void CPaintManagerUI::HoverChanged(CControlUI* hover) { m_tooltip.HoverChanged(hover); }

void CPaintManagerUI::ControlRemoved(CControlUI* control) {
  m_input.Forget(control);
  m_tooltip.ControlRemoved(control);
  m_access.ControlRemoved(control);
}

void CPaintManagerUI::ControlChanged(CControlUI* control, Change what) {
  m_access.NotifyControl(what == Change::Text    ? EVENT_OBJECT_NAMECHANGE
                         : what == Change::Shown ? EVENT_OBJECT_SHOW
                         : what == Change::State ? EVENT_OBJECT_STATECHANGE
                                                 : EVENT_OBJECT_HIDE,
                         control);
  if (what == Change::Hidden) MoveFocusFromHidden(control);
}

void CPaintManagerUI::MoveFocusFromHidden(CControlUI* hidden) {
  CControlUI* focus = m_input.GetFocus();
  if (!m_pRoot || !focus || !qv::layout::IsWithin(focus, hidden)) return;
  // The button in its place (or the next one) takes the focus, with the focus event; the keyboard
  // itself stays where it is (the page, another window).
  m_bFocusFollowsHiding = true;
  m_input.SetFocus(qv::layout::FocusAfterHiding(m_pRoot, hidden));
  m_bFocusFollowsHiding = false;
}

// ---------------------------------------------------------------- painting

void CPaintManagerUI::Paint() {
  // A window drawn with UpdateLayeredWindow paints into its own bitmap: the area to paint is the
  // update rectangle (BeginPaint's rectangle need not describe it: Wine gives such a window a 1 x 1
  // paint rectangle), and no window DC is drawn into, so the update region is only validated,
  // pending frame and background erasing with it (such a window has neither). That spares every
  // hover repaint BeginPaint's device context and visible-region work.
  const bool layered = m_attrs.bktrans;
  RECT rcUpdate{};
  PAINTSTRUCT ps;
  HDC hdc = nullptr;
  if (layered) {
    GetUpdateRect(m_hWndPaint, &rcUpdate, FALSE);
    RedrawWindow(m_hWndPaint, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE);
  } else {
    hdc = BeginPaint(m_hWndPaint, &ps);
    rcUpdate = ps.rcPaint;
  }
  // Changes kept for the end of a message are painted now with the rest.
  RECT rcPaint = ToRect(m_repaint.TakeForPaint(ToFrame(rcUpdate)));
  m_repaint.BeginPush();
  auto endPaint = [&] {
    m_repaint.EndPush();
    if (hdc) EndPaint(m_hWndPaint, &ps);
  };
  // A window without layout (its skin was missing) stays empty.
  if (IsRectEmpty(&rcPaint) || !m_pRoot) {
    endPaint();
    return;
  }
  PlaceRootToClient();
  if (m_repaint.TakeFirstFrame()) {
    SendNotify(m_pRoot, L"windowinit");
    if (!m_pRoot) {  // a receiver detached the window
      endPaint();
      return;
    }
  }
  if (layered) {
    PaintLayered(rcPaint);
  } else {
    PaintNormal(hdc, rcPaint);
  }
  endPaint();
}

void CPaintManagerUI::PaintNormal(HDC hdc, const RECT& rcPaint) {
  RECT rcClient;
  GetClientRect(m_hWndPaint, &rcClient);
  SIZE sz{rcClient.right, rcClient.bottom};
  if (sz.cx <= 0 || sz.cy <= 0) return;
  if (!m_offscreen.HasSize(sz) && !m_offscreen.CreateCompatible(hdc, sz.cx, sz.cy)) return;
  HDC hdcOff = m_offscreen.GetDC();
  int saved = SaveDC(hdcOff);
  IntersectClipRect(hdcOff, rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom);
  FillRect(hdcOff, &rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  CGdiRenderTarget target(hdcOff, this);
  m_pRoot->Paint(target, UiRect{rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom});
  m_keys.DrawCue(hdcOff);
  RestoreDC(hdcOff, saved);
  BitBlt(hdc, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top, hdcOff,
         rcPaint.left, rcPaint.top, SRCCOPY);
}

void CPaintManagerUI::PaintLayered(const RECT& rcPaintIn) {
  RECT rcPaint = rcPaintIn;
  SIZE size{};
  if (!ComposeLayered(rcPaint, size)) return;
  m_keys.LayCue(m_layered.GetBits(), size);
  PushLayered(size, rcPaint);
  KeepLayeredCopies();
}

bool CPaintManagerUI::ComposeLayered(RECT& rcPaint, SIZE& size) {
  LONG ex = GetWindowLongW(m_hWndPaint, GWL_EXSTYLE);
  if (!(ex & WS_EX_LAYERED)) SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  RECT rcClient;
  GetClientRect(m_hWndPaint, &rcClient);
  size = SIZE{rcClient.right, rcClient.bottom};
  if (size.cx <= 0 || size.cy <= 0) return false;
  // A layered window keeps its pixels when it moves or is shown again: a frame exactly like the
  // one on the screen (no control asked for a repaint since it was composed, or the same calls,
  // and the same focus dots) is neither composed nor pushed.
  const bool screenCurrent = ScreenHoldsFrame(size);
  if (screenCurrent && !m_bTreeChanged) return false;
  m_bTreeChanged = false;
  // What the tree draws is recorded first; the frame cache draws only what its composed static
  // part does not hold already.
  std::vector<qv::win::DrawCall> calls;
  {
    CDrawRecorder recorder(&calls, this);
    m_pRoot->Paint(recorder, UiRect{0, 0, size.cx, size.cy});
  }
  if (!m_frameCache) m_frameCache = std::make_unique<CFrameCache>();
  if (screenCurrent && m_frameCache->HoldsFrameOf(calls)) return false;
  m_keys.LiftCue(m_layered.GetBits(), m_layered.GetSize());  // nothing composes over the focus dots
  if (!m_layered.HasSize(size)) {
    if (!m_layered.CreateDib(size.cx, size.cy)) return false;
    rcPaint = rcClient;  // a new bitmap holds nothing yet
    m_frameCache->Reset();
  }
  rcPaint = m_frameCache->Compose(m_layered.GetDC(), m_layered.GetBits(), size, rcPaint, std::move(calls), this);
  return true;
}

bool CPaintManagerUI::ScreenHoldsFrame(SIZE size) const {
  return !m_bScreenStale && m_layered.HasSize(size) && m_keys.CueIsCurrent() && m_frameCache &&
         m_frameCache->HoldsFrame(m_layered.GetBits(), size);
}

bool CPaintManagerUI::LayeredFrameIsCurrent() const {
  if (!m_attrs.bktrans || !m_pRoot || m_bTreeChanged || !m_repaint.NothingWaits()) return false;
  RECT rcClient;
  GetClientRect(m_hWndPaint, &rcClient);
  return ScreenHoldsFrame(SIZE{rcClient.right, rcClient.bottom});
}

void CPaintManagerUI::PushLayered(SIZE size, const RECT& rcDirty) {
  RECT rcWnd;
  GetWindowRect(m_hWndPaint, &rcWnd);
  POINT ptDst{rcWnd.left, rcWnd.top};
  POINT ptSrc{0, 0};
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC hdcLayered = m_layered.GetDC();
  // The whole bitmap goes to Windows each time; where UpdateLayeredWindowIndirect exists (Windows
  // Vista and later) it also learns which part changed, so only that part is composed again.
  using UpdateIndirectFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
  static const UpdateIndirectFn update_indirect = reinterpret_cast<UpdateIndirectFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindowIndirect")));
  bool pushed = false;
  if (update_indirect) {
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof info;
    info.pptDst = &ptDst;
    info.psize = &size;
    info.hdcSrc = hdcLayered;
    info.pptSrc = &ptSrc;
    info.pblend = &bf;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &rcDirty;
    pushed = update_indirect(m_hWndPaint, &info) != FALSE;
  }
  if (!pushed) pushed = UpdateLayeredWindow(m_hWndPaint, nullptr, &ptDst, &size, hdcLayered, &ptSrc, 0, &bf, ULW_ALPHA);
  m_bScreenStale = !pushed;
}

void CPaintManagerUI::KeepLayeredCopies() {
  // What the next frames start from is copied once this one is on the screen, without the dots
  // (the bitmap keeps them until the next compose lifts them).
  m_frameCache->KeepComposedCopies(m_layered.GetBits(), m_keys.CueUnder());
}

// ---------------------------------------------------------------- messages

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  lRes = 0;
  if (!m_hWndPaint) return false;
  if (m_access.OnMessage(uMsg, wParam, lParam, lRes)) return true;
  if (m_keys.OnMessage(uMsg, wParam, lParam, lRes)) return true;
  if (uMsg != 0 && uMsg == FirstFrameMessage()) {
    if (m_pRoot && m_repaint.FirstFramePending()) InvalidateWhole();
    return true;
  }
  switch (uMsg) {
    case WM_GETOBJECT: return m_access.OnGetObject(wParam, lParam, lRes);
    case WM_ERASEBKGND:
      // Everything is painted in WM_PAINT; erasing would only flicker.
      lRes = 1;
      return true;
    case WM_PAINT: Paint(); return true;
    case WM_MOVE:
      // A layered window keeps its pixels when it moves. A window that repaints itself on every
      // move (the login window invalidates all of itself) would have its WM_PAINT find nothing to
      // do while its frame on the screen is current: the update region is validated now, and a
      // drag costs no paint round per move.
      if (LayeredFrameIsCurrent())
        RedrawWindow(m_hWndPaint, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE);
      return false;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        InvalidateWhole();
        PlaceRootToClient();
      }
      return false;
    case WM_MOUSEMOVE:
      m_tooltip.EnsureTracking();
      m_input.OnMouseMove(PointOf(lParam));
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: m_input.OnButtonDown(PointOf(lParam)); return false;
    case WM_LBUTTONUP: m_input.OnButtonUp(PointOf(lParam)); return false;
    case WM_MOUSELEAVE:
      m_tooltip.OnMouseLeave();
      m_input.OnMouseLeave();
      return false;
    case WM_MOUSEHOVER:
      m_tooltip.OnMouseHover(m_pRoot ? m_pRoot->FindControlAt(PointOf(lParam)) : nullptr, m_input.GetHover());
      return false;
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) return false;
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(m_hWndPaint, &pt);
      bool hand = m_input.CursorAt(UiPoint{pt.x, pt.y}) == UiCursor::Hand;
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(hand ? IDC_HAND : IDC_ARROW)));
      lRes = TRUE;
      return true;
    }
    case WM_CAPTURECHANGED:
      if (m_bCaptured && reinterpret_cast<HWND>(lParam) != m_hWndPaint) {
        m_bCaptured = false;
        m_input.CancelPress();
      }
      return false;
    case WM_KILLFOCUS: m_input.CancelPress(); return false;
    case WM_KEYDOWN:
      if (m_keys.OnKeyDown(wParam)) return true;
      m_input.OnKeyDown(uint32_t(wParam));
      return false;
    case WM_CLOSE: {
      // The window is closing: no hover, press or focus survives; the owner gets the focus.
      m_tooltip.Hide();
      m_input.Reset();
      if (HWND owner = GetWindow(m_hWndPaint, GW_OWNER)) SetFocus(owner);
      return false;
    }
    case WM_DESTROY:
      m_access.Detach();
      m_tooltip.Destroy();
      return false;
    default: return false;
  }
}
