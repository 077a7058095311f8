// The keyboard side of a toolkit window: Tab and Shift+Tab move the focus through the window's
// buttons (qv::layout::FocusOrder), F6 moves it between the browser page and the buttons, and the
// focused button shows a focus rectangle once the player has used the keyboard. Space and Return
// press the focused button through the controls themselves (CButtonUI's KeyDown).
//
// The keys come from the message loop's pre-translation, after the accelerator translators: a key
// the hosted browser takes for its page (Tab between the page's links, F5, the clipboard keys)
// never arrives here. Tab counts only in the window itself, F6 in the window and in the page
// (the page's windows are children of the window). A window without buttons (the login window's
// pane) is all page: F6 anywhere in it goes on to its owner's buttons; a window whose page lives in a window of
// its own (the login window and its pane) names that window with SetPageWindow.
//
// The focus rectangle follows the Windows rule of keyboard cues: it is hidden until the keyboard
// is used (WM_CHANGEUISTATE clearing UISF_HIDEFOCUS, which the system answers with
// WM_UPDATEUISTATE); WM_UPDATEUISTATE from elsewhere is followed as well. It is drawn only
// while the window has the keyboard focus, over the focused button (toolkit/frame/focus_rect.h).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "toolkit/frame/focus_rect.h"
#include "toolkit/layout/events.h"
#include "toolkit/layout/geometry.h"

class CControlUI;

namespace qv::win {

// Per window, kept by its control manager.
class CKeyboardFocus {
 public:
  CKeyboardFocus() = default;
  CKeyboardFocus(const CKeyboardFocus&) = delete;
  CKeyboardFocus& operator=(const CKeyboardFocus&) = delete;

  // The window and the input router of its control tree. The cues start hidden.
  void Bind(CInputRouter* input, HWND hWnd);
  void Detach();

  // The window that holds this window's page, when the page is not a child window of its own
  // (null: the browser host of its own layout).
  void SetPageWindow(HWND page) { m_hPage = page; }
  HWND GetPageWindow() const { return m_hPage; }

  // A queued message for the window or one of its children, after the accelerator translators:
  // true when it was Tab, Shift+Tab or F6 and moved the focus.
  bool PreTranslate(const MSG& msg);
  // WM_KEYDOWN of the window itself (a loop that does not pre-translate, a key sent to the
  // window): true when it was Tab, Shift+Tab or F6 and moved the focus.
  bool OnKeyDown(WPARAM vk);
  // The window's own messages: the registered focus request of another toolkit window (claimed,
  // lRes 1 when the focus moved), WM_UPDATEUISTATE, WM_SETFOCUS and WM_KILLFOCUS (not claimed).
  bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // The focused control changed (the host's FocusChanged): the rectangle is repainted and, while
  // the window has the keyboard focus, EVENT_OBJECT_FOCUS raised with the control's accessible
  // child id (the window's own id for a control that is no accessible child). WM_SETFOCUS raises
  // it for the focused control as well.
  void FocusChanged(CControlUI* focus);

  // Whether the focus cues are shown (UISF_HIDEFOCUS clear).
  bool CuesShown() const { return m_bCuesShown; }
  // The focus rectangle to draw now (client coordinates): false when none is to be drawn.
  bool FocusRect(RECT& rc) const;

  // Frames drawn into a device context (windows without per-pixel alpha): the dots inverted with
  // the system's checkerboard brush.
  void DrawCue(HDC hdc) const;
  // Layered frames: the dots are drawn into the window's bitmap after the frame was composed and
  // lifted again before anything composes into it, so that what the frame cache keeps never holds
  // them. LayCue draws them (keeping what lies under), LiftCue puts back what they covered,
  // ForgetCue drops that for a bitmap that is new.
  void LayCue(uint32_t* bits, SIZE size);
  void LiftCue(uint32_t* bits, SIZE size);
  void ForgetCue() {
    m_under.clear();
    m_bCueLaid = false;
  }
  // What the dots laid now covered (empty when none are laid).
  const std::vector<qv::frame::SavedPixel>& CueUnder() const { return m_under; }
  // Whether the dots laid now are the ones LayCue would lay (none when none are to be drawn).
  bool CueIsCurrent() const;

  // The message a toolkit window sends another of the same thread to hand it the focus: wParam
  // kToPage or kToButtons.
  static UINT FocusMessage();
  static constexpr WPARAM kToPage = 0;
  static constexpr WPARAM kToButtons = 1;

 private:
  // Tab, Shift+Tab or F6 pressed in the window itself (`own`) or in its page.
  bool OnKey(WPARAM vk, bool own);
  // The focus goes to the window's buttons (the focused one if it can still have it, else the
  // first) or, for a window without buttons, to its owner's; true when it moved.
  bool FocusButtons();
  // The focus goes into the page: the page window's own page, else the innermost window of the
  // native window of this window's browser host (qv::layout::PageHost); true when it moved.
  bool FocusPage();
  // The cues are shown: the system's keyboard-cue state of the window and its children follows.
  void ShowCues();
  void SetCues(bool shown);
  // Repaints where the rectangle was and where it is to be.
  void InvalidateFocusRect();
  // The focused control when it is a button a rectangle is drawn for, else null.
  CControlUI* FocusedButton() const;

  CInputRouter* m_pInput = nullptr;
  HWND m_hWnd = nullptr;
  HWND m_hPage = nullptr;
  RECT m_rcCue{};  // the focus rectangle of the control last repainted for it
  bool m_bCuesShown = false;
  std::vector<qv::frame::SavedPixel> m_under;  // what the dots drawn into the layered bitmap covered
  bool m_bCueLaid = false;                     // dots of m_rcCueLaid are in the layered bitmap
  RECT m_rcCueLaid{};
};

}  // namespace qv::win
