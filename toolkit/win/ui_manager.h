// The control manager of a toolkit window and the interfaces around it.
//
//   IMessageFilterUI        pre-message filter, asked before a message is translated and dispatched
//   ITranslateAccelerator   accelerator translator (embedded browsers register one), asked first
//   CPaintManagerUI         per-window control manager: window binding, message routing, control
//                           tree, the two paint paths, input and notifications; it owns the
//                           window's font table (font_table.h), picture cache (picture_cache.h),
//                           tooltip (tooltip.h) and back buffers (memory_dc.h). The message loop
//                           and the list of bound managers it runs on are in message_loop.cpp.
//
// The notifications (TNotifyUI, INotifyUI) are in notify.h, g_hInstance in instance.h; the layout
// builder (CDialogBuilder) and the control-class registry in dialog_builder.h; the process-wide
// skin source (qv::win::CSkinSource) in skin_source.h.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/frame/repaint_state.h"
#include "toolkit/layout/builder.h"
#include "toolkit/layout/controls.h"
#include "toolkit/layout/host.h"
#include "toolkit/layout/render.h"
#include "toolkit/layout/scale.h"
#include "toolkit/win/accessible_win.h"
#include "toolkit/win/font_table.h"
#include "toolkit/win/keyboard_focus_win.h"
#include "toolkit/win/memory_dc.h"
#include "toolkit/win/notify.h"
#include "toolkit/win/paint_resources.h"
#include "toolkit/win/picture_cache.h"
#include "toolkit/win/tooltip.h"

// A pre-message filter: sees every queued message meant for its manager's window (or one of its
// child windows) before translation. Setting bHandled takes the message out of the loop.
class IMessageFilterUI {
 public:
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
  virtual ~IMessageFilterUI() = default;
};

// An accelerator translator, asked before the pre-message filters. Returns S_OK when it consumed
// the message (nothing else then happens to it), anything else otherwise.
class ITranslateAccelerator {
 public:
  virtual LRESULT TranslateAccelerator(MSG* pMsg) = 0;
  virtual ~ITranslateAccelerator() = default;
};

namespace qv::win {
class CFrameCache;
}  // namespace qv::win

class CPaintManagerUI : public IControlHost, public qv::win::IPaintResources {
 public:
  CPaintManagerUI();  // also initialises the common controls (InitCommonControlsEx)
  ~CPaintManagerUI() override;
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // ---- binding to the native window
  // Binds the manager to its window (at WM_CREATE). Managers are remembered in binding order for
  // the message loop's pre-translation (message_loop.cpp).
  void Init(HWND hWnd);
  // Detaches the window: forgets its pre-message filters and notifiers, releases the control tree's
  // host links and makes the manager forget its root control (the tree stays allocated until the
  // manager is released). The manager stays bound for the rest of the window's messages.
  void DetachWindow();
  HWND GetPaintWindow() const { return m_hWndPaint; }
  // The manager a control tree's host is, or null when the host is not a CPaintManagerUI.
  static CPaintManagerUI* FromHost(IControlHost* host);

  // ---- the layout
  // Takes the tree as the window's root control, attaches it (DoInit of every control) and places
  // it over the client area; arms the one-time "windowinit" notification.
  bool AttachDialog(std::unique_ptr<CControlUI> root);
  // While deferred, paints do not send "windowinit" (the window base defers it until its
  // OnLayoutReady has returned); ending the deferral repaints if a paint was skipped for it.
  void DeferWindowInit(bool defer);
  CControlUI* GetRoot() const { return m_pRoot; }
  // The first control of that name in the layout (case-sensitive), or null.
  CControlUI* FindControl(LPCWSTR name) const;
  CControlUI* FindControl(std::u16string_view name) const;
  // The control under a client point, or null.
  CControlUI* FindControl(POINT pt) const;
  // The Window element's attributes, stored when the layout is built (`size` applied at once, at
  // the scale the scale chooser gives, when one is set).
  void SetWindowAttributes(const qv::layout::WindowAttributes& attrs);
  // The window attributes in force: the layout's at the window's scale (ScaleWindowAttributes).
  const qv::layout::WindowAttributes& GetWindowAttributes() const { return m_attrs; }
  // The layout's own window attributes (1x).
  const qv::layout::WindowAttributes& GetLayoutWindowAttributes() const { return m_attrs1x; }

  // ---- display scale
  // The scale the window's layout is placed at (96 until set).
  qv::layout::UiScale GetScale() const { return m_scale; }
  // Asked once the layout's window attributes are known, before the window takes its size; the
  // window base sets it at WM_CREATE (its ChooseScale hook).
  void SetScaleChooser(std::function<qv::layout::UiScale()> chooser) { m_scaleChooser = std::move(chooser); }
  // Lays the window out at another scale: the window attributes scaled again, the fonts and
  // pictures of the old scale released (made again at the new one), the root placed at the new
  // scale at its next placing. The window's size is left as it is. Nothing for the same scale.
  void SetScale(qv::layout::UiScale scale);
  // Places the root over the client area at the window's scale (again when the scale changed).
  void PlaceRootToClient();
  // The declared fonts, numbered from 0; created as GDI fonts at once (the window's font table).
  void SetFonts(const std::vector<UiFontDesc>& fonts);
  // GDI font of a declared number; the default font for −1 or a number that names none.
  HFONT GetFontHandle(int index) override { return m_fonts.GetHandle(index); }
  // The window's default font: face "微软雅黑", the rest from DEFAULT_GUI_FONT.
  HFONT GetDefaultFontHandle() { return m_fonts.GetDefaultHandle(); }
  int GetFontCount() const { return m_fonts.GetCount(); }
  // Starts reading and decoding, on a thread of its own, the pictures the first frame draws (the
  // tree placed at the client size: visible controls in their current states), so that the
  // decoding overlaps the rest of the window's creation; GetPicture takes them from there (and
  // does the work itself for any the thread could not). Once per manager, after AttachDialog. The
  // skin source waits for the thread before its archive changes.
  void PrefetchFirstFramePictures();
  // Number of decoded pictures the manager keeps (first use of each name decodes it once).
  size_t GetPictureCacheSize() const { return m_pictures.GetSize(); }
  // The decoded premultiplied pixels of a cached picture (0xAARRGGBB, top row first), or null.
  // They are the picture bitmap's own: the manager keeps no second copy.
  const qv::win::PicturePixels* GetPicturePixels(const UiPicture& picture) const override {
    return m_pictures.GetPixels(picture);
  }

  // ---- per-pixel transparency: the off-screen bitmap of a bktrans window (null before the first
  // paint). 32-bit top-down, client size, premultiplied.
  const uint32_t* GetLayeredBits() const { return m_layered.GetBits(); }
  SIZE GetLayeredSize() const { return m_layered.GetSize(); }
  // The screen may no longer show the last composed frame (its push failed, or pixels were written
  // into the bitmap from outside the toolkit): the next paint composes and pushes even a frame
  // exactly like it.
  void MarkScreenStale() { m_bScreenStale = true; }

  // ---- notifications and filters
  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* sender, LPCWSTR type, WPARAM wParam = 0, LPARAM lParam = 0);
  bool AddPreMessageFilter(IMessageFilterUI* filter);
  bool RemovePreMessageFilter(IMessageFilterUI* filter);
  bool AddTranslateAccelerator(ITranslateAccelerator* translator);
  bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);

  // ---- when changes reach the screen (toolkit/frame/repaint_state.h says which way each goes)
  // The window base brackets every message it dispatches with EnterMessage and LeaveMessage: a
  // shown layered window's changes inside a message are composed and pushed once it has been
  // handled, without the update region's round.
  void EnterMessage() { m_repaint.EnterMessage(); }
  // Ends the bracket (the object must still be alive: the window base checks) and paints what
  // the message changed; with `paint` false (an exception is leaving the message) the changes
  // go to the update region instead.
  void LeaveMessage(bool paint = true);
  // The whole window to the update region: its next WM_PAINT paints all of it, and the changes
  // until then wait for it instead of being pushed on their own.
  void InvalidateWhole();

  // ---- messages
  // The manager's processing of one window message (step 4 of the window base's dispatch).
  // True when it claims the message; lRes is then the result.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Offers a queued message to this manager: accelerator translators, then pre-message filters.
  bool PreMessageHandler(MSG* pMsg);

  // ---- the message loop (message_loop.cpp)
  // Pre-translation of the message loop: chooses the manager (a child window's message: the first
  // manager in binding order whose window is the target or an ancestor through GetParent; any
  // other: the target's own manager) and offers it the message. True when consumed.
  static bool PreTranslateMessage(MSG* pMsg);
  // GetMessageW until WM_QUIT; each message pre-translated, else TranslateMessage and
  // DispatchMessageW.
  static void MessageLoop();

  // The input router that feeds the controls (hover, press, focus).
  CInputRouter& GetInputRouter() { return m_input; }
  // The tooltip window, once created (null before the first tooltip).
  HWND GetTooltipWindow() const { return m_tooltip.GetWindow(); }
  // The control whose tooltip is shown, or null.
  CControlUI* GetTooltipControl() const { return m_tooltip.GetControl(); }
  // Tab, F6 and the focus rectangle (keyboard_focus_win.h); the accessible object (accessible_win.h).
  qv::win::CKeyboardFocus& GetKeyboardFocus() { return m_keys; }
  qv::win::CAccessibleBridge& GetAccessible() { return m_access; }

  // ---- IControlHost
  void Invalidate(const UiRect& rc) override;
  void SendNotify(CControlUI* sender, std::u16string_view type) override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void FocusChanged(CControlUI* focus) override;
  const UiFontDesc* GetFont(int index) override;
  const UiPicture* GetPicture(std::u16string_view name, std::u16string_view restype, uint32_t mask) override;
  void HoverChanged(CControlUI* hover) override;
  void ControlRemoved(CControlUI* control) override;
  void ControlChanged(CControlUI* control, Change what) override;

 private:
  // The list of bound managers in binding order (message_loop.cpp): Add puts this manager at its
  // end (once), Remove takes it out.
  void AddToBoundManagers();
  void RemoveFromBoundManagers();

  // WM_PAINT.
  void Paint();
  // The kept area of the layered window's changes, composed and pushed now (a normal window's
  // goes to its update region); a hidden window keeps it.
  void PaintPending();
  // What the window is, for the repaint state's decisions.
  qv::frame::RepaintWindow RepaintWindowNow() const;

  // A layered frame, in phases: the frame of `rcPaint` composed into the window's bitmap (false
  // when there is nothing to push: no client area, no bitmap, or a frame exactly like the one on
  // the screen), the focus dots laid over it, the bitmap pushed to the screen, and the copies the
  // next frames start from kept (without the dots, which stay in the bitmap until the next
  // compose lifts them).
  void PaintLayered(const RECT& rcPaint);
  bool ComposeLayered(RECT& rcPaint, SIZE& size);
  // The screen shows the last composed frame of this size, with the focus dots as they are now.
  bool ScreenHoldsFrame(SIZE size) const;
  // A layered window whose frame on the screen is the one it would compose now: no control asked
  // for a repaint since, nothing waits for a paint or a push (qv::frame::RepaintState), and the
  // screen holds that frame.
  bool LayeredFrameIsCurrent() const;
  void PushLayered(SIZE size, const RECT& rcDirty);
  void KeepLayeredCopies();
  void PaintNormal(HDC hdc, const RECT& rcPaint);
  void ReleaseTree();
  // The focused control, or a container above it, was hidden: the focus goes to the button that
  // takes its place, else the next one of the Tab order (qv::layout::FocusAfterHiding).
  void MoveFocusFromHidden(CControlUI* hidden);

  HWND m_hWndPaint = nullptr;
  std::unique_ptr<CControlUI> m_ownedRoot;  // the tree, released with the manager
  CControlUI* m_pRoot = nullptr;            // null once the window is detached
  qv::frame::RepaintState m_repaint;        // the dirty area, and the layout's first frame
  bool m_bScreenStale = false;              // the screen may not show the last composed frame
  bool m_bTreeChanged = true;               // a control asked for a repaint since the last composed frame
  qv::layout::WindowAttributes m_attrs;     // at m_scale
  qv::layout::WindowAttributes m_attrs1x;   // as the layout has them
  qv::layout::UiScale m_scale;
  std::function<qv::layout::UiScale()> m_scaleChooser;
  qv::win::CFontTable m_fonts;
  qv::win::CPictureCache m_pictures;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_preFilters;
  std::vector<ITranslateAccelerator*> m_translators;
  CInputRouter m_input;
  bool m_bCaptured = false;
  bool m_bFocusFollowsHiding = false;  // inside MoveFocusFromHidden: the window does not take the keyboard
  qv::win::CTooltip m_tooltip;
  qv::win::CMemoryDC m_layered;                        // layered drawing: the window's 32-bit bitmap
  std::unique_ptr<qv::win::CFrameCache> m_frameCache;  // the composed static part of the layered frame
  qv::win::CMemoryDC m_offscreen;                      // normal drawing: the back buffer
  qv::win::CAccessibleBridge m_access;                 // WM_GETOBJECT: the window's accessible object
  qv::win::CKeyboardFocus m_keys;                      // Tab, F6, the focus rectangle
};
