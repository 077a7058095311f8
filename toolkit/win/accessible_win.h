// The accessible object of a toolkit window: WM_GETOBJECT for OBJID_CLIENT is answered with an
// IAccessible whose children are the layout's buttons, labels and browser hosts
// (toolkit/layout/focus_order.h), so that screen readers see the drawn controls as a standard
// dialog's. oleacc is loaded from the system folder when the first WM_GETOBJECT arrives (a window
// nobody asks costs nothing, and the exe imports nothing of oleacc); the functions are found with
// GetProcAddress.
//
// A child that holds a native window (a browser host, CControlUI::NativeWindow) is grafted: its
// get_accChild, a hit test over it and get_accFocus while the keyboard focus is inside it answer
// that window's own accessible object, so a screen reader walks on into the page. A page that
// lives in a window of its own placed over this one (the login window's pane) is one more child,
// after the layout's, in that window's place, grafted the same way (SetPageWindow).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout/focus_order.h"

class CControlUI;
class CInputRouter;

namespace qv::win {

class CAccessibleWindow;

// The system's role number of an accessible role (ROLE_SYSTEM_PUSHBUTTON …).
LONG SystemRoleOf(qv::layout::AccessibleRole role);
// The system's state bits (STATE_SYSTEM_…) of the portable ones.
LONG SystemStateOf(uint32_t state);

// What a window tells a screen reader of its controls beyond the layout's own texts.
enum class AccessibleTextKind {
  Name,              // for a control with neither text nor tooltip
  Description,       // for a control whose tooltip is not its description already
  KeyboardShortcut,  // the keys that act on it
};
// The text of that kind for the control of that layout name; empty for none.
using AccessibleTextFn = std::function<std::u16string(AccessibleTextKind kind, std::u16string_view controlName)>;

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
  // The window goes: the object is detached (later calls from a screen reader in this apartment get
  // RPC_E_DISCONNECTED), disconnected from every client in other apartments and processes
  // (CoDisconnectObject: their proxies answer CO_E_OBJNOTCONNECTED) and released; WM_GETOBJECT is
  // no longer answered.
  void Detach();

  // The window's own texts for its controls (the window base asks its AccessibleText hook).
  void SetTexts(AccessibleTextFn texts) { m_texts = std::move(texts); }
  // The window that holds this window's page, placed over it (null: none), and the page child's
  // name. The child comes after the layout's children and stays for the window's life once set.
  void SetPageWindow(HWND page, std::u16string_view name);
  // The control's text is an alert the window announces (the fading notice): its role becomes
  // ROLE_SYSTEM_ALERT and EVENT_SYSTEM_ALERT is raised for it.
  void Alert(CControlUI* control);
  // A control is about to be deleted.
  void ControlRemoved(CControlUI* control);

  // WM_GETOBJECT: true with the LresultFromObject result for OBJID_CLIENT; false for every other
  // object (the default procedure answers), when oleacc cannot be loaded or the window has gone.
  bool OnGetObject(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // The posted default action of a child (see CAccessibleWindow::accDoDefaultAction) and the
  // question of another window for this window's page (PageMessage); true when the message is
  // one of those.
  bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

  // NotifyWinEvent for a control of the window (nothing when it is no accessible child).
  void NotifyControl(DWORD event, CControlUI* control);
  // NotifyWinEvent for the page child (nothing without a page window).
  void NotifyPage(DWORD event);
  // The places of the children before the tree is laid out again, and after it
  // EVENT_OBJECT_LOCATIONCHANGE for every child whose place changed (while the window is shown).
  std::vector<UiRect> ChildPlaces() const;
  void NotifyMoved(const std::vector<UiRect>& before);

  // The native window of this window's own page: that of the first shown control of the layout
  // that holds one (null: none).
  HWND OwnPageWindow() const;

  // The message the object posts to press a child (registered once per process).
  static UINT PressMessage();
  // The message that asks a toolkit window of the same thread for its OwnPageWindow (the result).
  static UINT PageMessage();

 private:
  friend class CAccessibleWindow;

  CInputRouter* m_pInput = nullptr;
  HWND m_hWnd = nullptr;
  CAccessibleWindow* m_pObject = nullptr;  // one reference held while the window lives
  std::function<bool()> m_pressGate;
  AccessibleTextFn m_texts;
  HWND m_hPage = nullptr;
  std::u16string m_sPageName;
  CControlUI* m_pAlert = nullptr;
};

}  // namespace qv::win
