// The accessible object of a toolkit window: WM_GETOBJECT for OBJID_CLIENT is answered with an
// IAccessible whose children are the layout's buttons, labels and browser hosts
// (toolkit/layout/focus_order.h), so that screen readers see the drawn controls as a standard
// dialog's. oleacc is loaded from the system folder when the first WM_GETOBJECT arrives (a window
// nobody asks costs nothing, and the exe imports nothing of oleacc); the functions are found with
// GetProcAddress.
#pragma once
#include <windows.h>

#include <functional>
#include <string_view>

#include "toolkit/layout/focus_order.h"

class CControlUI;
class CInputRouter;

namespace qv::win {

class CAccessibleWindow;

// The names the program gives controls that have neither text nor tooltip, by layout name, for
// every window of the process (null: none). Set once by the program before its windows are asked.
void SetAccessibleNames(qv::layout::AccessibleNameFn names);
qv::layout::AccessibleNameFn GetAccessibleNames();

// The system's role number of an accessible role (ROLE_SYSTEM_PUSHBUTTON …).
LONG SystemRoleOf(qv::layout::AccessibleRole role);
// The system's state bits (STATE_SYSTEM_…) of the portable ones.
LONG SystemStateOf(uint32_t state);

// Per window, kept by its control manager.
class CAccessibleBridge {
 public:
  CAccessibleBridge() = default;
  ~CAccessibleBridge();
  CAccessibleBridge(const CAccessibleBridge&) = delete;
  CAccessibleBridge& operator=(const CAccessibleBridge&) = delete;

  // The window and the input router of its control tree (the router's root is the tree).
  void Bind(CInputRouter* input, HWND hWnd);
  // Whether a press of a child is carried out now, asked besides the window being shown and
  // enabled (the window base: no box or menu of the window's own is open). Without one, shown
  // and enabled suffice.
  void SetPressGate(std::function<bool()> gate) { m_pressGate = std::move(gate); }
  // Whether a child's press is carried out now: the window is shown and enabled and the gate
  // lets it (a hidden or disabled window's children have no default action).
  bool TakesPresses() const;
  // The window goes: the object is detached (later calls from a screen reader get
  // RPC_E_DISCONNECTED) and released; WM_GETOBJECT is no longer answered.
  void Detach();

  // WM_GETOBJECT: true with the LresultFromObject result for OBJID_CLIENT; false for every other
  // object (the default procedure answers), when oleacc cannot be loaded or the window has gone.
  bool OnGetObject(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // The posted default action of a child (see CAccessibleWindow::accDoDefaultAction); true when
  // the message is that one.
  bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // NotifyWinEvent for a control of the window (nothing when it is no accessible child).
  void NotifyControl(DWORD event, CControlUI* control);

  // The message the object posts to press a child (registered once per process).
  static UINT PressMessage();

 private:
  CInputRouter* m_pInput = nullptr;
  HWND m_hWnd = nullptr;
  CAccessibleWindow* m_pObject = nullptr;  // one reference held while the window lives
  std::function<bool()> m_pressGate;
};

}  // namespace qv::win
