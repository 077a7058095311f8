// CActiveXUI: a control that hosts an ActiveX control (element "ActiveX"; CWebBrowserUI builds on it
// for "WebBrowser").
//
// Attributes (besides those of CControlUI):
//   clsid        class of the hosted control: "{...}" in registry form, otherwise a programmatic
//                identifier; only the first 99 characters are read; the all-zero class is none.
//   delaycreate  "true" (default): the object is created when the control is first placed by its
//                parent's layout. Anything else: it is created at once, while the layout is built,
//                so that it exists when the window's OnLayoutReady runs.
//
// The object is created with CoCreateInstance (CLSCTX_ALL). As soon as the control lives in a
// window, the control gives the object its client site and activates it in place; from then on the
// object covers the control's rectangle (SetObjectRects on every move and resize) and is shown and
// hidden with the control. The in-place object's keyboard accelerators are offered through the
// window's accelerator translators, so that Tab, Enter, Backspace and the clipboard keys work inside
// the object; Alt+F4 is never consumed. An object that cannot be created leaves the control empty,
// without a message. When the control is deleted the object is deactivated, loses its client site,
// is closed and released; the site objects it may still hold are detached from the control and
// answer without reaching it.
//
// Everything runs on the window's (user-interface) thread; OLE must be initialised on it.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <string_view>

#include "toolkit/base/com_ptr_win.h"
#include "toolkit/layout/controls.h"

class CActiveXSite;
class CActiveXAccelerator;
class CPaintManagerUI;

class CActiveXUI : public CControlUI {
 public:
  CActiveXUI();
  ~CActiveXUI() override;

  std::u16string_view GetClass() const override;          // "ActiveX"
  void* GetInterface(std::u16string_view name) override;  // "ActiveX": this control
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  bool KnowsAttribute(std::u16string_view name) const override;

  void SetHost(IControlHost* host, CControlUI* parent) override;
  void DoInit() override;
  void SetRect(const UiRect& rc) override;
  void SetVisible(bool visible) override;

  // The class to host. Text as the `clsid` attribute reads it; false when it names no class (the
  // control then hosts nothing). Changing the class of a control whose object exists has no effect
  // on that object.
  bool SetClsidText(std::u16string_view text);
  const CLSID& GetClsid() const { return m_clsid; }
  bool IsDelayCreate() const { return m_bDelayCreate; }
  // Turning delayed creation off creates the object at once (when a class is set).
  void SetDelayCreate(bool delay);

  // Creates the object now if a class is set and it does not exist yet, and activates it if the
  // control already lives in a window. True when the object exists afterwards.
  bool CreateControl();
  bool IsCreated() const { return bool(m_pUnknown); }
  // QueryInterface on the hosted object; E_NOINTERFACE (and *ppv null) while there is none.
  HRESULT GetControl(REFIID iid, void** ppv) const;
  // True between the object's in-place activation and its deactivation.
  bool IsInPlaceActive() const { return m_bInPlaceActive; }
  // The native window of the control's window (null while the control lives in none).
  HWND GetHostWindow() const;
  // The hosted object's own window (IOleWindow of its in-place object), or null.
  HWND GetControlWindow() const;
  // The native window the control holds: the hosted object's own window.
  void* NativeWindow() const override { return GetControlWindow(); }

 protected:
  // The site object handed to the hosted object (reference count 1, owned by the control).
  // CWebBrowserUI supplies one that also answers the document host questions.
  virtual CActiveXSite* CreateSite();
  // The object has just been created (before its client site is set and before activation).
  virtual void OnControlCreated() {}
  // The object is about to be released: the last moment at which the derived class may use it.
  virtual void OnControlReleasing() {}
  // Host services offered through the site's IServiceProvider; default: none.
  virtual HRESULT QueryHostService(REFGUID service, REFIID iid, void** ppv);

  // Deactivates, closes and releases the object and detaches the site. Safe to call more than
  // once; derived classes call it from their destructor so that OnControlReleasing still reaches
  // them.
  void ReleaseControl();

 private:
  friend class CActiveXSite;
  friend class CActiveXAccelerator;

  // Sets the client site and activates in place when the object exists and the control lives in
  // a window; does nothing otherwise.
  void ActivateIfReady();
  void ApplyObjectRects();
  void ApplyVisibility();
  // Offers a keyboard message to the in-place object (S_OK: consumed).
  LRESULT TranslateKeyboard(MSG* msg);

  CLSID m_clsid;
  bool m_bDelayCreate = true;
  bool m_bCreateFailed = false;
  bool m_bSited = false;
  bool m_bInPlaceActive = false;
  bool m_bActivating = false;
  bool m_bReleasing = false;
  qv::com::ComPtr<IUnknown> m_pUnknown;
  qv::com::ComPtr<IOleObject> m_pOleObject;
  qv::com::ComPtr<IOleInPlaceObject> m_pInPlaceObject;
  qv::com::ComPtr<CActiveXSite> m_pSite;
  CActiveXAccelerator* m_pAccelerator = nullptr;
  CPaintManagerUI* m_pManager = nullptr;  // the manager the accelerator translator is registered with
};

namespace qv::activex {

// Registers the element names "ActiveX" (CActiveXUI) and "WebBrowser" (CWebBrowserUI) with the
// toolkit's control registry that the layout builder consults. Called once at start (and by tests);
// calling it again replaces the same entries.
void RegisterActiveXControls();

}  // namespace qv::activex
