// The site objects that a hosted ActiveX control talks to. One per hosted object, reference
// counted: the object may keep references after the control released it, so a site is detached
// from its control at release and from then on answers without reaching the control.
//
//   CActiveXSite     IOleClientSite, IOleInPlaceSiteEx (with IOleWindow), IOleInPlaceFrame (the
//                    frame is the site itself), IOleControlSite, IDispatch for the ambient
//                    properties, IServiceProvider (services come from the control)
//   CWebBrowserSite  adds IDocHostUIHandler with the answers a browser gets before the control is
//                    its document's UI handler
//
// Classes derived from a site (tests) may override any interface method and call the base.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <oaidl.h>
#include <docobj.h>
#include <mshtmhst.h>
#include <servprov.h>

#include "toolkit/base/com_ptr_win.h"

class CActiveXUI;

// COM interfaces have no virtual destructor: a COM object is destroyed only by its own Release,
// never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class CActiveXSite : public IOleClientSite,
                     public IOleInPlaceSiteEx,
                     public IOleInPlaceFrame,
                     public IOleControlSite,
                     public IDispatch,
                     public IServiceProvider {
 public:
  explicit CActiveXSite(CActiveXUI* owner);
  CActiveXSite(const CActiveXSite&) = delete;
  CActiveXSite& operator=(const CActiveXSite&) = delete;

  // The control forgets the site: later calls answer without reaching it.
  void Detach() { m_pOwner = nullptr; }
  CActiveXUI* GetOwner() const { return m_pOwner; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IOleClientSite
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
  STDMETHODIMP GetContainer(IOleContainer** ppContainer) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL fShow) override;
  STDMETHODIMP RequestNewObjectLayout() override;

  // IOleWindow (of both the in-place site and the frame): the control's window
  STDMETHODIMP GetWindow(HWND* phwnd) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL fEnterMode) override;

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
  STDMETHODIMP Scroll(SIZE scrollExtant) override;
  STDMETHODIMP OnUIDeactivate(BOOL fUndoable) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT lprcPosRect) override;

  // IOleInPlaceSiteEx
  STDMETHODIMP OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) override;
  STDMETHODIMP OnInPlaceDeactivateEx(BOOL fNoRedraw) override;
  STDMETHODIMP RequestUIActivate() override;

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT lprectBorder) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS pborderwidths) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) override;
  STDMETHODIMP InsertMenus(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) override;
  STDMETHODIMP SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) override;
  STDMETHODIMP RemoveMenus(HMENU hmenuShared) override;
  STDMETHODIMP SetStatusText(LPCOLESTR pszStatusText) override;
  STDMETHODIMP EnableModeless(BOOL fEnable) override;
  STDMETHODIMP TranslateAccelerator(LPMSG lpmsg, WORD wID) override;

  // IOleControlSite
  STDMETHODIMP OnControlInfoChanged() override;
  STDMETHODIMP LockInPlaceActive(BOOL fLock) override;
  STDMETHODIMP GetExtendedControl(IDispatch** ppDisp) override;
  STDMETHODIMP TransformCoords(POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags) override;
  STDMETHODIMP TranslateAccelerator(MSG* pMsg, DWORD grfModifiers) override;
  STDMETHODIMP OnFocus(BOOL fGotFocus) override;
  STDMETHODIMP ShowPropertyFrame() override;

  // IDispatch: ambient properties. Offline-if-not-connected (-5501) and silent (-5502) are both
  // FALSE (the page's dialogs are shown); every other property is DISP_E_MEMBERNOTFOUND.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // IServiceProvider: the control's host services
  STDMETHODIMP QueryService(REFGUID guidService, REFIID riid, void** ppv) override;

 protected:
  virtual ~CActiveXSite();

  CActiveXUI* m_pOwner;
  qv::com::ComPtr<IOleInPlaceActiveObject> m_pActiveObject;  // from SetActiveObject

 private:
  LONG m_cRef = 1;
};

class CWebBrowserSite : public CActiveXSite, public IDocHostUIHandler {
 public:
  explicit CWebBrowserSite(CActiveXUI* owner) : CActiveXSite(owner) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return CActiveXSite::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return CActiveXSite::Release(); }

  // IDocHostUIHandler before the control is the document's UI handler: the browser's own context
  // menu (E_NOTIMPL), host information with DOCHOSTUIFLAG_NO3DBORDER and DOCHOSTUIFLAG_DPI_AWARE
  // (the page drawn at the display's scale; in a process that Windows stretches at 96 DPI the flag
  // changes nothing), nothing else of the host's own.
  STDMETHODIMP ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved, IDispatch* pdispReserved) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* pInfo) override;
  STDMETHODIMP ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                      IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) override;
  STDMETHODIMP HideUI() override;
  STDMETHODIMP UpdateUI() override;
  STDMETHODIMP EnableModeless(BOOL fEnable) override;
  STDMETHODIMP OnDocWindowActivate(BOOL fActivate) override;
  STDMETHODIMP OnFrameWindowActivate(BOOL fActivate) override;
  STDMETHODIMP ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) override;
  STDMETHODIMP TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override;
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) override;
  STDMETHODIMP GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) override;
  STDMETHODIMP GetExternal(IDispatch** ppDispatch) override;
  STDMETHODIMP TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) override;
  STDMETHODIMP FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) override;

  // The frame's and the control site's TranslateAccelerator stay those of CActiveXSite. EnableModeless
  // has the same form in the frame and here; both answer S_OK.
  using CActiveXSite::TranslateAccelerator;
};

#pragma GCC diagnostic pop
