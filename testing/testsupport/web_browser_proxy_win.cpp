/*
 * Puts a forwarding IWebBrowser2 between a browser control and its real browser object, so that
 * tests can watch Refresh, hide type information and count refreshes made through a released
 * pointer. The public switches set globals of this file and install or remove Wrap in the control
 * class; Wrap then builds one proxy per call and records it in Kept. A proxy holds one reference
 * on the real object until its own count reaches zero, and afterwards stays allocated with m_pReal
 * null. Nothing here locks, so the switches and the browser calls belong on one thread.
 */
#include "testing/testsupport/web_browser_proxy_win.h"

#include <vector>

#include "toolkit/activex/webbrowser.h"

namespace qv::test {
namespace {

// Looked up at each Refresh instead of being stored per proxy, which is how a new observer reaches
// the proxies that already exist.
RefreshObserverFn g_observer = nullptr;
// Runs on for the whole process: no switch sets it back, so a test that wants its own count takes
// the difference of two readings.
int g_refreshesAfterRelease = 0;
// Copied into each proxy at construction; changing it later leaves existing proxies as they are.
bool g_hideTypeInformation = false;

// COM interfaces have no virtual destructor: a COM object is destroyed only by its own Release,
// never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class CWebBrowserProxy final : public IWebBrowser2 {
 public:
  // `real` must not be null, as it gets an AddRef at once. That reference is the proxy's own,
  // separate from the one the caller holds, and is given back in Release.
  CWebBrowserProxy(CWebBrowserUI* owner, IWebBrowser2* real) : m_pOwner(owner), m_pReal(real) { m_pReal->AddRef(); }
  // A copy would hold m_pReal without a reference of its own, and the real object would be
  // released twice for one AddRef.
  CWebBrowserProxy(const CWebBrowserProxy&) = delete;
  CWebBrowserProxy& operator=(const CWebBrowserProxy&) = delete;

  // IUnknown: the stand-in answers for the interfaces it implements and hands every other one out
  // from the real object. When the control lets go of it, it lets go of the real object, but stays
  // in memory (see Kept) so that a call through a stale pointer is counted instead of crashing.
  STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // These five interfaces form one inheritance chain ending in IWebBrowser2, so a single pointer
    // serves them all. Answering them here keeps a caller that asks for IDispatch or IWebBrowser2
    // on the proxy; forwarded, the query would return the real object and later Refresh calls
    // would pass unseen.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IWebBrowser) ||
        IsEqualIID(iid, IID_IWebBrowserApp) || IsEqualIID(iid, IID_IWebBrowser2)) {
      *ppv = static_cast<IWebBrowser2*>(this);
      // The caller owns the pointer it gets and must release it, so it counts as one more
      // reference.
      AddRef();
      return S_OK;
    }
    // After the last Release there is no real object left to ask; the result is cleared, as COM
    // requires of a failed query.
    if (!m_pReal) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    // An interface handed out here belongs to the real object: its references do not count in
    // m_nRefs, and calls through it do not pass the proxy.
    return m_pReal->QueryInterface(iid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_nRefs; }
  STDMETHODIMP_(ULONG) Release() override {
    // For example, Wrap returns the proxy with count 1 and a query for IDispatch makes it 2; the
    // first Release leaves 1, the second 0, and only then is the real object let go.
    const ULONG left = --m_nRefs;
    // The test of m_pReal makes this happen once: a later AddRef and Release through a stale
    // pointer bring the count back to 0 but find null here.
    if (left == 0 && m_pReal) {
      m_pReal->Release();  // the stand-in's own reference, taken when it was made
      // Null is the mark of a released proxy that Refresh and QueryInterface look for.
      m_pReal = nullptr;
    }
    return left;
  }

  STDMETHODIMP Refresh() override {
    // The observer is not told of a stale call, since the owner it would be given may no longer
    // exist.
    if (!m_pReal) {
      ++g_refreshesAfterRelease;
      return E_UNEXPECTED;
    }
    // The observer runs before the real call, so if it throws, the browser is not refreshed and
    // the exception goes to whoever called Refresh.
    if (g_observer) g_observer(m_pOwner);
    return m_pReal->Refresh();
  }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return m_pReal->GetTypeInfoCount(count); }
  // GetTypeInfoCount is still forwarded while information is hidden, so a caller can be told that
  // type information exists and then fail to get it.
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    if (m_bHideTypeInformation) {
      // Cleared so that a caller that looks at the pointer despite the error finds null, not an
      // uninitialised value.
      if (info) *info = nullptr;
      return TYPE_E_ELEMENTNOTFOUND;
    }
    return m_pReal->GetTypeInfo(index, lcid, info);
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return m_pReal->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  // A refresh asked for by dispatch id runs inside the real object and does not come through
  // Refresh above, so the observer does not hear of it.
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override {
    return m_pReal->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  }

  // IWebBrowser, IWebBrowserApp, IWebBrowser2: forwarded.
  STDMETHODIMP GoBack() override { return m_pReal->GoBack(); }
  // The forwarding methods pass arguments and HRESULT through untouched, so ownership of strings
  // and VARIANTs is the same as in a direct call. They use m_pReal directly and therefore belong
  // to the time before the last Release.
  STDMETHODIMP GoForward() override { return m_pReal->GoForward(); }
  STDMETHODIMP GoHome() override { return m_pReal->GoHome(); }
  STDMETHODIMP GoSearch() override { return m_pReal->GoSearch(); }
  STDMETHODIMP Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                        VARIANT* Headers) override {
    return m_pReal->Navigate(URL, Flags, TargetFrameName, PostData, Headers);
  }
  // Not reported to the observer: only the plain Refresh is.
  STDMETHODIMP Refresh2(VARIANT* Level) override { return m_pReal->Refresh2(Level); }
  STDMETHODIMP Stop() override { return m_pReal->Stop(); }
  // Objects returned by this and the next getters are handed on unwrapped; calls made through them
  // do not pass the proxy.
  STDMETHODIMP get_Application(IDispatch** ppDisp) override { return m_pReal->get_Application(ppDisp); }
  STDMETHODIMP get_Parent(IDispatch** ppDisp) override { return m_pReal->get_Parent(ppDisp); }
  STDMETHODIMP get_Container(IDispatch** ppDisp) override { return m_pReal->get_Container(ppDisp); }
  STDMETHODIMP get_Document(IDispatch** ppDisp) override { return m_pReal->get_Document(ppDisp); }
  STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL* pBool) override { return m_pReal->get_TopLevelContainer(pBool); }
  STDMETHODIMP get_Type(BSTR* Type) override { return m_pReal->get_Type(Type); }
  STDMETHODIMP get_Left(LONG* pl) override { return m_pReal->get_Left(pl); }
  STDMETHODIMP put_Left(LONG Left) override { return m_pReal->put_Left(Left); }
  STDMETHODIMP get_Top(LONG* pl) override { return m_pReal->get_Top(pl); }
  STDMETHODIMP put_Top(LONG Top) override { return m_pReal->put_Top(Top); }
  STDMETHODIMP get_Width(LONG* pl) override { return m_pReal->get_Width(pl); }
  STDMETHODIMP put_Width(LONG Width) override { return m_pReal->put_Width(Width); }
  STDMETHODIMP get_Height(LONG* pl) override { return m_pReal->get_Height(pl); }
  STDMETHODIMP put_Height(LONG Height) override { return m_pReal->put_Height(Height); }
  STDMETHODIMP get_LocationName(BSTR* LocationName) override { return m_pReal->get_LocationName(LocationName); }
  STDMETHODIMP get_LocationURL(BSTR* LocationURL) override { return m_pReal->get_LocationURL(LocationURL); }
  STDMETHODIMP get_Busy(VARIANT_BOOL* pBool) override { return m_pReal->get_Busy(pBool); }
  STDMETHODIMP Quit() override { return m_pReal->Quit(); }
  STDMETHODIMP ClientToWindow(int* pcx, int* pcy) override { return m_pReal->ClientToWindow(pcx, pcy); }
  STDMETHODIMP PutProperty(BSTR Property, VARIANT vtValue) override { return m_pReal->PutProperty(Property, vtValue); }
  STDMETHODIMP GetProperty(BSTR Property, VARIANT* pvtValue) override {
    return m_pReal->GetProperty(Property, pvtValue);
  }
  STDMETHODIMP get_Name(BSTR* Name) override { return m_pReal->get_Name(Name); }
  STDMETHODIMP get_HWND(SHANDLE_PTR* pHWND) override { return m_pReal->get_HWND(pHWND); }
  STDMETHODIMP get_FullName(BSTR* FullName) override { return m_pReal->get_FullName(FullName); }
  STDMETHODIMP get_Path(BSTR* Path) override { return m_pReal->get_Path(Path); }
  STDMETHODIMP get_Visible(VARIANT_BOOL* pBool) override { return m_pReal->get_Visible(pBool); }
  STDMETHODIMP put_Visible(VARIANT_BOOL Value) override { return m_pReal->put_Visible(Value); }
  STDMETHODIMP get_StatusBar(VARIANT_BOOL* pBool) override { return m_pReal->get_StatusBar(pBool); }
  STDMETHODIMP put_StatusBar(VARIANT_BOOL Value) override { return m_pReal->put_StatusBar(Value); }
  STDMETHODIMP get_StatusText(BSTR* StatusText) override { return m_pReal->get_StatusText(StatusText); }
  STDMETHODIMP put_StatusText(BSTR StatusText) override { return m_pReal->put_StatusText(StatusText); }
  STDMETHODIMP get_ToolBar(int* Value) override { return m_pReal->get_ToolBar(Value); }
  STDMETHODIMP put_ToolBar(int Value) override { return m_pReal->put_ToolBar(Value); }
  STDMETHODIMP get_MenuBar(VARIANT_BOOL* Value) override { return m_pReal->get_MenuBar(Value); }
  STDMETHODIMP put_MenuBar(VARIANT_BOOL Value) override { return m_pReal->put_MenuBar(Value); }
  STDMETHODIMP get_FullScreen(VARIANT_BOOL* pbFullScreen) override { return m_pReal->get_FullScreen(pbFullScreen); }
  STDMETHODIMP put_FullScreen(VARIANT_BOOL bFullScreen) override { return m_pReal->put_FullScreen(bFullScreen); }
  STDMETHODIMP Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                         VARIANT* Headers) override {
    return m_pReal->Navigate2(URL, Flags, TargetFrameName, PostData, Headers);
  }
  STDMETHODIMP QueryStatusWB(OLECMDID cmdID, OLECMDF* pcmdf) override { return m_pReal->QueryStatusWB(cmdID, pcmdf); }
  STDMETHODIMP ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) override {
    return m_pReal->ExecWB(cmdID, cmdexecopt, pvaIn, pvaOut);
  }
  STDMETHODIMP ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow, VARIANT* pvarSize) override {
    return m_pReal->ShowBrowserBar(pvaClsid, pvarShow, pvarSize);
  }
  STDMETHODIMP get_ReadyState(READYSTATE* plReadyState) override { return m_pReal->get_ReadyState(plReadyState); }
  STDMETHODIMP get_Offline(VARIANT_BOOL* pbOffline) override { return m_pReal->get_Offline(pbOffline); }
  STDMETHODIMP put_Offline(VARIANT_BOOL bOffline) override { return m_pReal->put_Offline(bOffline); }
  STDMETHODIMP get_Silent(VARIANT_BOOL* pbSilent) override { return m_pReal->get_Silent(pbSilent); }
  STDMETHODIMP put_Silent(VARIANT_BOOL bSilent) override { return m_pReal->put_Silent(bSilent); }
  STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL* pbRegister) override {
    return m_pReal->get_RegisterAsBrowser(pbRegister);
  }
  STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL bRegister) override {
    return m_pReal->put_RegisterAsBrowser(bRegister);
  }
  STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL* pbRegister) override {
    return m_pReal->get_RegisterAsDropTarget(pbRegister);
  }
  STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL bRegister) override {
    return m_pReal->put_RegisterAsDropTarget(bRegister);
  }
  STDMETHODIMP get_TheaterMode(VARIANT_BOOL* pbRegister) override { return m_pReal->get_TheaterMode(pbRegister); }
  STDMETHODIMP put_TheaterMode(VARIANT_BOOL bRegister) override { return m_pReal->put_TheaterMode(bRegister); }
  STDMETHODIMP get_AddressBar(VARIANT_BOOL* Value) override { return m_pReal->get_AddressBar(Value); }
  STDMETHODIMP put_AddressBar(VARIANT_BOOL Value) override { return m_pReal->put_AddressBar(Value); }
  STDMETHODIMP get_Resizable(VARIANT_BOOL* Value) override { return m_pReal->get_Resizable(Value); }
  STDMETHODIMP put_Resizable(VARIANT_BOOL Value) override { return m_pReal->put_Resizable(Value); }

 private:
  // Not owned and not dereferenced here; it only tells the observer which control is meant.
  CWebBrowserUI* m_pOwner;
  // Holds one reference from construction to the last Release, then null.
  IWebBrowser2* m_pReal;
  // Starts at 1 for the pointer that Wrap returns.
  ULONG m_nRefs = 1;
  const bool m_bHideTypeInformation = g_hideTypeInformation;  // as asked when it was made
};

#pragma GCC diagnostic pop

// Every stand-in handed out, for the whole test process: a stale pointer must still find one.
std::vector<CWebBrowserProxy*>& Kept() {
  // Holds plain pointers that nothing deletes, so each proxy outlives its last Release; destroying
  // the list at exit frees the list alone.
  static std::vector<CWebBrowserProxy*> kept;
  return kept;
}

// Has the signature the control class expects of a wrapper. The result carries one reference for
// the receiver, and the reference the caller holds on `real` is left untouched.
IWebBrowser2* Wrap(CWebBrowserUI* owner, IWebBrowser2* real) {
  auto* proxy = new CWebBrowserProxy(owner, real);
  Kept().push_back(proxy);
  return proxy;
}

}  // namespace

// Leaves g_hideTypeInformation alone, so it can be combined with HideBrowserTypeInformation in
// either order. With a null observer the proxies are still made and still count stale refreshes.
void ObserveBrowserRefresh(RefreshObserverFn observer) {
  g_observer = observer;
  CWebBrowserUI::SetBrowserObjectWrapperForTest(&Wrap);
}

// Keeps the current observer; proxies made before this call go on giving out type information.
void HideBrowserTypeInformation() {
  g_hideTypeInformation = true;
  CWebBrowserUI::SetBrowserObjectWrapperForTest(&Wrap);
}

// Undoes both switches at once. Proxies that were made with hidden type information keep hiding
// it, and the count of stale refreshes is kept.
void StopObservingBrowserRefresh() {
  g_observer = nullptr;
  g_hideTypeInformation = false;
  CWebBrowserUI::SetBrowserObjectWrapperForTest(nullptr);
}

int RefreshesAfterRelease() { return g_refreshesAfterRelease; }

}  // namespace qv::test
