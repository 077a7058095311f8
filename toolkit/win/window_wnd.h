// The native-window wrapper (CWindowWnd) and the notification map (CNotifyPump) that the window
// base builds on: the lowest layer of the toolkit's window side, below the control manager.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/win/instance.h"
#include "toolkit/win/notify.h"

// Wraps one native window: its handle, the window procedure that links the native window to the
// object, and the fallback procedure messages end in (DefWindowProcW).
class CWindowWnd {
 public:
  CWindowWnd();
  // The window class name: used when the class is registered and when the window is created.
  virtual LPCWSTR WindowClassName() const = 0;
  // Last call for a native window: on WM_NCDESTROY, after the fallback procedure has processed it,
  // the link to the object has been removed and the object's handle has been set to null. Also
  // called, with a null handle, when Create fails before the native window exists (the class
  // cannot be registered, or the system refuses the window before its first message): either
  // way it is the object's one last call, so a window that deletes itself here is deleted on
  // that path as well.
  virtual void OnWindowFinished(HWND hWnd);
  // Does not destroy the native window; a window that still exists is unlinked from the object,
  // so its later messages go to DefWindowProcW.
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Registers the class named by WindowClassName (CS_DBLCLKS, the toolkit's window procedure,
  // g_hInstance, arrow cursor, no icon, no background brush, no menu; an existing class is
  // accepted), then CreateWindowExW with these values, a null menu, g_hInstance and this object
  // as creation parameter; WM_CREATE runs inside. Returns the handle of a window that exists and
  // is linked to this object, or null when the creation failed; after a null result the object
  // may be gone (see OnWindowFinished): the caller must not touch it.
  HWND Create(HWND hwndParent, LPCWSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
  // Centres the window over its visible, not minimised owner, else in the work area of the
  // nearest monitor, kept inside that work area; MoveWindow with the size unchanged, no repaint.
  void CenterWindow();
  // Only if IsWindow holds: SW_SHOWNORMAL (SW_SHOWNOACTIVATE without takeFocus) or SW_HIDE.
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);

  // The window object linked to a native window, or null.
  static CWindowWnd* FromHandle(HWND hWnd);

 protected:
  // The fallback window procedure (DefWindowProcW).
  LRESULT CallFallback(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // The message dispatch of the derived window base; without one every message goes to the
  // fallback procedure. A plain function pointer set by the window base's constructor: the
  // dispatch is not a hook that window classes override.
  using Dispatcher = LRESULT (*)(CWindowWnd* self, UINT uMsg, WPARAM wParam, LPARAM lParam);
  Dispatcher m_pfnDispatch = nullptr;

  HWND m_hWnd = nullptr;

 private:
  // While Create runs: set when the native window reaches the object (WM_NCCREATE).
  bool* m_pReachedFlag = nullptr;

  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  bool RegisterWindowClass();
};

// The notification map: entries of (type, control name) → handler. An empty name matches any
// sender. The first entry that matches handles the notification.
class CNotifyPump {
 public:
  using Handler = std::function<void(TNotifyUI&)>;
  CNotifyPump() = default;

  void AddNotifyEntry(const std::wstring& type, const std::wstring& controlName, Handler handler);
  // Looks the notification up; true when an entry handled it.
  bool LoopDispatch(TNotifyUI& msg);

 private:
  struct Entry {
    std::wstring type;
    std::wstring name;
    Handler handler;
  };
  std::vector<Entry> m_entries;
};
