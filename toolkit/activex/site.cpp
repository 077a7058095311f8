// The site objects of hosted ActiveX controls. Every method that reaches beyond the site (into the
// control, the window or another object) runs under the COM guard: no exception crosses back into
// the hosted object. Methods that only write constants need none.
#include "toolkit/activex/site.h"

#include "toolkit/activex/activex.h"
#include "toolkit/base/boundary_guard_win.h"

using qv::boundary::GuardCom;

namespace {

// Invoke answers these two identifiers alone and gives both the same value, so a property with
// another value needs its own branch there.
constexpr DISPID kAmbientOfflineIfNotConnected = -5501;
constexpr DISPID kAmbientSilent = -5502;

}  // namespace

// The owner is kept as a plain pointer without a reference, so it has to call Detach before it
// goes away. The count starts at 1, and that reference belongs to whoever created the site.
CActiveXSite::CActiveXSite(CActiveXUI* owner) : m_pOwner(owner) {}

CActiveXSite::~CActiveXSite() = default;

// ---- IUnknown

STDMETHODIMP CActiveXSite::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Several bases derive from IUnknown, so a plain conversion to it would be ambiguous.
  // IID_IUnknown gives the IOleClientSite pointer on every query, because COM tells objects apart
  // by comparing that pointer. IOleWindow is inherited twice as well and is answered from the
  // in-place site.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
    *ppv = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite) ||
           IsEqualIID(riid, IID_IOleInPlaceSiteEx))
    *ppv = static_cast<IOleInPlaceSiteEx*>(this);
  else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame))
    *ppv = static_cast<IOleInPlaceFrame*>(this);
  else if (IsEqualIID(riid, IID_IOleControlSite))
    *ppv = static_cast<IOleControlSite*>(this);
  else if (IsEqualIID(riid, IID_IDispatch))
    *ppv = static_cast<IDispatch*>(this);
  else if (IsEqualIID(riid, IID_IServiceProvider))
    *ppv = static_cast<IServiceProvider*>(this);
  if (!*ppv) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CActiveXSite::AddRef() { return ULONG(InterlockedIncrement(&m_cRef)); }

// The new count is kept in n because m_cRef no longer exists after the delete. The destructor is
// virtual, so deleting here also destroys a derived site completely.
STDMETHODIMP_(ULONG) CActiveXSite::Release() {
  LONG n = InterlockedDecrement(&m_cRef);
  if (n == 0) delete this;
  return ULONG(n);
}

// ---- IOleClientSite

STDMETHODIMP CActiveXSite::SaveObject() { return E_NOTIMPL; }

STDMETHODIMP CActiveXSite::GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) {
  (void)dwAssign, (void)dwWhichMoniker;
  // The out pointer is nulled although the call fails, so a caller that reads it anyway finds no
  // stray value. The other unimplemented getters do the same.
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::GetContainer(IOleContainer** ppContainer) {
  if (ppContainer) *ppContainer = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CActiveXSite::ShowObject() { return S_OK; }

STDMETHODIMP CActiveXSite::OnShowWindow(BOOL fShow) {
  (void)fShow;
  return S_OK;
}

STDMETHODIMP CActiveXSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---- IOleWindow

STDMETHODIMP CActiveXSite::GetWindow(HWND* phwnd) {
  return GuardCom([&]() -> HRESULT {
    if (!phwnd) return E_POINTER;
    *phwnd = m_pOwner ? m_pOwner->GetHostWindow() : nullptr;
    // A detached site and an owner without a host window both give null and E_FAIL, so S_OK alone
    // tells that the handle can be used.
    return *phwnd ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CActiveXSite::ContextSensitiveHelp(BOOL fEnterMode) {
  (void)fEnterMode;
  return S_OK;
}

// ---- IOleInPlaceSite

STDMETHODIMP CActiveXSite::CanInPlaceActivate() {
  return GuardCom([&]() -> HRESULT { return m_pOwner && m_pOwner->GetHostWindow() ? S_OK : S_FALSE; });
}

STDMETHODIMP CActiveXSite::OnInPlaceActivate() {
  return GuardCom([&]() -> HRESULT {
    if (!m_pOwner) return E_UNEXPECTED;
    // Only the state is recorded here; OnInPlaceDeactivate takes it back. OnInPlaceActivateEx ends
    // up here too.
    m_pOwner->m_bInPlaceActive = true;
    return S_OK;
  });
}

STDMETHODIMP CActiveXSite::OnUIActivate() { return S_OK; }

STDMETHODIMP CActiveXSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                            LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  return GuardCom([&]() -> HRESULT {
    if (ppFrame) *ppFrame = nullptr;
    if (ppDoc) *ppDoc = nullptr;
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect) return E_POINTER;
    if (!m_pOwner) return E_UNEXPECTED;
    HWND hwnd = m_pOwner->GetHostWindow();
    const UiRect& r = m_pOwner->GetRect();
    *lprcPosRect = RECT{r.left, r.top, r.right, r.bottom};
    *lprcClipRect = *lprcPosRect;
    // The frame is the site itself; there is no separate document window.
    *ppFrame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    if (lpFrameInfo) {
      lpFrameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
      lpFrameInfo->fMDIApp = FALSE;
      lpFrameInfo->hwndFrame = hwnd;
      lpFrameInfo->haccel = nullptr;
      lpFrameInfo->cAccelEntries = 0;
    }
    return S_OK;
  });
}

STDMETHODIMP CActiveXSite::Scroll(SIZE scrollExtant) {
  (void)scrollExtant;
  return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::OnUIDeactivate(BOOL fUndoable) {
  (void)fUndoable;
  return S_OK;
}

STDMETHODIMP CActiveXSite::OnInPlaceDeactivate() {
  return GuardCom([&]() -> HRESULT {
    if (m_pOwner) m_pOwner->m_bInPlaceActive = false;
    m_pActiveObject.Reset();
    return S_OK;
  });
}

STDMETHODIMP CActiveXSite::DiscardUndoState() { return S_OK; }

STDMETHODIMP CActiveXSite::DeactivateAndUndo() { return S_OK; }

STDMETHODIMP CActiveXSite::OnPosRectChange(LPCRECT lprcPosRect) {
  return GuardCom([&]() -> HRESULT {
    (void)lprcPosRect;
    // The control's rectangle is the layout's: the object is put back over it.
    if (m_pOwner) m_pOwner->ApplyObjectRects();
    return S_OK;
  });
}

// ---- IOleInPlaceSiteEx

STDMETHODIMP CActiveXSite::OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) {
  return GuardCom([&]() -> HRESULT {
    (void)dwFlags;
    // FALSE tells the object that it has to redraw itself after activation.
    if (pfNoRedraw) *pfNoRedraw = FALSE;
    return OnInPlaceActivate();
  });
}

STDMETHODIMP CActiveXSite::OnInPlaceDeactivateEx(BOOL fNoRedraw) {
  return GuardCom([&]() -> HRESULT {
    (void)fNoRedraw;
    return OnInPlaceDeactivate();
  });
}

STDMETHODIMP CActiveXSite::RequestUIActivate() { return m_pOwner ? S_OK : S_FALSE; }

// ---- IOleInPlaceUIWindow / IOleInPlaceFrame: no tool space, no menus

STDMETHODIMP CActiveXSite::GetBorder(LPRECT lprectBorder) {
  (void)lprectBorder;
  return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP CActiveXSite::RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  (void)pborderwidths;
  return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP CActiveXSite::SetBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  (void)pborderwidths;
  return S_OK;
}

STDMETHODIMP CActiveXSite::SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) {
  return GuardCom([&]() -> HRESULT {
    (void)pszObjName;
    m_pActiveObject = qv::com::ComPtr<IOleInPlaceActiveObject>(pActiveObject, qv::com::kAddRef);
    return S_OK;
  });
}

STDMETHODIMP CActiveXSite::InsertMenus(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) {
  (void)hmenuShared, (void)lpMenuWidths;
  return S_OK;
}

STDMETHODIMP CActiveXSite::SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) {
  (void)hmenuShared, (void)holemenu, (void)hwndActiveObject;
  return S_OK;
}

STDMETHODIMP CActiveXSite::RemoveMenus(HMENU hmenuShared) {
  (void)hmenuShared;
  return S_OK;
}

STDMETHODIMP CActiveXSite::SetStatusText(LPCOLESTR pszStatusText) {
  (void)pszStatusText;
  return S_OK;
}

STDMETHODIMP CActiveXSite::EnableModeless(BOOL fEnable) {
  (void)fEnable;
  return S_OK;
}

STDMETHODIMP CActiveXSite::TranslateAccelerator(LPMSG lpmsg, WORD wID) {
  (void)lpmsg, (void)wID;
  // S_FALSE says the keystroke was not used, so the object goes on handling it; S_OK would swallow
  // the key. The other TranslateAccelerator methods answer the same way.
  return S_FALSE;
}

// ---- IOleControlSite

STDMETHODIMP CActiveXSite::OnControlInfoChanged() { return S_OK; }

STDMETHODIMP CActiveXSite::LockInPlaceActive(BOOL fLock) {
  (void)fLock;
  return S_OK;
}

STDMETHODIMP CActiveXSite::GetExtendedControl(IDispatch** ppDisp) {
  if (ppDisp) *ppDisp = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::TransformCoords(POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags) {
  (void)pPtlHimetric, (void)pPtfContainer, (void)dwFlags;
  return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::TranslateAccelerator(MSG* pMsg, DWORD grfModifiers) {
  (void)pMsg, (void)grfModifiers;
  return S_FALSE;
}

STDMETHODIMP CActiveXSite::OnFocus(BOOL fGotFocus) {
  (void)fGotFocus;
  return S_OK;
}

STDMETHODIMP CActiveXSite::ShowPropertyFrame() { return E_NOTIMPL; }

// ---- IDispatch: ambient properties

STDMETHODIMP CActiveXSite::GetTypeInfoCount(UINT* pctinfo) {
  // A count of 0 agrees with GetTypeInfo, which has nothing to give, and GetIDsOfNames resolves no
  // name. The ambient properties can therefore be read by number only.
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

STDMETHODIMP CActiveXSite::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
  (void)iTInfo, (void)lcid;
  if (ppTInfo) *ppTInfo = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) {
  (void)riid, (void)rgszNames, (void)lcid;
  if (rgDispId)
    for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CActiveXSite::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                  VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  return GuardCom([&]() -> HRESULT {
    (void)riid, (void)lcid, (void)pDispParams, (void)pExcepInfo, (void)puArgErr;
    if (dispIdMember != kAmbientOfflineIfNotConnected && dispIdMember != kAmbientSilent) return DISP_E_MEMBERNOTFOUND;
    if (!(wFlags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!pVarResult) return E_POINTER;
    VariantInit(pVarResult);
    // Neither is set: the control stays online, and it is not silent, so a page's alert, confirm,
    // install and security prompts reach the player instead of being answered unseen.
    pVarResult->vt = VT_BOOL;
    pVarResult->boolVal = VARIANT_FALSE;
    return S_OK;
  });
}

// ---- IServiceProvider

STDMETHODIMP CActiveXSite::QueryService(REFGUID guidService, REFIID riid, void** ppv) {
  return GuardCom([&]() -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // *ppv is already null here, so after Detach the caller gets neither a service nor a stale
    // pointer.
    if (!m_pOwner) return E_NOINTERFACE;
    return m_pOwner->QueryHostService(guidService, riid, ppv);
  });
}

// ---- CWebBrowserSite

STDMETHODIMP CWebBrowserSite::QueryInterface(REFIID riid, void** ppv) {
  // Only the added interface is handled here. A null ppv falls through to the base, which answers
  // E_POINTER, and IID_IUnknown also stays with the base, so the object keeps a single identity.
  if (ppv && IsEqualIID(riid, IID_IDocHostUIHandler)) {
    *ppv = static_cast<IDocHostUIHandler*>(this);
    AddRef();
    return S_OK;
  }
  return CActiveXSite::QueryInterface(riid, ppv);
}

STDMETHODIMP CWebBrowserSite::ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved,
                                              IDispatch* pdispReserved) {
  (void)dwID, (void)ppt, (void)pcmdtReserved, (void)pdispReserved;
  return E_NOTIMPL;  // the browser's own menu
}

STDMETHODIMP CWebBrowserSite::GetHostInfo(DOCHOSTUIINFO* pInfo) {
  if (!pInfo) return E_POINTER;
  // Only these three fields are written; the structure's other members keep what the caller put in
  // them.
  pInfo->cbSize = sizeof(DOCHOSTUIINFO);
  pInfo->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DPI_AWARE;
  pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject,
                                     IOleCommandTarget* pCommandTarget, IOleInPlaceFrame* pFrame,
                                     IOleInPlaceUIWindow* pDoc) {
  (void)dwID, (void)pActiveObject, (void)pCommandTarget, (void)pFrame, (void)pDoc;
  return S_FALSE;  // the host shows no UI of its own
}

STDMETHODIMP CWebBrowserSite::HideUI() { return S_OK; }

STDMETHODIMP CWebBrowserSite::UpdateUI() { return S_OK; }

STDMETHODIMP CWebBrowserSite::EnableModeless(BOOL fEnable) {
  (void)fEnable;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::OnDocWindowActivate(BOOL fActivate) {
  (void)fActivate;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::OnFrameWindowActivate(BOOL fActivate) {
  (void)fActivate;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) {
  (void)prcBorder, (void)pUIWindow, (void)fRameWindow;
  return S_OK;
}

STDMETHODIMP CWebBrowserSite::TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) {
  (void)lpMsg, (void)pguidCmdGroup, (void)nCmdID;
  return S_FALSE;
}

STDMETHODIMP CWebBrowserSite::GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) {
  (void)dw;
  // With no key path given, the browser keeps to its default registry settings.
  if (pchKey) *pchKey = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserSite::GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) {
  (void)pDropTarget;
  if (ppDropTarget) *ppDropTarget = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserSite::GetExternal(IDispatch** ppDispatch) {
  // Script that uses window.external finds no host object through this site.
  if (ppDispatch) *ppDispatch = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserSite::TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) {
  (void)dwTranslate, (void)pchURLIn;
  // Null together with S_FALSE means the address was not changed, so the browser goes on with the
  // one it has. FilterDataObject below answers for data objects in the same way.
  if (ppchURLOut) *ppchURLOut = nullptr;
  return S_FALSE;
}

STDMETHODIMP CWebBrowserSite::FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) {
  (void)pDO;
  if (ppDORet) *ppDORet = nullptr;
  return S_FALSE;
}
