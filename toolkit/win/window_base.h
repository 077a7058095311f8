// The window base of every toolkit window: WindowImplBase and its hooks.
//
// A window class derives from WindowImplBase, provides WindowClassName, SkinFolderName and
// LayoutFileName, and overrides the hooks it needs. The hooks:
//   WindowClassName, OnWindowFinished, the virtual destructor, OnLayoutReady, OnCloseRequest,
//   OnControlClick, SkinFolderName, LayoutFileName, SkinResourceKind, SkinResourceId,
//   OnSystemCommand, OnCustomMessage, OnMenuCommand, ChooseScale, OnScaleChanged, AccessibleText
//   and OnNotification (the INotifyUI part).
//
// Display scale: at WM_CREATE, once the layout's window attributes are read and before the window
// takes the layout's size, ChooseScale gives the scale the window is laid out at (its DPI from
// qv::win::WindowDpi and the work area of its monitor). Every length the window base takes from the
// layout (size, minimum size, drag area, resize borders, rounded corners) is then the scaled one,
// and the control manager places the tree, makes the fonts and obtains the pictures at that scale.
// WM_DPICHANGED (the window came onto a monitor of another DPI, or the DPI changed) asks
// ChooseScale again with the new DPI and the work area of the monitor the suggested rectangle lies
// on, releases the fonts and pictures of the old scale, takes the suggested place (and, for a
// window with a layout size that is not maximised, the layout's size at the chosen scale, else the
// suggested size), lays the tree out again, applies the region again and calls OnScaleChanged.
// WM_GETDPISCALEDSIZE, which Windows asks first, is answered with the same size. Posted, neither
// reaches the window (toolkit/win/sent_only_win.h).
//
// Dispatch of one message: the handled flag starts TRUE; a message with a dedicated handler goes to
// it, and if the flag is still TRUE afterwards its result is returned. Otherwise OnCustomMessage
// sees the message with the flag FALSE; if it sets the flag its result is returned. Otherwise the
// control manager processes it, and failing that DefWindowProcW.
//   Dedicated handlers: WM_CREATE, WM_SIZE, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_NCHITTEST,
//   WM_NCPAINT, WM_NCACTIVATE, WM_COMMAND, WM_SYSCOMMAND (OnSystemCommand), WM_DPICHANGED,
//   WM_GETDPISCALEDSIZE and WM_USER + 100.
//   Passed on after their own work (flag cleared): WM_SIZE and WM_GETMINMAXINFO; WM_NCACTIVATE
//   only while minimised. Every other message (WM_CLOSE, focus, keys and mouse among them) takes
//   the path of a message without a handler: OnCustomMessage, then the control manager.
//   WM_COMMAND: a non-zero notification code is consumed with 0, code 0 goes to OnMenuCommand.
//
// Lifetime: a window that deletes itself when its native window goes (DeleteWhenUnused from
// OnWindowFinished) is freed only once its outermost message, every modal loop it runs (a
// message box, a popup menu: RunModalLoop) and the Alt+F4 press taken before dispatch have
// returned, so that no frame of its own code still
// on the stack meets a freed object; after a modal loop its code goes on only while the window
// lives. One command at a time: a press ("click") counts only while the window is shown, enabled
// and has no box or menu of its own open (TakesPresses); SC_CLOSE likewise. So a second press,
// close or accessible default action that comes while the window's confirmation is open is
// refused instead of opening another one inside the first.
#pragma once
#include <windows.h>

#include "toolkit/layout/scale.h"
#include "toolkit/win/dialog_builder.h"
#include "toolkit/win/ui_manager.h"
#include "toolkit/win/window_wnd.h"

// Where a window's skin comes from (SkinResourceKind).
enum SkinKind : int {
  SKIN_KIND_FILES = 1,         // files: the current archive, else the resource folder
  SKIN_KIND_ZIP_FILE = 2,      // a ZIP file named by SkinResourceId, in the resource folder
  SKIN_KIND_XML_RESOURCE = 3,  // the layout is resource number LayoutFileName of type "xml"
  SKIN_KIND_ZIP_RESOURCE = 4,  // the ZIP archive is resource SkinResourceId of type "ZIPRES"
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
 public:
  WindowImplBase();
  // Default of OnWindowFinished: detaches the window from its control manager (removes the
  // pre-message filter and the notification receiver, the manager forgets its root control).
  void OnWindowFinished(HWND hWnd) override;
  // Releases the control manager and every control of the layout; does not destroy the window.
  ~WindowImplBase() override;

  // ---- window hooks
  // Once per native window, at the end of WM_CREATE, after the layout is attached, the window is
  // registered as notification receiver, the system buttons are looked up and the restore button
  // is hidden. Default: nothing.
  virtual void OnLayoutReady();
  // The close button was clicked (or the window's code asks). Default: if the native window still
  // exists, PostMessage WM_CLOSE with wParam 1, lParam 0.
  virtual void OnCloseRequest();
  // Every "click" notification. Default: "btn_sys_close" → OnCloseRequest; "btn_sys_min" →
  // SC_MINIMIZE; "btn_sys_max" → SC_MAXIMIZE, then maximise button hidden, restore shown;
  // "btn_sys_restore" → SC_RESTORE, then maximise shown, restore hidden; others: nothing.
  virtual void OnControlClick(TNotifyUI& msg);
  // The resource folder is the program's folder followed by this name (and a backslash).
  virtual LPCWSTR SkinFolderName() const = 0;
  // The layout's file name (a bare archive entry name), or its resource number for kind 3.
  virtual LPCWSTR LayoutFileName() const = 0;
  // Where the skin comes from. Default: SKIN_KIND_FILES.
  virtual SkinKind SkinResourceKind() const;
  // Kind 4: the resource name of the archive (a string or MAKEINTRESOURCEW(id)); kind 2: the ZIP
  // file's name. Default: the empty string.
  virtual LPCWSTR SkinResourceId() const;
  // WM_SYSCOMMAND, flag TRUE on entry; the result is returned while the flag stays TRUE. SC_CLOSE
  // never comes here while the window takes no press (TakesPresses): it is refused with 0. Default:
  // SC_CLOSE exactly → WM_CLOSE (wParam 0) sent, 0 returned; any other command → DefWindowProcW,
  // and if the maximised state changed the maximise button shows exactly when the window was
  // maximised before, the restore button exactly when it was not.
  virtual LRESULT OnSystemCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // Messages without a dedicated handler, or passed on by theirs; flag FALSE on entry, the result
  // is returned only if the hook sets it. Default: 0, flag left FALSE.
  virtual LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  // WM_COMMAND with notification code 0 (menu commands); flag TRUE on entry. Default: 0.
  virtual LRESULT OnMenuCommand(WPARAM wParam, BOOL& bHandled);
  // The scale to lay the window out at for a DPI, given the work area (screen coordinates) of the
  // monitor the window is on (at WM_CREATE) or comes onto (at WM_DPICHANGED). The layout's window
  // attributes are known (GetPaintManager().GetLayoutWindowAttributes()). Default: ScaleOfDpi(dpi).
  virtual qv::layout::UiScale ChooseScale(int dpi, const RECT& workArea);
  // The fit rule, for windows that must not open larger than their monitor's work area: the
  // monitor's scale where the layout's size and minimum size (mininfo) fit the work area, else the
  // largest scale at which they do (qv::layout::FitLayoutScale).
  qv::layout::UiScale FitScale(int dpi, const RECT& workArea);
  // After a WM_DPICHANGED has laid the window out at its new scale and moved it. Default: nothing.
  virtual void OnScaleChanged();
  // What a screen reader is told of a control beyond the layout's texts (its name when it has
  // neither text nor tooltip, a description, the keys that act on it), by its layout name; asked
  // whenever a screen reader asks. Default: nothing (empty).
  virtual std::u16string AccessibleText(qv::win::AccessibleTextKind kind, std::u16string_view controlName);
  // INotifyUI: every notification of the manager. Default: "windowinit" → InitWindow (empty);
  // then the notification map ("click" → OnControlClick).
  void OnNotification(TNotifyUI& msg) override;

  // ---- IMessageFilterUI: the Alt+F4 rule. WM_SYSKEYDOWN with VK_F4 is taken out of the loop; it
  // acts as a "click" of "btn_sys_close" when the layout has one.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // ---- IDialogBuilderCallback: creates no custom controls.
  CControlUI* CreateControl(LPCWSTR pstrClass) override;

  // ---- toolkit window operations
  // The close request: OnCloseRequest.
  void Close();
  // The control of that name in the window's layout, or null.
  CControlUI* FindControl(LPCWSTR name) const { return m_pm.FindControl(name); }
  CControlUI* FindControl(std::u16string_view name) const { return m_pm.FindControl(name); }
  CPaintManagerUI& GetPaintManager() { return m_pm; }

  // ---- lifetime and modal loops
  // Whether the native window still exists and belongs to this object (false from WM_NCDESTROY).
  bool IsAlive() const { return m_hWnd != nullptr && IsWindow(m_hWnd); }
  // Runs one modal loop of the window: `loop` shows a message box or a popup menu owned by it.
  // While it runs the window takes no press and no SC_CLOSE, and the object is not freed. Returns
  // whether the window still lives afterwards; on false the object may be gone already and the
  // caller returns at once without touching it.
  template <typename Loop>
  bool RunModalLoop(Loop&& loop);
  // Whether a modal loop of this window (RunModalLoop) is running.
  bool InModalLoop() const { return m_nModalLoops > 0; }
  // Whether a command of the player reaches the window now: it lives, it is enabled (a box owned
  // by it disables it) and no box or menu of its own is open.
  bool TakesCommands() const;
  // TakesCommands, and the window is shown: what a press of one of its buttons needs.
  bool TakesPresses() const;

 protected:
  // For windows that delete themselves when their native window goes (from OnWindowFinished):
  // deletes the object now when none of its messages or modal loops is running, else once the
  // outermost of them has returned. The caller touches nothing of the object afterwards.
  void DeleteWhenUnused();

  // Called for "windowinit"; empty.
  virtual void InitWindow();

  CPaintManagerUI m_pm;
  CButtonUI* m_pCloseBtn = nullptr;
  CButtonUI* m_pMaxBtn = nullptr;
  CButtonUI* m_pRestoreBtn = nullptr;
  CButtonUI* m_pMinBtn = nullptr;

 private:
  // A message or a modal loop of the window begins or ends; the end of the last one deletes an
  // object that DeleteWhenUnused marked.
  void BeginUse() { ++m_nUses; }
  void EndUse();

  static LRESULT Dispatch(CWindowWnd* self, UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // Dedicated handlers (flag TRUE on entry).
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnWindowPosChanging(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnToolkitReserved(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnDpiChanged(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT OnGetDpiScaledSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  qv::layout::UiScale ScaleForDpiAt(int dpi, const RECT& where);

  // The rounded region of `roundcorner` (at the window's scale) for the window's current size.
  void ApplyCornerRegion();
  // Maximise or restore shown (`zoomed`: restore), the other hidden: the one shown first, so that
  // the focus of the one that hides goes to it.
  void ShowZoomButtons(bool zoomed);

  // WM_CREATE steps 3 to 6; false when processing stops silently (skin resource missing).
  bool LoadSkinAndLayout();
  // The failure box, then the process ends; `why` goes to the debugger output in a debug build.
  [[noreturn]] void FailLayout(const qv::win::LayoutFailure& why);

  int m_nUses = 0;                // messages being dispatched and modal loops running
  int m_nModalLoops = 0;          // modal loops running (RunModalLoop)
  bool m_bDeletePending = false;  // DeleteWhenUnused came while in use
};

template <typename Loop>
bool WindowImplBase::RunModalLoop(Loop&& loop) {
  bool alive = false;
  {
    BeginUse();
    ++m_nModalLoops;
    // Ended also when an exception leaves the loop; the end of the last use may delete the object.
    struct Use {
      WindowImplBase* window;
      bool& alive;
      ~Use() {
        --window->m_nModalLoops;
        alive = window->IsAlive();
        window->EndUse();
      }
    } use{this, alive};
    loop();
  }
  return alive;
}
