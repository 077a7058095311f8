// The control manager of a toolkit window and the interfaces around it.
//
//   g_hInstance             the module instance handle (written once by the entry)
//   TNotifyUI               one notification of a control ("click", "windowinit", …)
//   INotifyUI               receiver of a manager's notifications
//   IMessageFilterUI        pre-message filter, asked before a message is translated and dispatched
//   ITranslateAccelerator   accelerator translator (embedded browsers register one), asked first
//   IDialogBuilderCallback  custom-control factory of the layout builder
//   RegisterControlClass    process-wide element-name → control-class registry for the builder
//   CPaintManagerUI         per-window control manager: window binding, message routing, control
//                           tree, the two paint paths, input and notifications; it owns the
//                           window's font table (font_table.h), picture cache (picture_cache.h),
//                           tooltip (tooltip.h) and back buffers (memory_dc.h), and forwards the
//                           process-wide skin source (skin_source.h)
//   CDialogBuilder          builds a layout file into a control tree for one manager
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout/builder.h"
#include "toolkit/layout/controls.h"
#include "toolkit/layout/host.h"
#include "toolkit/layout/render.h"
#include "toolkit/win/font_table.h"
#include "toolkit/win/memory_dc.h"
#include "toolkit/win/picture_cache.h"
#include "toolkit/win/skin_source.h"
#include "toolkit/win/tooltip.h"

// The module instance handle the process was started with. Written once by the entry before any
// window exists; the toolkit registers its window classes, creates windows and finds the skin
// resource with it.
extern HINSTANCE g_hInstance;

// One notification of a control to its window.
struct TNotifyUI {
  std::wstring sType;             // "click", "windowinit", …
  CControlUI* pSender = nullptr;  // the control that sends it
  DWORD dwTimestamp = 0;          // GetTickCount() when it was sent
  POINT ptMouse{};                // pointer position in client coordinates when it was sent
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Receives the notifications of a control manager.
class INotifyUI {
 public:
  virtual void OnNotification(TNotifyUI& msg) = 0;
  virtual ~INotifyUI() = default;
};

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

// The window's custom-control hook of the layout builder: asked for element names that no
// registered class knows. Returns a new control (the builder owns it from then on) or null, in
// which case the element and its subtree are skipped.
class IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(LPCWSTR pstrClass) = 0;
  virtual ~IDialogBuilderCallback() = default;
};

namespace qv::win {

// Registers (or replaces) the control class the layout builder creates for an element name
// (case-sensitive). The standard classes (Control, Label, Button, VerticalLayout,
// HorizontalLayout) are known without registration; toolkit/activex registers "ActiveX" and
// "WebBrowser" here. Call from the user-interface thread before the first layout is built.
using ControlCreateFn = CControlUI* (*)();
void RegisterControlClass(const char16_t* elementName, ControlCreateFn create);

}  // namespace qv::win

class CGdiRenderTarget;
class CFrameCache;

class CPaintManagerUI : public IControlHost {
 public:
  CPaintManagerUI();  // also initialises the common controls (InitCommonControlsEx)
  ~CPaintManagerUI() override;
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // ---- binding to the native window
  // Binds the manager to its window (at WM_CREATE). Managers are remembered in binding order for
  // the message loop's pre-translation.
  void Init(HWND hWnd);
  // Detaches the window: forgets its pre-message filters and notifiers, releases the control tree's
  // host links and makes the manager forget its root control (the tree stays allocated until the
  // manager is released). The manager stays bound for the rest of the window's messages.
  void DetachWindow();
  HWND GetPaintWindow() const { return m_hWndPaint; }
  // The manager a control tree's host is, or null when the host is not a CPaintManagerUI.
  static CPaintManagerUI* FromHost(IControlHost* host);

  // ---- process-wide skin source (CSkinSource; these forward to it)
  static std::wstring GetInstancePath() { return CSkinSource::GetInstancePath(); }
  static void SetResourcePath(const std::wstring& path) { CSkinSource::SetResourcePath(path); }
  static const std::wstring& GetResourcePath() { return CSkinSource::GetResourcePath(); }
  static bool OpenResourceZip(HINSTANCE hModule, LPCWSTR name, LPCWSTR type) {
    return CSkinSource::OpenResourceZip(hModule, name, type);
  }
  static void SetResourceZip(const void* data, size_t size) { CSkinSource::SetResourceZip(data, size); }
  static bool SetResourceZipFile(const std::wstring& path) { return CSkinSource::SetResourceZipFile(path); }
  static bool IsResourceZipOpen() { return CSkinSource::IsResourceZipOpen(); }
  static void CloseResourceZip() { CSkinSource::CloseResourceZip(); }
  static bool ReadLayoutFile(LPCWSTR name, std::string* bytes, qv::win::LayoutFailure* why = nullptr) {
    return CSkinSource::ReadLayoutFile(name, bytes, why);
  }
  static bool ReadPictureFile(LPCWSTR name, LPCWSTR restype, std::vector<uint8_t>* bytes) {
    return CSkinSource::ReadPictureFile(name, restype, bytes);
  }
  static bool ReadPictureFileIn(const std::wstring& folder, LPCWSTR name, LPCWSTR restype,
                                std::vector<uint8_t>* bytes) {
    return CSkinSource::ReadPictureFileIn(folder, name, restype, bytes);
  }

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
  // The Window element's attributes, stored when the layout is built (`size` applied at once).
  void SetWindowAttributes(const qv::layout::WindowAttributes& attrs);
  const qv::layout::WindowAttributes& GetWindowAttributes() const { return m_attrs; }
  // The declared fonts, numbered from 0; created as GDI fonts at once (the window's font table).
  void SetFonts(const std::vector<UiFontDesc>& fonts);
  // GDI font of a declared number; the default font for −1 or a number that names none.
  HFONT GetFontHandle(int index) { return m_fonts.GetHandle(index); }
  // The window's default font: face "微软雅黑", the rest from DEFAULT_GUI_FONT.
  HFONT GetDefaultFontHandle() { return m_fonts.GetDefaultHandle(); }
  int GetFontCount() const { return m_fonts.GetCount(); }
  // The face a declared font is created with: its own for size ≤ 10, else the standard face.
  static std::wstring FontFaceFor(const UiFontDesc& desc) { return CFontTable::FaceFor(desc); }
  // "微软雅黑" on Windows whose major version is above 5, "宋体" before.
  static const wchar_t* StandardFontFace() { return CFontTable::StandardFace(); }
  // The LOGFONTW a declared font is created from.
  static LOGFONTW FontLogFor(const UiFontDesc& desc) { return CFontTable::LogFor(desc); }
  // Starts reading and decoding, on a thread of its own, the pictures the first frame draws (the
  // tree placed at the client size: visible controls in their current states), so that the
  // decoding overlaps the rest of the window's creation; GetPicture takes them from there (and
  // does the work itself for any the thread could not). Once per manager, after AttachDialog.
  void PrefetchFirstFramePictures();
  // Waits until every manager's prefetch thread has ended (the skin source is about to change).
  static void WaitForPicturePrefetches();
  // Number of decoded pictures the manager keeps (first use of each name decodes it once).
  size_t GetPictureCacheSize() const { return m_pictures.GetSize(); }
  // The decoded premultiplied pixels of a cached picture (0xAARRGGBB, top row first), or null.
  // They are the picture bitmap's own: the manager keeps no second copy.
  const qv::win::PicturePixels* GetPicturePixels(const UiPicture& picture) const {
    return m_pictures.GetPixels(picture);
  }

  // ---- per-pixel transparency: the off-screen bitmap of a bktrans window (null before the first
  // paint). 32-bit top-down, client size, premultiplied.
  const uint32_t* GetLayeredBits() const { return m_layered.GetBits(); }
  SIZE GetLayeredSize() const { return m_layered.GetSize(); }

  // ---- notifications and filters
  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* sender, LPCWSTR type, WPARAM wParam = 0, LPARAM lParam = 0);
  bool AddPreMessageFilter(IMessageFilterUI* filter);
  bool RemovePreMessageFilter(IMessageFilterUI* filter);
  bool AddTranslateAccelerator(ITranslateAccelerator* translator);
  bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);

  // ---- messages
  // The manager's processing of one window message (step 4 of the window base's dispatch).
  // True when it claims the message; lRes is then the result.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Offers a queued message to this manager: accelerator translators, then pre-message filters.
  bool PreMessageHandler(MSG* pMsg);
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

 private:

  void Paint();
  void PaintLayered(const RECT& rcPaint);
  void PaintNormal(HDC hdc, const RECT& rcPaint);
  void PlaceRootToClient();
  void ReleaseTree();

  HWND m_hWndPaint = nullptr;
  std::unique_ptr<CControlUI> m_ownedRoot;  // the tree, released with the manager
  CControlUI* m_pRoot = nullptr;            // null once the window is detached
  bool m_bFirstLayout = false;              // "windowinit" still to be sent
  bool m_bDeferWindowInit = false;
  bool m_bPaintedWhileDeferred = false;
  qv::layout::WindowAttributes m_attrs;
  CFontTable m_fonts;
  CPictureCache m_pictures;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_preFilters;
  std::vector<ITranslateAccelerator*> m_translators;
  CInputRouter m_input;
  bool m_bCaptured = false;
  CTooltip m_tooltip;
  CMemoryDC m_layered;                        // layered drawing: the window's 32-bit bitmap
  std::unique_ptr<CFrameCache> m_frameCache;  // the composed static part of the layered frame
  CMemoryDC m_offscreen;                      // normal drawing: the back buffer
};

// Builds layouts for a manager. The factory is the standard one with the registered classes over
// it; element names that neither knows are offered to the callback.
class CDialogBuilder {
 public:
  // Builds the layout named `xml`: with `type` null a file name read through
  // CPaintManagerUI::ReadLayoutFile, otherwise `xml` is a resource number (decimal text) of that
  // resource type in the module. Applies the window attributes to the manager (`size` resizes its
  // window at once) and adds the declared fonts. Null when the layout cannot be built; `why` (may
  // be null) then says which step failed and the core's reason.
  std::unique_ptr<CControlUI> Create(LPCWSTR xml, LPCWSTR type, IDialogBuilderCallback* callback,
                                     CPaintManagerUI* manager, qv::win::LayoutFailure* why = nullptr);
  // The same from the file's bytes.
  std::unique_ptr<CControlUI> CreateFromBytes(std::string_view bytes, IDialogBuilderCallback* callback,
                                              CPaintManagerUI* manager, qv::win::LayoutFailure* why = nullptr);
};
