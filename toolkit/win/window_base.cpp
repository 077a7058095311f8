#include "toolkit/win/window_base.h"

#include <windowsx.h>

#include <exception>

#include "toolkit/base/wide.h"
#include "toolkit/base/toolkit_messages.h"
#include "toolkit/frame/frame.h"
#include "toolkit/layout/system_buttons.h"
#include "toolkit/layout/window_scale.h"
#include "toolkit/win/sent_only_win.h"
#include "toolkit/win/window_dpi.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0  // Windows 8.1 and later send it; older systems never do
#endif
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4  // Windows 10 1703 and later send it; older systems never do
#endif

static_assert(qv::msg::kUser == WM_USER && qv::msg::kApp == WM_APP, "the toolkit's message bases");

namespace {
CButtonUI* AsButton(CControlUI* c) { return qv::layout::InterfaceOf<CButtonUI>(c, u"Button"); }
bool NameIs(const CControlUI* c, std::u16string_view name) { return c && c->GetName() == name; }

// The work area of a monitor (screen coordinates). One that cannot be read limits nothing.
RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (monitor && GetMonitorInfoW(monitor, &mi)) return mi.rcWork;
  return RECT{0, 0, 32767, 32767};
}
}  // namespace

WindowImplBase::WindowImplBase() {
  m_pfnDispatch = &WindowImplBase::Dispatch;
  AddNotifyEntry(L"click", L"", [this](TNotifyUI& msg) { OnControlClick(msg); });
}

WindowImplBase::~WindowImplBase() = default;

void WindowImplBase::OnWindowFinished(HWND hWnd) {
  (void)hWnd;
  m_pm.RemovePreMessageFilter(this);
  m_pm.RemoveNotifier(this);
  m_pm.DetachWindow();
  m_pCloseBtn = m_pMaxBtn = m_pRestoreBtn = m_pMinBtn = nullptr;
}

// ---------------------------------------------------------------- lifetime and commands

void WindowImplBase::DeleteWhenUnused() {
  if (m_nUses == 0) {
    delete this;
  } else {
    m_bDeletePending = true;
  }
}

void WindowImplBase::EndUse() {
  if (--m_nUses == 0 && m_bDeletePending) delete this;
}

bool WindowImplBase::TakesCommands() const { return IsAlive() && IsWindowEnabled(m_hWnd) && m_nModalLoops == 0; }

bool WindowImplBase::TakesPresses() const { return TakesCommands() && IsWindowVisible(m_hWnd); }

// ---------------------------------------------------------------- hook defaults

void WindowImplBase::OnLayoutReady() {}

void WindowImplBase::OnCloseRequest() {
  if (IsWindow(m_hWnd)) PostMessageW(m_hWnd, WM_CLOSE, 1, 0);
}

void WindowImplBase::OnControlClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (NameIs(sender, u"btn_sys_close")) {
    OnCloseRequest();
  } else if (NameIs(sender, u"btn_sys_min")) {
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (NameIs(sender, u"btn_sys_max")) {
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ShowZoomButtons(true);
  } else if (NameIs(sender, u"btn_sys_restore")) {
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowZoomButtons(false);
  }
}

void WindowImplBase::ShowZoomButtons(bool zoomed) {
  CButtonUI* shown = zoomed ? m_pRestoreBtn : m_pMaxBtn;
  CButtonUI* hidden = zoomed ? m_pMaxBtn : m_pRestoreBtn;
  if (shown) shown->SetVisible(true);
  if (hidden) hidden->SetVisible(false);
}

std::u16string WindowImplBase::AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName) {
  (void)kind, (void)controlName;
  return {};
}

qv::layout::UiScale WindowImplBase::ChooseScale(int dpi, const RECT& workArea) {
  (void)workArea;
  return qv::layout::ScaleOfDpi(dpi);
}

qv::layout::UiScale WindowImplBase::FitScale(int dpi, const RECT& workArea) {
  const UiSize work{workArea.right - workArea.left, workArea.bottom - workArea.top};
  return qv::layout::FitLayoutScale(m_pm.GetLayoutWindowAttributes(), qv::layout::ScaleOfDpi(dpi), work);
}

void WindowImplBase::OnScaleChanged() {}

SkinKind WindowImplBase::SkinResourceKind() const { return SKIN_KIND_FILES; }
LPCWSTR WindowImplBase::SkinResourceId() const { return L""; }

LRESULT WindowImplBase::OnSystemCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  (void)bHandled;
  // Exactly SC_CLOSE: the low four bits are not masked.
  if (wParam == SC_CLOSE) {
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return 0;
  }
  HWND hWnd = m_hWnd;
  const bool zoomedBefore = IsZoomed(hWnd) != FALSE;
  LRESULT lRes = CallFallback(uMsg, wParam, lParam);
  if (IsWindow(hWnd) && (IsZoomed(hWnd) != FALSE) != zoomedBefore) ShowZoomButtons(!zoomedBefore);
  return lRes;
}

LRESULT WindowImplBase::OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  (void)uMsg;
  (void)wParam;
  (void)lParam;
  (void)bHandled;
  return 0;
}

LRESULT WindowImplBase::OnMenuCommand(WPARAM wParam, BOOL& bHandled) {
  (void)wParam;
  (void)bHandled;
  return 0;
}

void WindowImplBase::OnNotification(TNotifyUI& msg) {
  if (msg.sType == L"windowinit") InitWindow();
  // A press (mouse, keyboard, Alt+F4, accessible default action) of a window that is hidden,
  // disabled or inside a box or menu of its own does nothing.
  if (msg.sType == L"click" && !TakesPresses()) return;
  LoopDispatch(msg);
}

void WindowImplBase::InitWindow() {}

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  (void)lParam;
  if (uMsg == WM_SYSKEYDOWN && wParam == VK_F4) {
    // Alt+F4 never reaches the default procedure: with a close button it is that button's click.
    bHandled = true;
    // Taken from the loop before any message of the window is dispatched: a use of its own, so
    // that a window destroyed inside the click's box is freed only once the click has returned.
    BeginUse();
    struct End {
      WindowImplBase* window;
      ~End() { window->EndUse(); }
    } end{this};
    if (m_pCloseBtn) m_pm.SendNotify(m_pCloseBtn, L"click");
  }
  return 0;
}

CControlUI* WindowImplBase::CreateControl(LPCWSTR pstrClass) {
  (void)pstrClass;
  return nullptr;
}

void WindowImplBase::Close() { OnCloseRequest(); }

// ---------------------------------------------------------------- dispatch

// Every message is bracketed for the manager (EnterMessage, LeaveMessage): what the message
// changed in a layered window is pushed when it has been handled. The bracket is closed only
// while the window is still this object's (a message may destroy the window). The message is
// also a use of the object: a window that deletes itself is freed only at the end of the
// outermost one.
LRESULT WindowImplBase::Dispatch(CWindowWnd* self, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  auto* window = static_cast<WindowImplBase*>(self);
  const HWND hwnd = window->m_hWnd;
  window->m_pm.EnterMessage();
  window->BeginUse();
  struct Bracket {
    WindowImplBase* window;
    HWND hwnd;
    // While an exception leaves the message (the window procedure's guard catches it), nothing
    // is composed: the changes go to the update region instead.
    ~Bracket() {
      if (FromHandle(hwnd) == window) window->m_pm.LeaveMessage(std::uncaught_exceptions() == 0);
      window->EndUse();  // may delete the object
    }
  } bracket{window, hwnd};
  return window->HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled); break;
    case WM_WINDOWPOSCHANGING: lRes = OnWindowPosChanging(uMsg, wParam, lParam, bHandled); break;
    case WM_NCCALCSIZE: lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled); break;
    case WM_NCHITTEST: lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled); break;
    case WM_NCPAINT: lRes = OnNcPaint(uMsg, wParam, lParam, bHandled); break;
    case WM_NCACTIVATE: lRes = OnNcActivate(uMsg, wParam, lParam, bHandled); break;
    case WM_COMMAND: lRes = OnCommand(uMsg, wParam, lParam, bHandled); break;
    case WM_SYSCOMMAND:
      // SC_CLOSE (system menu, taskbar) is refused like a press of the close button would be.
      if (wParam == SC_CLOSE && !TakesPresses()) break;
      lRes = OnSystemCommand(uMsg, wParam, lParam, bHandled);
      break;
    case QV_MSG_TOOLKIT_RESERVED: lRes = OnToolkitReserved(uMsg, wParam, lParam, bHandled); break;
    case WM_DPICHANGED: lRes = OnDpiChanged(uMsg, wParam, lParam, bHandled); break;
    case WM_GETDPISCALEDSIZE: lRes = OnGetDpiScaledSize(uMsg, wParam, lParam, bHandled); break;
    default: bHandled = FALSE; break;
  }
  if (bHandled) return lRes;
  lRes = OnCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CallFallback(uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- dedicated handlers

// WM_CREATE: frameless style, manager bound, skin located, layout built and attached, system
// buttons looked up, OnLayoutReady. Returns 0 (creation goes on) in every case that returns.
LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  // 1. Frameless: no caption; the size of the client rectangle is kept.
  LONG style = GetWindowLongW(m_hWnd, GWL_STYLE);
  style &= ~WS_CAPTION;
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  SetWindowLongW(m_hWnd, GWL_STYLE, style);
  RECT rcClient;
  GetClientRect(m_hWnd, &rcClient);
  SetWindowPos(m_hWnd, nullptr, 0, 0, rcClient.right - rcClient.left, rcClient.bottom - rcClient.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // 2. The manager and the pre-message filter (Alt+F4); the scale is chosen once the layout's
  // window attributes are read, before the window takes the layout's size.
  m_pm.Init(m_hWnd);
  m_pm.AddPreMessageFilter(this);
  // A screen reader's press is refused where the player's would be.
  m_pm.GetAccessible().SetPressGate([this] { return TakesPresses(); });
  // The DPI messages carry pointers: only Windows' sent ones are read.
  qv::win::RefusePostedMessage(WM_DPICHANGED);
  qv::win::RefusePostedMessage(WM_GETDPISCALEDSIZE);
  m_pm.SetScaleChooser([this] {
    return ChooseScale(qv::win::WindowDpi(m_hWnd), WorkAreaOf(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST)));
  });
  m_pm.GetAccessible().SetTexts(
      [this](qv::win::AccessibleTextKind kind, std::u16string_view name) { return AccessibleText(kind, name); });
  // 3. to 6.
  if (!LoadSkinAndLayout()) return 0;
  // 8. The system buttons.
  m_pCloseBtn = AsButton(m_pm.FindControl(qv::layout::kSysCloseButton));
  m_pMaxBtn = AsButton(m_pm.FindControl(qv::layout::kSysMaxButton));
  m_pRestoreBtn = AsButton(m_pm.FindControl(qv::layout::kSysRestoreButton));
  m_pMinBtn = AsButton(m_pm.FindControl(qv::layout::kSysMinButton));
  if (m_pRestoreBtn) m_pRestoreBtn->SetVisible(false);
  // The first frame's pictures are decoded while the hook runs.
  m_pm.PrefetchFirstFramePictures();
  // 9. "windowinit" waits until the hook has returned.
  m_pm.DeferWindowInit(true);
  OnLayoutReady();
  m_pm.DeferWindowInit(false);
  return 0;
}

bool WindowImplBase::LoadSkinAndLayout() {
  // 3. The resource folder: program folder + SkinFolderName + backslash.
  std::wstring folder = qv::win::CSkinSource::GetInstancePath();
  if (LPCWSTR name = SkinFolderName()) folder += name;
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  qv::win::CSkinSource::SetResourcePath(folder);
  // 4. The skin source.
  const SkinKind kind = SkinResourceKind();
  if (kind == SKIN_KIND_ZIP_RESOURCE) {
    // A missing, unloadable or empty archive resource stops here without a word.
    if (!qv::win::CSkinSource::OpenResourceZip(g_hInstance, SkinResourceId(), L"ZIPRES")) return false;
  } else if (kind == SKIN_KIND_ZIP_FILE) {
    LPCWSTR zip = SkinResourceId();
    if (zip && *zip) qv::win::CSkinSource::SetResourceZipFile(zip);
  }
  // 5. The layout; its `size` resizes the window.
  CDialogBuilder builder;
  qv::win::LayoutFailure why;
  std::unique_ptr<CControlUI> root =
      builder.Create(LayoutFileName(), kind == SKIN_KIND_XML_RESOURCE ? L"xml" : nullptr, this, &m_pm, &why);
  // 6. No layout: the process cannot go on.
  if (!root) FailLayout(why);
  // 7. Attached (arms "windowinit"), and this window receives the notifications.
  m_pm.AttachDialog(std::move(root));
  m_pm.AddNotifier(this);
  return true;
}

void WindowImplBase::FailLayout(const qv::win::LayoutFailure& why) {
#ifndef NDEBUG
  // The box names no reason; a debug build tells the debugger which rule failed.
  LPCWSTR name = LayoutFileName();
  std::wstring line = L"layout ";
  line += name ? name : L"";
  line += L" cannot be built: " + qv::win::DescribeLayoutFailure(why) + L"\n";
  OutputDebugStringW(line.c_str());
#else
  (void)why;
#endif
  // The caption is the product's name, which the player knows.
  MessageBoxW(nullptr, L"加载资源文件失败", L"Quorvane", MB_ICONERROR);
  ExitProcess(1);
}

// WM_SIZE (client size in lParam): the rounded region again unless minimised; passed on.
LRESULT WindowImplBase::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam != SIZE_MINIMIZED) ApplyCornerRegion();
  bHandled = FALSE;
  return 0;
}

void WindowImplBase::ApplyCornerRegion() {
  using namespace qv::frame;
  const UiRect& rc = m_pm.GetWindowAttributes().roundcorner;
  if (rc.left != 0 || rc.top != 0) {
    RECT rw;
    GetWindowRect(m_hWnd, &rw);
    RegionShape shape =
        CornerRegion(RoundCorner{rc.left, rc.top, rc.right, rc.bottom}, rw.right - rw.left, rw.bottom - rw.top, false);
    HRGN rgn = nullptr;
    if (shape.kind != RegionKind::None) {
      const RoundRectArgs& r = shape.round;
      rgn = CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, r.ellipse_width, r.ellipse_height);
      if (rgn && shape.kind == RegionKind::TopRoundedUnion) {
        HRGN rect = CreateRectRgn(shape.rect.left, shape.rect.top, shape.rect.right, shape.rect.bottom);
        CombineRgn(rgn, rgn, rect, RGN_OR);
        DeleteObject(rect);
      }
      // The window owns the region from now on.
      if (rgn && !SetWindowRgn(m_hWnd, rgn, TRUE)) DeleteObject(rgn);
    }
  }
}

// The scale ChooseScale gives for a DPI on the monitor that `where` (screen coordinates) lies on
// most. A DPI below 96 (none that Windows gives) is taken as 96.
qv::layout::UiScale WindowImplBase::ScaleForDpiAt(int dpi, const RECT& where) {
  if (dpi < qv::layout::kBaseDpi) dpi = qv::layout::kBaseDpi;
  const RECT work = WorkAreaOf(MonitorFromRect(&where, MONITOR_DEFAULTTONEAREST));
  return qv::layout::ScaleOfDpi(ChooseScale(dpi, work).dpi);
}

// WM_DPICHANGED (new DPI in LOWORD(wParam), the suggested window rectangle in lParam): the window
// laid out at the scale ChooseScale gives for the new DPI on the monitor of the suggested
// rectangle, moved to the suggested place. A window with a layout size that is not maximised
// takes its layout's size at that scale (Windows' suggestion is its current size scaled
// linearly, which rounds differently and misses the fit rule); any other window takes the
// suggested size. Then its region again, then OnScaleChanged. Claimed with 0. The rectangle is
// read only from a sent message: a posted WM_DPICHANGED never reaches a window
// (RefusePostedMessage, at WM_CREATE).
LRESULT WindowImplBase::OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
  int dpi = LOWORD(wParam);
  if (dpi <= 0) dpi = qv::win::WindowDpi(m_hWnd);
  RECT target;
  if (suggested) {
    target = *suggested;
  } else {
    GetWindowRect(m_hWnd, &target);
  }
  const qv::layout::UiScale scale = ScaleForDpiAt(dpi, target);
  // Fonts and pictures of the old scale go; the attributes are the new scale's from here on.
  m_pm.SetScale(scale);
  const qv::layout::WindowAttributes& attrs = m_pm.GetWindowAttributes();
  int width = target.right - target.left, height = target.bottom - target.top;
  if (attrs.hasSize && !IsZoomed(m_hWnd)) {
    width = attrs.size.cx;
    height = attrs.size.cy;
  }
  SetWindowPos(m_hWnd, nullptr, target.left, target.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // The same size sends no WM_SIZE: the tree and the region are done here in any case.
  m_pm.PlaceRootToClient();
  if (!IsIconic(m_hWnd)) ApplyCornerRegion();
  m_pm.InvalidateWhole();
  OnScaleChanged();
  return 0;
}

// WM_GETDPISCALEDSIZE (the new DPI in wParam, in lParam a SIZE: the window's size now, to be
// replaced by its size at the new DPI). Windows 10 1703 and later ask it of a per-monitor (v2)
// window before WM_DPICHANGED, and then suggest a rectangle of the answered size. A window with a
// layout size that is not maximised answers as WM_DPICHANGED will size it: its layout's size at
// the scale ChooseScale gives on the monitor the window lies on most (the one it is coming onto);
// TRUE. Any other window answers FALSE, and Windows scales its size linearly. Claimed. Posted,
// it never reaches a window (RefusePostedMessage).
LRESULT WindowImplBase::OnGetDpiScaledSize(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  auto* size = reinterpret_cast<SIZE*>(lParam);
  const qv::layout::WindowAttributes& layout = m_pm.GetLayoutWindowAttributes();
  if (!size || !layout.hasSize || IsZoomed(m_hWnd)) return FALSE;
  RECT now;
  GetWindowRect(m_hWnd, &now);
  const UiSize scaled = qv::layout::ScaleSize(layout.size, ScaleForDpiAt(int(LOWORD(wParam)), now));
  size->cx = scaled.cx;
  size->cy = scaled.cy;
  return TRUE;
}

// WM_GETMINMAXINFO (MINMAXINFO* in lParam): maximised position and size and maximum tracking
// size from the monitor's work area, minimum tracking size from `mininfo` at most the work area
// (qv::frame::MinMaxFor); passed on.
LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (mmi && GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi)) {
    namespace fr = qv::frame;
    const UiSize& minSize = m_pm.GetWindowAttributes().mininfo;
    fr::MinMaxInput in;
    in.monitor = fr::FrameRect{mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
    in.work_area = fr::FrameRect{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
    in.min_width = minSize.cx;
    in.min_height = minSize.cy;
    const fr::MinMaxSizes out = fr::MinMaxFor(in);
    mmi->ptMaxPosition = POINT{out.max_position.x, out.max_position.y};
    mmi->ptMaxSize = POINT{out.max_size.x, out.max_size.y};
    mmi->ptMaxTrackSize = POINT{out.max_track.x, out.max_track.y};
    if (out.min_track.x > 0) mmi->ptMinTrackSize.x = out.min_track.x;
    if (out.min_track.y > 0) mmi->ptMinTrackSize.y = out.min_track.y;
  }
  bHandled = FALSE;
  return 0;
}

// WM_WINDOWPOSCHANGING (WINDOWPOS* in lParam): a change that gives the window the size it has is
// marked a move (SWP_NOSIZE), so the default handling does not ask the window for its size limits
// (WM_GETMINMAXINFO and the monitor look-ups behind it): a window carried along on every move of
// another (the login pane) costs a move, not a resize. Passed on.
LRESULT WindowImplBase::OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
  RECT now;
  if (pos && !(pos->flags & SWP_NOSIZE) && GetWindowRect(m_hWnd, &now) && pos->cx == now.right - now.left &&
      pos->cy == now.bottom - now.top)
    pos->flags |= SWP_NOSIZE;
  return 0;
}

// WM_NCCALCSIZE: the whole window is client area (0 keeps the proposed rectangle).
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

// WM_NCHITTEST (screen point in lParam): the hit-test code from the layout's drag area and resize
// borders.
LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
  using namespace qv::frame;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(m_hWnd, &pt);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  const auto& a = m_pm.GetWindowAttributes();
  HitTestInput in;
  in.width = rc.right - rc.left;
  in.height = rc.bottom - rc.top;
  in.sizebox = FrameEdges{a.sizebox.left, a.sizebox.top, a.sizebox.right, a.sizebox.bottom};
  in.caption = FrameEdges{a.caption.left, a.caption.top, a.caption.right, a.caption.bottom};
  in.maximised = IsZoomed(m_hWnd) != FALSE;
  HitCode code = HitTest(in, pt.x, pt.y, [this](int x, int y) {
    CControlUI* c = m_pm.FindControl(POINT{x, y});
    if (!c) return ControlKind::None;
    return c->GetInterface(u"Button") ? ControlKind::Button : ControlKind::Other;
  });
  return LRESULT(code);
}

// WM_NCPAINT: there is no non-client area to paint.
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

// WM_NCACTIVATE: TRUE (the change goes on) without painting a frame; while minimised passed on.
LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  if (IsIconic(m_hWnd)) bHandled = FALSE;
  return TRUE;
}

// WM_COMMAND: a control notification (code ≠ 0) is consumed with 0; menu commands (code 0) go to
// OnMenuCommand.
LRESULT WindowImplBase::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (HIWORD(wParam) != 0) return 0;
  return OnMenuCommand(wParam, bHandled);
}

// WM_USER + 100: kept by the toolkit; consumed with 0.
LRESULT WindowImplBase::OnToolkitReserved(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
