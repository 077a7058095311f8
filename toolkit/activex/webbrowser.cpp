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
// One instance shared by all hosts. It lets Handler() return a reference in every case, so its
// callers need no null test.
CDefaultWebBrowserEventHandler g_defaultWebHandler;

// Argument access by the event's declaration index: rgvarg holds the arguments in reverse order.
VARIANTARG* Arg(DISPPARAMS* dp, UINT declIndex) { return &dp->rgvarg[dp->cArgs - 1 - declIndex]; }

// An argument of another type gives null and does not refuse the event, so a handler may receive a
// null object. The pointer is borrowed from the argument; no reference is added.
IDispatch* DispatchArg(const VARIANTARG* v) { return v->vt == VT_DISPATCH ? v->pdispVal : nullptr; }

// The match is exact, because the caller goes on to read the pointer member that belongs to the
// type. For VT_BOOL (0x000B) only 0x400B passes; a boolean passed by value does not.
bool IsByRef(const VARIANTARG* v, VARTYPE type) { return v->vt == (VT_BYREF | type); }

// A BSTR argument: VT_BSTR, or empty/null for none.
bool BstrArg(const VARIANTARG* v, BSTR* out) {
  // The string is not copied: it still belongs to the event's argument and is good only while the
  // event runs.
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

// Converts into a temporary, so the browser's argument stays as it came. The type and the member
// have to name the same field, such as VT_I4 with lVal, since nothing checks that they agree. A
// string "5" read as VT_I4 gives 5; text that is no number returns false and leaves *out alone.
template <typename T>
bool ScalarArg(const VARIANTARG* v, VARTYPE type, T VARIANT::*member, T* out) {
  VARIANT tmp;
  // VariantChangeType clears its destination before writing, so the destination has to be a valid
  // empty variant.
  VariantInit(&tmp);
  if (FAILED(VariantChangeType(&tmp, const_cast<VARIANTARG*>(v), 0, type))) return false;
  *out = tmp.*member;
  VariantClear(&tmp);
  return true;
}

// How the host reads one argument of an event.
enum class ArgKind : unsigned char {
  Dispatch,     // an object, or anything else read as none
  RefVariant,   // VT_BYREF | VT_VARIANT
  RefBool,      // VT_BYREF | VT_BOOL: a flag the handler may write (cancel)
  RefDispatch,  // VT_BYREF | VT_DISPATCH: an object the handler may hand back
  Bstr,         // VT_BSTR, or empty/null for none
  Long,         // anything that converts to VT_I4
  ULong,        // VT_UI4 or VT_I4 as they are, or anything that converts to VT_UI4
  Bool,         // anything that converts to VT_BOOL
};

// One argument as read: the argument itself (the by-reference kinds are handed on as references
// into it, so that what a handler writes reaches the browser), and the value of the other kinds.
struct EventArg {
  VARIANTARG* raw = nullptr;
  IDispatch* dispatch = nullptr;
  BSTR bstr = nullptr;
  LONG longValue = 0;
  DWORD ulongValue = 0;
  VARIANT_BOOL boolValue = VARIANT_FALSE;
};

constexpr UINT kMaxEventArgs = 7;

// Reads `v` as `kind`; false when its type does not fit.
bool ReadArg(VARIANTARG* v, ArgKind kind, EventArg& out) {
  out.raw = v;
  switch (kind) {
    case ArgKind::Dispatch: out.dispatch = DispatchArg(v); return true;
    case ArgKind::RefVariant: return IsByRef(v, VT_VARIANT);
    case ArgKind::RefBool: return IsByRef(v, VT_BOOL);
    case ArgKind::RefDispatch: return IsByRef(v, VT_DISPATCH);
    case ArgKind::Bstr: return BstrArg(v, &out.bstr);
    case ArgKind::Long: return ScalarArg(v, VT_I4, &VARIANT::lVal, &out.longValue);
    case ArgKind::ULong:
      if (v->vt == VT_UI4 || v->vt == VT_I4) {
        out.ulongValue = v->ulVal;
        return true;
      }
      return ScalarArg(v, VT_UI4, &VARIANT::ulVal, &out.ulongValue);
    case ArgKind::Bool: return ScalarArg(v, VT_BOOL, &VARIANT::boolVal, &out.boolValue);
  }
  return false;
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

  // From here on Handler() falls back to the default handler for document and download calls,
  // while events are still checked but handed to nobody.
  void Detach() { m_pOwner = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID_DWebBrowserEvents2))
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
    // The event is chosen by its identifier alone. No result variant is filled in: a handler
    // answers through by-reference arguments such as the cancel flag.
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
  STDMETHODIMP HideUI() override {
    return GuardCom([&] { return Handler().OnHideUI(); });
  }
  STDMETHODIMP UpdateUI() override {
    return GuardCom([&] { return Handler().OnUpdateUI(); });
  }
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
    return GuardCom(
        [&] { return Handler().OnDownload(pmk, pbc, dwBindVerb, grfBINDF, pBindInfo, pszHeaders, pszRedir, uiCP); });
  }

 private:
  ~CWebBrowserHost() = default;

  CWebBrowserEventHandler& Handler() const {
    if (m_pOwner && m_pOwner->m_pEventHandler) return *m_pOwner->m_pEventHandler;
    return g_defaultWebHandler;
  }
  // One DWebBrowserEvents2 event, its arguments checked against the event table and handed to the
  // handler.
  HRESULT DispatchEvent(DISPID dispIdMember, DISPPARAMS* pDispParams);

  // The events the host takes, each with its arguments read (in declaration order) as the event
  // table says; called only while the host is attached.
  struct EventRow;
  static const EventRow kEvents[];
  void OnBeforeNavigate2(EventArg* a);
  void OnNavigateError(EventArg* a);
  void OnNavigateComplete2(EventArg* a);
  void OnNewWindow2(EventArg* a);
  void OnNewWindow3(EventArg* a);
  void OnCommandStateChange(EventArg* a);
  void OnDocumentComplete(EventArg* a);
  // Makes the control the UI handler of the browser's current document.
  void InstallUIHandler();
  // The ready-state notice after DocumentComplete.
  void NotifyIfComplete();

  // Where the new-window request of the moment stands (see CWebBrowserUI): a NewWindow2 left for
  // the NewWindow3 behind it, or a NewWindow3 that decided before its NewWindow2 came.
  enum class NewWindowPair { None, AwaitingNewWindow3, DecidedByNewWindow3 };

  LONG m_cRef = 1;
  CWebBrowserUI* m_pOwner;
  NewWindowPair m_newWindowPair = NewWindowPair::None;
  VARIANT_BOOL m_newWindow3Cancel = VARIANT_FALSE;  // what the deciding NewWindow3 left
};
#pragma GCC diagnostic pop

// One event: its identifier, how many arguments it has and how each is read, and the member that
// hands it on (none: accepted and ignored, whatever its arguments).
struct CWebBrowserHost::EventRow {
  DISPID id;
  UINT count;
  ArgKind args[kMaxEventArgs];
  void (CWebBrowserHost::*handle)(EventArg* a);
};

const CWebBrowserHost::EventRow CWebBrowserHost::kEvents[] = {
    {DISPID_STATUSTEXTCHANGE, 0, {}, nullptr},
    {DISPID_BEFORENAVIGATE2,
     7,
     {ArgKind::Dispatch, ArgKind::RefVariant, ArgKind::RefVariant, ArgKind::RefVariant, ArgKind::RefVariant,
      ArgKind::RefVariant, ArgKind::RefBool},
     &CWebBrowserHost::OnBeforeNavigate2},
    {DISPID_NAVIGATEERROR,
     5,
     {ArgKind::Dispatch, ArgKind::RefVariant, ArgKind::RefVariant, ArgKind::RefVariant, ArgKind::RefBool},
     &CWebBrowserHost::OnNavigateError},
    {DISPID_NAVIGATECOMPLETE2, 2, {ArgKind::Dispatch, ArgKind::RefVariant}, &CWebBrowserHost::OnNavigateComplete2},
    {DISPID_NEWWINDOW2, 2, {ArgKind::RefDispatch, ArgKind::RefBool}, &CWebBrowserHost::OnNewWindow2},
    {DISPID_NEWWINDOW3,
     5,
     {ArgKind::RefDispatch, ArgKind::RefBool, ArgKind::ULong, ArgKind::Bstr, ArgKind::Bstr},
     &CWebBrowserHost::OnNewWindow3},
    {DISPID_COMMANDSTATECHANGE, 2, {ArgKind::Long, ArgKind::Bool}, &CWebBrowserHost::OnCommandStateChange},
    {DISPID_DOCUMENTCOMPLETE, 2, {ArgKind::Dispatch, ArgKind::RefVariant}, &CWebBrowserHost::OnDocumentComplete},
};

HRESULT CWebBrowserHost::DispatchEvent(DISPID dispIdMember, DISPPARAMS* pDispParams) {
  const EventRow* row = nullptr;
  for (const EventRow& r : kEvents)
    if (r.id == dispIdMember) row = &r;
  if (!row) return DISP_E_MEMBERNOTFOUND;
  if (!row->handle) return S_OK;
  // A NewWindow3's decision is for the NewWindow2 that comes right behind it, no later one.
  if (dispIdMember != DISPID_NEWWINDOW2 && m_newWindowPair == NewWindowPair::DecidedByNewWindow3)
    m_newWindowPair = NewWindowPair::None;
  if (!pDispParams || pDispParams->cArgs != row->count || !pDispParams->rgvarg) return DISP_E_BADPARAMCOUNT;
  EventArg args[kMaxEventArgs];
  for (UINT i = 0; i < row->count; ++i)
    if (!ReadArg(Arg(pDispParams, i), row->args[i], args[i])) return DISP_E_TYPEMISMATCH;
  if (!m_pOwner) return S_OK;
  // The browser holds this object while it calls; keep it alive through a handler that releases
  // the control (the owner is then detached and checked again), also when the handler throws.
  qv::com::ComPtr<CWebBrowserHost> keepAlive(this, qv::com::kAddRef);
  (this->*row->handle)(args);
  return S_OK;
}

void CWebBrowserHost::OnBeforeNavigate2(EventArg* a) {
  Handler().OnBeforeNavigate(a[0].dispatch, a[1].raw->pvarVal, a[2].raw->pvarVal, a[3].raw->pvarVal, a[4].raw->pvarVal,
                             a[5].raw->pvarVal, a[6].raw->pboolVal);
}

void CWebBrowserHost::OnNavigateError(EventArg* a) {
  Handler().OnNavigateError(a[0].dispatch, a[1].raw->pvarVal, a[2].raw->pvarVal, a[3].raw->pvarVal, a[4].raw->pboolVal);
}

void CWebBrowserHost::OnNavigateComplete2(EventArg* a) {
  InstallUIHandler();
  if (m_pOwner) Handler().OnNavigateComplete(a[0].dispatch, a[1].raw->pvarVal);
}

void CWebBrowserHost::OnNewWindow3(EventArg* a) {
  const bool afterItsNewWindow2 = m_newWindowPair == NewWindowPair::AwaitingNewWindow3;
  Handler().OnNewWindow(a[0].raw->ppdispVal, a[1].raw->pboolVal, a[2].ulongValue, a[3].bstr, a[4].bstr);
  VARIANT_BOOL* cancel = a[1].raw->pboolVal;
  m_newWindow3Cancel = cancel ? *cancel : VARIANT_FALSE;
  m_newWindowPair = afterItsNewWindow2 ? NewWindowPair::None : NewWindowPair::DecidedByNewWindow3;
}

void CWebBrowserHost::OnNewWindow2(EventArg* a) {
  VARIANT_BOOL* cancel = a[1].raw->pboolVal;
  if (m_newWindowPair == NewWindowPair::DecidedByNewWindow3) {
    if (cancel) *cancel = m_newWindow3Cancel;  // the request NewWindow3 decided
    m_newWindowPair = NewWindowPair::None;
  } else if (m_pOwner->m_bFiresNewWindow3) {
    // Left to the NewWindow3 behind it; cancelling here would keep that one from coming.
    m_newWindowPair = NewWindowPair::AwaitingNewWindow3;
  } else {
    m_newWindowPair = NewWindowPair::None;
    Handler().OnNewWindow2(a[0].raw->ppdispVal, a[1].raw->pboolVal);
  }
}

void CWebBrowserHost::OnCommandStateChange(EventArg* a) {
  Handler().OnCommandStateChange(a[0].longValue, a[1].boolValue);
}

void CWebBrowserHost::OnDocumentComplete(EventArg* a) {
  Handler().OnDocumentComplete(a[0].dispatch, a[1].raw->pvarVal);
  NotifyIfComplete();
}

void CWebBrowserHost::InstallUIHandler() {
  IWebBrowser2* browser = m_pOwner ? m_pOwner->m_pWebBrowser.Get() : nullptr;
  if (!browser) return;
  qv::com::ComPtr<IDispatch> doc;
  if (FAILED(browser->get_Document(doc.Put())) || !doc) return;
  qv::com::ComPtr<ICustomDoc> custom;
  if (SUCCEEDED(doc->QueryInterface(__uuidof(ICustomDoc), custom.PutVoid())) && custom)
    custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
}

void CWebBrowserHost::NotifyIfComplete() {
  if (!m_pOwner || !m_pOwner->m_pWebBrowser) return;
  READYSTATE state = READYSTATE_UNINITIALIZED;
  if (FAILED(m_pOwner->m_pWebBrowser->get_ReadyState(&state))) return;
  // DocumentComplete also comes for the single frames of a page, so the ready state of the whole
  // browser decides. The message is posted and not sent, so that the window handles it outside the
  // browser's event call.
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
  // The pointer leaves as void*, so the caller has to cast it back to exactly CWebBrowserUI*.
  // Other names go to the base class.
  if (name == u"WebBrowser") return this;
  return CActiveXUI::GetInterface(name);
}

void CWebBrowserUI::Navigate(const wchar_t* url) {
  // Before the control exists and after its release there is no browser, and the call does
  // nothing.
  if (!m_pWebBrowser || !url) return;
  VARIANT address;
  VariantInit(&address);
  address.vt = VT_BSTR;
  // The copy is a BSTR because that is what the variant must own; VariantClear frees it after the
  // call.
  address.bstrVal = SysAllocString(url);
  if (!address.bstrVal) return;
  VARIANT none;
  VariantInit(&none);
  // Empty variants stand for arguments not given. They own nothing, so they need no clearing.
  VARIANT flags = none, frame = none, postData = none, headers = none;
  m_pWebBrowser->Navigate2(&address, &flags, &frame, &postData, &headers);
  VariantClear(&address);
  // Posted whatever Navigate2 returned: the message tells that a navigation was requested, not
  // that it succeeded.
  if (m_hNotifyWnd) PostMessageW(m_hNotifyWnd, WM_WEBBROWSER_NAVIGATED, 0, 0);
}

IDispatch* CWebBrowserUI::GetEventSink() const {
  if (!m_pHostObject) return nullptr;
  m_pHostObject->AddRef();  // the caller's reference
  return static_cast<IDispatch*>(m_pHostObject.Get());
}

CActiveXSite* CWebBrowserUI::CreateSite() { return new CWebBrowserSite(this); }

namespace {

// Whether the browser's DWebBrowserEvents2, as its type library describes it, has NewWindow3
// (Internet Explorer 6 on Windows XP SP2 and later). False when the description cannot be read.
bool EventsHaveNewWindow3(IWebBrowser2* browser) {
  if (!browser) return false;
  qv::com::ComPtr<ITypeInfo> info;
  if (FAILED(browser->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Put())) || !info) return false;
  qv::com::ComPtr<ITypeLib> lib;
  UINT index = 0;
  if (FAILED(info->GetContainingTypeLib(lib.Put(), &index)) || !lib) return false;
  qv::com::ComPtr<ITypeInfo> events;
  if (FAILED(lib->GetTypeInfoOfGuid(DIID_DWebBrowserEvents2, events.Put())) || !events) return false;
  wchar_t name[] = L"NewWindow3";
  LPOLESTR names[] = {name};
  MEMBERID id = MEMBERID_NIL;
  return SUCCEEDED(events->GetIDsOfNames(names, 1, &id)) && id == DISPID_NEWWINDOW3;
}

CWebBrowserUI::BrowserObjectWrapperFn g_browserObjectWrapper = nullptr;

}  // namespace

void CWebBrowserUI::SetBrowserObjectWrapperForTest(BrowserObjectWrapperFn wrapper) { g_browserObjectWrapper = wrapper; }

void CWebBrowserUI::OnControlCreated() {
  if (FAILED(GetControl(IID_IWebBrowser2, m_pWebBrowser.PutVoid()))) m_pWebBrowser.Reset();
  if (m_pWebBrowser && g_browserObjectWrapper) {
    // The wrapper holds the real object from now on; the control keeps the wrapper's reference.
    if (IWebBrowser2* wrapped = g_browserObjectWrapper(this, m_pWebBrowser.Get())) m_pWebBrowser.Reset(wrapped);
  }
  m_bFiresNewWindow3 = EventsHaveNewWindow3(m_pWebBrowser.Get());
  m_pHostObject.Reset(new CWebBrowserHost(this));  // the host's first reference is the control's
  qv::com::ComPtr<IConnectionPointContainer> container;
  if (SUCCEEDED(GetControl(IID_IConnectionPointContainer, container.PutVoid())) && container) {
    qv::com::ComPtr<IConnectionPoint> point;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())) && point) {
      DWORD cookie = 0;
      if (SUCCEEDED(point->Advise(static_cast<IDispatch*>(m_pHostObject.Get()), &cookie))) {
        m_pConnectionPoint = std::move(point);
        m_dwEventCookie = cookie;
      }
    }
  }
}

void CWebBrowserUI::OnControlReleasing() {
  // From here on nothing the browser calls reaches the control or its handler.
  if (m_pHostObject) m_pHostObject->Detach();
  if (m_pConnectionPoint) {
    m_pConnectionPoint->Unadvise(m_dwEventCookie);
    m_pConnectionPoint.Reset();
    m_dwEventCookie = 0;
  }
  m_pWebBrowser.Reset();
  m_pHostObject.Reset();
}

HRESULT CWebBrowserUI::QueryHostService(REFGUID service, REFIID iid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (m_pHostObject && IsEqualGUID(service, SidDownloadManager())) return m_pHostObject->QueryInterface(iid, ppv);
  return CActiveXUI::QueryHostService(service, iid, ppv);
}

// ---- registration

namespace {
CControlUI* CreateActiveXControl() { return new CActiveXUI; }
CControlUI* CreateWebBrowserControl() { return new CWebBrowserUI; }
}  // namespace

namespace qv::activex {

void RegisterActiveXControls() {
  // The control is created by the name given here; the second name has to stay the same as the one
  // CWebBrowserUI::GetClass returns.
  qv::win::RegisterControlClass(u"ActiveX", &CreateActiveXControl);
  qv::win::RegisterControlClass(u"WebBrowser", &CreateWebBrowserControl);
}

}  // namespace qv::activex
