// Browser events fed to a browser control's DWebBrowserEvents2 sink the way the browser object
// delivers them (IDispatch::Invoke, arguments reversed, by-reference parameters as pointers to
// the event's own variables), and the document's host questions asked through the sink's
// IDocHostUIHandler, the interface a document calls once the control is its UI handler.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <mshtmhst.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

// NewWindow3 (273): a page asks for a window for `url`. Returns Invoke's result; *cancel is what
// the browser would see afterwards.
HRESULT FireNewWindow3(IDispatch* sink, const std::wstring& url, const std::wstring& referrer, VARIANT_BOOL* cancel);

// NewWindow2 (251): a page asks for a new window (no address). Returns Invoke's result; *cancel is
// what the browser would see afterwards.
HRESULT FireNewWindow2(IDispatch* sink, VARIANT_BOOL* cancel);

// One new-window request as a browser tells it: its events in `order`, "2" (NewWindow2 alone, a
// browser without NewWindow3: Internet Explorer 6 before Windows XP SP2), "23" (NewWindow2, then
// NewWindow3, as later browsers send them) or "32"; and whether Internet Explorer should open
// for it.
struct NewWindowRequest {
  const char* label;
  bool firesNewWindow3;  // what the control is told of its browser
  const char* order;
  std::wstring address;  // NewWindow3's address
  bool opens;
};
// Fires each request at the control's sink after setFiresNewWindow3, and expects: NewWindow3
// cancelled; NewWindow2 cancelled unless it comes first on a browser with NewWindow3 (left for
// it); expectStageUnchanged() holding; and exactly one Internet Explorer start for each request
// that opens, maximised, with its address, in order.
void ExpectNewWindowRequestsDecidedOnce(IDispatch* sink, const std::function<void(bool)>& setFiresNewWindow3,
                                        const std::vector<NewWindowRequest>& requests, const std::wstring& referrer,
                                        const std::function<void()>& expectStageUnchanged);

// BeforeNavigate2 (250) of `navigator` (the top browser's dispatch, or a frame's) to `url`.
HRESULT FireBeforeNavigate2(IDispatch* sink, IDispatch* navigator, const std::wstring& url, VARIANT_BOOL* cancel);

// NavigateError (271) of `navigator` for `url` with that status code (VT_I4).
HRESULT FireNavigateError(IDispatch* sink, IDispatch* navigator, const std::wstring& url, LONG status);

// NavigateComplete2 (252) of `navigator` for `url`.
HRESULT FireNavigateComplete2(IDispatch* sink, IDispatch* navigator, const std::wstring& url);

// The sink's IDocHostUIHandler (AddRef'ed), or null.
IDocHostUIHandler* DocHostUIHandlerOf(IDispatch* sink);

// Test expectations on the host info the sink's IDocHostUIHandler gives every browser of the
// launcher: no 3D border, no scroll bars, DPI aware, the default double click, the style sheet and
// namespace left as the caller had them.
void ExpectLauncherHostInfo(IDispatch* sink);

// COM interfaces have no virtual destructor: the object lives as long as the test that made it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// A dispatch object of its own, standing for a frame of the page: not the top browser's.
class FrameDispatch final : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// A second DWebBrowserEvents2 sink of a browser object, beside the control's own: advised on the
// browser's connection point while it lives, it records the number of every event the browser
// fires, in order. The browser begins every navigation on the thread it lives on
// (BeforeNavigate2, DownloadBegin) before any request leaves for the network.
class BrowserEventRecorder final : public IDispatch {
 public:
  explicit BrowserEventRecorder(IUnknown* browser);
  ~BrowserEventRecorder();
  BrowserEventRecorder(const BrowserEventRecorder&) = delete;
  BrowserEventRecorder& operator=(const BrowserEventRecorder&) = delete;
  bool advised() const { return m_dwCookie != 0; }
  // How many of the recorded events begin a navigation (BeforeNavigate2 250, DownloadBegin 106).
  int NavigationsBegun() const;
  std::vector<DISPID> events;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    events.push_back(id);
    return S_OK;
  }

 private:
  IConnectionPoint* m_pPoint = nullptr;
  DWORD m_dwCookie = 0;
};
#pragma GCC diagnostic pop

}  // namespace qv::test
