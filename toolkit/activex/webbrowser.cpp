// CWebBrowserUI and its host object: the DWebBrowserEvents2 sink, the document UI handler and the
// download manager, all routed to the attached CWebBrowserEventHandler.
#include "toolkit/activex/webbrowser.h"

#include <downloadmgr.h>
#include <exdispid.h>

#include "toolkit/activex/site.h"
#include "toolkit/base/boundary_guard_win.h"
#include "toolkit/win/dialog_builder.h"
#include "toolkit/win/ui_manager.h"

using qv::boundary::GuardCom;

namespace {

// The download-manager service has the interface's own identifier as its service identifier.
const GUID& SidDownloadManager() { return __uuidof(IDownloadManager); }

// The handler used while none is attached: the interface's defaults.
class CDefaultWebBrowserEventHandler final : public CWebBrowserEventHandler {};
CDefaultWebBrowserEventHandler g_defaultWebHandler;

// Argument access by the event's declaration index: rgvarg holds the arguments in reverse order.
VARIANTARG* Arg(DISPPARAMS* dp, UINT declIndex) { return &dp->rgvarg[dp->cArgs - 1 - declIndex]; }

IDispatch* DispatchArg(const VARIANTARG* v) { return v->vt == VT_DISPATCH ? v->pdispVal : nullptr; }

bool IsByRef(const VARIANTARG* v, VARTYPE type) { return v->vt == (VT_BYREF | type); }

// A BSTR argument: VT_BSTR, or empty/null for none.
bool BstrArg(const VARIANTARG* v, BSTR* out) {
  if (v->vt == VT_BSTR) {
    *out = v->bstrVal;
    return true;
  }
  if (v->vt == VT_EMPTY || v->vt == VT_NULL) {
    *out = nullptr;
    return true;
  }
  return false;
}

template <typename T>
bool ScalarArg(const VARIANTARG* v, VARTYPE type, T VARIANT::*member, T* out) {
  VARIANT tmp;
  VariantInit(&tmp);
  if (FAILED(VariantChangeType(&tmp, const_cast<VARIANTARG*>(v), 0, type))) return false;
  *out = tmp.*member;
  VariantClear(&tmp);
  return true;
}

}  // namespace

// COM interfaces have no virtual destructor: a COM object is destroyed only by its own Release,
// never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The object the browser calls for events, document host questions and downloads. Reference
// counted; the control detaches it at release, after which it reaches neither control nor handler.
// Each method runs under the COM guard, so a handler's exception never reaches the browser.
class CWebBrowserHost final : public IDispatch, public IDocHostUIHandler, public IDownloadManager {
 public:
  explicit CWebBrowserHost(CWebBrowserUI* owner) : m_pOwner(owner) {}
  CWebBrowserHost(const CWebBrowserHost&) = delete;
  CWebBrowserHost& operator=(const CWebBrowserHost&) = delete;

  void Detach() { m_pOwner = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, DIID_DWebBrowserEvents2))
      *ppv = static_cast<IDispatch*>(this);
    else if (IsEqualIID(riid, IID_IDocHostUIHandler))
      *ppv = static_cast<IDocHostUIHandler*>(this);
    else if (IsEqualIID(riid, __uuidof(IDownloadManager)))
      *ppv = static_cast<IDownloadManager*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&m_cRef)); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = InterlockedDecrement(&m_cRef);
    if (n == 0) delete this;
    return ULONG(n);
  }

  // IDispatch: DWebBrowserEvents2
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
    (void)iTInfo, (void)lcid;
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override {
    (void)riid, (void)rgszNames, (void)lcid;
    if (rgDispId)
      for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    (void)riid, (void)lcid, (void)wFlags, (void)pVarResult, (void)pExcepInfo, (void)puArgErr;
    return GuardCom([&] { return DispatchEvent(dispIdMember, pDispParams); });
  }

  // IDocHostUIHandler: the handler's host operations, results unchanged
  STDMETHODIMP ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved, IDispatch* pdispReserved) override {
    return GuardCom([&] { return Handler().OnShowContextMenu(dwID, ppt, pcmdtReserved, pdispReserved); });
  }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* pInfo) override {
    return GuardCom([&] { return Handler().OnGetHostInfo(pInfo); });
  }
  STDMETHODIMP ShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                      IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) override {
    return GuardCom([&] { return Handler().OnShowUI(dwID, pActiveObject, pCommandTarget, pFrame, pDoc); });
  }
  STDMETHODIMP HideUI() override { return GuardCom([&] { return Handler().OnHideUI(); }); }
  STDMETHODIMP UpdateUI() override { return GuardCom([&] { return Handler().OnUpdateUI(); }); }
  STDMETHODIMP EnableModeless(BOOL fEnable) override {
    return GuardCom([&] { return Handler().OnEnableModeless(fEnable); });
  }
  STDMETHODIMP OnDocWindowActivate(BOOL fActivate) override {
    return GuardCom([&] { return Handler().OnDocWindowActivation(fActivate); });
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL fActivate) override {
    return GuardCom([&] { return Handler().OnFrameWindowActivation(fActivate); });
  }
  STDMETHODIMP ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) override {
    return GuardCom([&] { return Handler().OnResizeBorder(prcBorder, pUIWindow, fRameWindow); });
  }
  STDMETHODIMP TranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override {
    return GuardCom([&] { return Handler().OnTranslateAccelerator(lpMsg, pguidCmdGroup, nCmdID); });
  }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* pchKey, DWORD dw) override {
    return GuardCom([&] { return Handler().OnGetOptionKeyPath(pchKey, dw); });
  }
  STDMETHODIMP GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) override {
    return GuardCom([&] { return Handler().OnGetDropTarget(pDropTarget, ppDropTarget); });
  }
  STDMETHODIMP GetExternal(IDispatch** ppDispatch) override {
    return GuardCom([&] { return Handler().OnGetExternal(ppDispatch); });
  }
  STDMETHODIMP TranslateUrl(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) override {
    return GuardCom([&] { return Handler().OnTranslateUrl(dwTranslate, pchURLIn, ppchURLOut); });
  }
  STDMETHODIMP FilterDataObject(IDataObject* pDO, IDataObject** ppDORet) override {
    return GuardCom([&] { return Handler().OnFilterDataObject(pDO, ppDORet); });
  }

  // IDownloadManager
  STDMETHODIMP Download(IMoniker* pmk, IBindCtx* pbc, DWORD dwBindVerb, LONG grfBINDF, BINDINFO* pBindInfo,
                        LPCOLESTR pszHeaders, LPCOLESTR pszRedir, UINT uiCP) override {
    return GuardCom([&] {
      return Handler().OnDownload(pmk, pbc, dwBindVerb, grfBINDF, pBindInfo, pszHeaders, pszRedir, uiCP);
    });
  }

 private:
  ~CWebBrowserHost() = default;

  CWebBrowserEventHandler& Handler() const {
    if (m_pOwner && m_pOwner->m_pEventHandler) return *m_pOwner->m_pEventHandler;
    return g_defaultWebHandler;
  }
  // One DWebBrowserEvents2 event, its arguments checked and handed to the handler.
  HRESULT DispatchEvent(DISPID dispIdMember, DISPPARAMS* pDispParams);
  // Makes the control the UI handler of the browser's current document.
  void InstallUIHandler();
  // The ready-state notice after DocumentComplete.
  void NotifyIfComplete();

  LONG m_cRef = 1;
  CWebBrowserUI* m_pOwner;
};
#pragma GCC diagnostic pop

HRESULT CWebBrowserHost::DispatchEvent(DISPID dispIdMember, DISPPARAMS* pDispParams) {
  UINT expected = 0;
  switch (dispIdMember) {
    case DISPID_STATUSTEXTCHANGE:
      return S_OK;  // accepted, ignored
    case DISPID_BEFORENAVIGATE2: expected = 7; break;
    case DISPID_NAVIGATEERROR: expected = 5; break;
    case DISPID_NAVIGATECOMPLETE2: expected = 2; break;
    case DISPID_NEWWINDOW3: expected = 5; break;
    case DISPID_COMMANDSTATECHANGE: expected = 2; break;
    case DISPID_DOCUMENTCOMPLETE: expected = 2; break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  if (!pDispParams || pDispParams->cArgs != expected || !pDispParams->rgvarg) return DISP_E_BADPARAMCOUNT;
  DISPPARAMS* dp = pDispParams;
  // The browser holds this object while it calls; keep it alive through a handler that releases
  // the control (the owner is then detached and checked again below), also when the handler
  // throws.
  struct KeepAlive {
    CWebBrowserHost* host;
    explicit KeepAlive(CWebBrowserHost* h) : host(h) { host->AddRef(); }
    ~KeepAlive() { host->Release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;
  } keepAlive(this);
  HRESULT hr = S_OK;
  switch (dispIdMember) {
    case DISPID_BEFORENAVIGATE2: {
      for (UINT i = 1; i <= 5; ++i)
        if (!IsByRef(Arg(dp, i), VT_VARIANT)) hr = DISP_E_TYPEMISMATCH;
      if (!IsByRef(Arg(dp, 6), VT_BOOL)) hr = DISP_E_TYPEMISMATCH;
      if (hr == S_OK && m_pOwner)
        Handler().OnBeforeNavigate(DispatchArg(Arg(dp, 0)), Arg(dp, 1)->pvarVal, Arg(dp, 2)->pvarVal,
                                   Arg(dp, 3)->pvarVal, Arg(dp, 4)->pvarVal, Arg(dp, 5)->pvarVal,
                                   Arg(dp, 6)->pboolVal);
      break;
    }
    case DISPID_NAVIGATEERROR: {
      for (UINT i = 1; i <= 3; ++i)
        if (!IsByRef(Arg(dp, i), VT_VARIANT)) hr = DISP_E_TYPEMISMATCH;
      if (!IsByRef(Arg(dp, 4), VT_BOOL)) hr = DISP_E_TYPEMISMATCH;
      if (hr == S_OK && m_pOwner)
        Handler().OnNavigateError(DispatchArg(Arg(dp, 0)), Arg(dp, 1)->pvarVal, Arg(dp, 2)->pvarVal,
                                  Arg(dp, 3)->pvarVal, Arg(dp, 4)->pboolVal);
      break;
    }
    case DISPID_NAVIGATECOMPLETE2: {
      if (!IsByRef(Arg(dp, 1), VT_VARIANT)) {
        hr = DISP_E_TYPEMISMATCH;
        break;
      }
      if (!m_pOwner) break;
      InstallUIHandler();
      if (m_pOwner) Handler().OnNavigateComplete(DispatchArg(Arg(dp, 0)), Arg(dp, 1)->pvarVal);
      break;
    }
    case DISPID_NEWWINDOW3: {
      DWORD flags = 0;
      BSTR context = nullptr, url = nullptr;
      const VARIANTARG* vFlags = Arg(dp, 2);
      bool flagsOk = vFlags->vt == VT_UI4 || vFlags->vt == VT_I4;
      if (flagsOk)
        flags = vFlags->ulVal;
      else
        flagsOk = ScalarArg(vFlags, VT_UI4, &VARIANT::ulVal, &flags);
      if (!IsByRef(Arg(dp, 0), VT_DISPATCH) || !IsByRef(Arg(dp, 1), VT_BOOL) || !flagsOk ||
          !BstrArg(Arg(dp, 3), &context) || !BstrArg(Arg(dp, 4), &url)) {
        hr = DISP_E_TYPEMISMATCH;
        break;
      }
      if (m_pOwner) Handler().OnNewWindow(Arg(dp, 0)->ppdispVal, Arg(dp, 1)->pboolVal, flags, context, url);
      break;
    }
    case DISPID_COMMANDSTATECHANGE: {
      LONG command = 0;
      VARIANT_BOOL enable = VARIANT_FALSE;
      if (!ScalarArg(Arg(dp, 0), VT_I4, &VARIANT::lVal, &command) ||
          !ScalarArg(Arg(dp, 1), VT_BOOL, &VARIANT::boolVal, &enable)) {
        hr = DISP_E_TYPEMISMATCH;
        break;
      }
      if (m_pOwner) Handler().OnCommandStateChange(command, enable);
      break;
    }
    case DISPID_DOCUMENTCOMPLETE: {
      if (!IsByRef(Arg(dp, 1), VT_VARIANT)) {
        hr = DISP_E_TYPEMISMATCH;
        break;
      }
      if (!m_pOwner) break;
      Handler().OnDocumentComplete(DispatchArg(Arg(dp, 0)), Arg(dp, 1)->pvarVal);
      NotifyIfComplete();
      break;
    }
    default:
      break;
  }
  return hr;
}

void CWebBrowserHost::InstallUIHandler() {
  IWebBrowser2* browser = m_pOwner ? m_pOwner->m_pWebBrowser : nullptr;
  if (!browser) return;
  IDispatch* doc = nullptr;
  if (FAILED(browser->get_Document(&doc)) || !doc) return;
  ICustomDoc* custom = nullptr;
  if (SUCCEEDED(doc->QueryInterface(__uuidof(ICustomDoc), reinterpret_cast<void**>(&custom))) && custom) {
    custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
    custom->Release();
  }
  doc->Release();
}

void CWebBrowserHost::NotifyIfComplete() {
  if (!m_pOwner || !m_pOwner->m_pWebBrowser) return;
  READYSTATE state = READYSTATE_UNINITIALIZED;
  if (FAILED(m_pOwner->m_pWebBrowser->get_ReadyState(&state))) return;
  if (state == READYSTATE_COMPLETE && m_pOwner->m_hNotifyWnd)
    PostMessageW(m_pOwner->m_hNotifyWnd, WM_WEBBROWSER_DOCUMENTDONE, 0, 0);
}

// ---- CWebBrowserUI

CWebBrowserUI::CWebBrowserUI() = default;

CWebBrowserUI::~CWebBrowserUI() {
  // Here, not in the base destructor, so that OnControlReleasing still reaches this class.
  ReleaseControl();
}

std::u16string_view CWebBrowserUI::GetClass() const { return u"WebBrowser"; }

void* CWebBrowserUI::GetInterface(std::u16string_view name) {
  if (name == u"WebBrowser") return this;
  return CActiveXUI::GetInterface(name);
}

void CWebBrowserUI::Navigate(const wchar_t* url) {
  if (!m_pWebBrowser || !url) return;
  VARIANT address;
  VariantInit(&address);
  address.vt = VT_BSTR;
  address.bstrVal = SysAllocString(url);
  if (!address.bstrVal) return;
  VARIANT none;
  VariantInit(&none);
  VARIANT flags = none, frame = none, postData = none, headers = none;
  m_pWebBrowser->Navigate2(&address, &flags, &frame, &postData, &headers);
  VariantClear(&address);
  if (m_hNotifyWnd) PostMessageW(m_hNotifyWnd, WM_WEBBROWSER_NAVIGATED, 0, 0);
}

IDispatch* CWebBrowserUI::GetEventSink() const {
  if (!m_pHostObject) return nullptr;
  m_pHostObject->AddRef();
  return static_cast<IDispatch*>(m_pHostObject);
}

CActiveXSite* CWebBrowserUI::CreateSite() { return new CWebBrowserSite(this); }

namespace {
CWebBrowserUI::BrowserObjectWrapperFn g_browserObjectWrapper = nullptr;
}

void CWebBrowserUI::SetBrowserObjectWrapperForTest(BrowserObjectWrapperFn wrapper) {
  g_browserObjectWrapper = wrapper;
}

void CWebBrowserUI::OnControlCreated() {
  if (FAILED(GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pWebBrowser)))) m_pWebBrowser = nullptr;
  if (m_pWebBrowser && g_browserObjectWrapper) {
    if (IWebBrowser2* wrapped = g_browserObjectWrapper(this, m_pWebBrowser)) {
      m_pWebBrowser->Release();  // the wrapper holds the real object now
      m_pWebBrowser = wrapped;
    }
  }
  m_pHostObject = new CWebBrowserHost(this);
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(GetControl(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) && container) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
      DWORD cookie = 0;
      if (SUCCEEDED(point->Advise(static_cast<IDispatch*>(m_pHostObject), &cookie))) {
        m_pConnectionPoint = point;
        m_dwEventCookie = cookie;
      } else {
        point->Release();
      }
    }
    container->Release();
  }
}

void CWebBrowserUI::OnControlReleasing() {
  // From here on nothing the browser calls reaches the control or its handler.
  if (m_pHostObject) m_pHostObject->Detach();
  if (m_pConnectionPoint) {
    m_pConnectionPoint->Unadvise(m_dwEventCookie);
    m_pConnectionPoint->Release();
    m_pConnectionPoint = nullptr;
    m_dwEventCookie = 0;
  }
  if (m_pWebBrowser) {
    m_pWebBrowser->Release();
    m_pWebBrowser = nullptr;
  }
  if (m_pHostObject) {
    m_pHostObject->Release();
    m_pHostObject = nullptr;
  }
}

HRESULT CWebBrowserUI::QueryHostService(REFGUID service, REFIID iid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (m_pHostObject && IsEqualGUID(service, SidDownloadManager()))
    return m_pHostObject->QueryInterface(iid, ppv);
  return CActiveXUI::QueryHostService(service, iid, ppv);
}

// ---- registration

namespace {
CControlUI* CreateActiveXControl() { return new CActiveXUI; }
CControlUI* CreateWebBrowserControl() { return new CWebBrowserUI; }
}  // namespace

namespace qv::activex {

void RegisterActiveXControls() {
  qv::win::RegisterControlClass(u"ActiveX", &CreateActiveXControl);
  qv::win::RegisterControlClass(u"WebBrowser", &CreateWebBrowserControl);
}

}  // namespace qv::activex
