#include "toolkit/win/window_wnd.h"

#include "toolkit/base/boundary_guard_win.h"
#include "toolkit/frame/frame.h"
#include "toolkit/layout/controls.h"

// ---------------------------------------------------------------- CWindowWnd

CWindowWnd::CWindowWnd() = default;
// An object deleted while its native window still exists (the entry deletes the login window after
// the loop) unlinks the window first, so that no later message reaches the deleted object: they go
// to DefWindowProcW from then on.
CWindowWnd::~CWindowWnd() {
  if (m_hWnd && IsWindow(m_hWnd) && FromHandle(m_hWnd) == this) SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
}

void CWindowWnd::OnWindowFinished(HWND hWnd) { (void)hWnd; }

CWindowWnd* CWindowWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  return reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
}

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &CWindowWnd::WindowProc;
  wc.hInstance = g_hInstance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = WindowClassName();
  if (RegisterClassW(&wc)) return true;
  return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy) {
  if (!RegisterWindowClass()) {
    OnWindowFinished(nullptr);  // no native window ever existed; the object may be gone now
    return nullptr;
  }
  bool reached = false;
  m_pReachedFlag = &reached;
  HWND hWnd = CreateWindowExW(dwExStyle, WindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent, nullptr,
                              g_hInstance, this);
  if (hWnd && FromHandle(hWnd) != this) {
    // The window was destroyed during its creation and took the object along (a window that
    // deletes itself in OnWindowFinished): it is not touched, and the creation failed.
    return nullptr;
  }
  if (hWnd) {
    m_hWnd = hWnd;
    m_pReachedFlag = nullptr;
  } else if (!reached) {
    // Refused before its first message reached this object: no native window ever existed, so
    // WM_NCDESTROY will never come; this is the object's last call instead.
    m_pReachedFlag = nullptr;
    OnWindowFinished(nullptr);
  }
  // Otherwise the window existed and was destroyed during its creation, and with it perhaps this
  // object (windows that delete themselves in OnWindowFinished): it is not touched.
  return hWnd;
}

void CWindowWnd::CenterWindow() {
  if (!IsWindow(m_hWnd)) return;
  namespace fr = qv::frame;
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  fr::CentreInput in;
  in.window = fr::FrameRect{rc.left, rc.top, rc.right, rc.bottom};
  HWND owner = GetWindow(m_hWnd, GW_OWNER);
  if (owner) {
    RECT ro;
    GetWindowRect(owner, &ro);
    in.has_owner = true;
    in.owner = fr::FrameRect{ro.left, ro.top, ro.right, ro.bottom};
    in.owner_minimised = IsIconic(owner) != FALSE;
    in.owner_visible = IsWindowVisible(owner) != FALSE;
  }
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  in.work_area = fr::FrameRect{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  fr::FramePoint pt = fr::CentreWindow(in);
  MoveWindow(m_hWnd, pt.x, pt.y, rc.right - rc.left, rc.bottom - rc.top, FALSE);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

LRESULT CWindowWnd::CallFallback(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

// The toolkit's window procedure: every message of every toolkit window passes the guard, so an
// exception that a hook or handler lets escape ends in DefWindowProcW's answer to that message and
// never unwinds into user32.
LRESULT CALLBACK CWindowWnd::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return qv::boundary::GuardWindowProc(hWnd, uMsg, wParam, lParam,
                                       [&] { return RouteMessage(hWnd, uMsg, wParam, lParam); });
}

// WM_NCCREATE links the native window to its object (the object comes as the creation parameter);
// WM_NCDESTROY goes to the fallback procedure first, then the link is removed, the handle cleared
// and OnWindowFinished called; every other message of a linked window goes to the window base's
// dispatch.
LRESULT CWindowWnd::RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (uMsg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    self = static_cast<CWindowWnd*>(cs->lpCreateParams);
    if (self) {
      if (self->m_pReachedFlag) *self->m_pReachedFlag = true;
      self->m_pReachedFlag = nullptr;
      self->m_hWnd = hWnd;
      SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    self = FromHandle(hWnd);
    if (uMsg == WM_NCDESTROY && self) {
      LRESULT lRes = self->CallFallback(uMsg, wParam, lParam);
      SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
      self->m_hWnd = nullptr;
      self->OnWindowFinished(hWnd);
      return lRes;
    }
  }
  if (!self) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
  if (self->m_pfnDispatch) return self->m_pfnDispatch(self, uMsg, wParam, lParam);
  return self->CallFallback(uMsg, wParam, lParam);
}

// ---------------------------------------------------------------- CNotifyPump

void CNotifyPump::AddNotifyEntry(const std::wstring& type, const std::wstring& controlName, Handler handler) {
  m_entries.push_back(Entry{type, controlName, std::move(handler)});
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  for (const Entry& e : m_entries) {
    if (e.type != msg.sType) continue;
    if (!e.name.empty()) {
      if (!msg.pSender) continue;
      const std::u16string& n = msg.pSender->GetName();
      if (e.name.size() != n.size() ||
          e.name.compare(0, e.name.size(), reinterpret_cast<const wchar_t*>(n.data()), n.size()) != 0)
        continue;
    }
    if (e.handler) e.handler(msg);
    return true;
  }
  return false;
}
