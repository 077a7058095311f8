// The web-browser control (element "WebBrowser") and the interface through which it reports its
// browser's events and asks its host questions.
//
// CWebBrowserUI hosts the Internet Explorer WebBrowser control (its class comes from the layout's
// `clsid`). When the browser object is created the control subscribes to DWebBrowserEvents2; each
// event below arrives synchronously on the user-interface thread and goes to the attached handler;
// the control then answers the browser with S_OK. The status-text event (102) is accepted and
// ignored; every other event is refused with DISP_E_MEMBERNOTFOUND.
//
// A page's request for a new window comes as NewWindow2 on every browser and, from Internet
// Explorer 6 on Windows XP SP2 on, as NewWindow3 too: NewWindow2 first, then NewWindow3 unless
// NewWindow2 was cancelled. So each request is decided once, by one handler operation:
//   - a browser whose event interface has NewWindow3 (its type information says so when the
//     browser object is created): NewWindow2 is left alone (nothing is called, the cancel flag
//     untouched) and the NewWindow3 behind it goes to OnNewWindow, which decides;
//   - a browser without it: NewWindow2 goes to OnNewWindow2, which decides;
//   - a NewWindow2 right after a NewWindow3 (the other order) belongs to the request NewWindow3
//     decided: it gets the same cancel flag and no handler call.
//
// By-reference arguments are references to the event's own parameter pointers: what the handler
// writes through them (for example VARIANT_TRUE through the cancel flag) is what the browser sees
// when the event returns.
//
// At every NavigateComplete2 the control first installs itself as the UI handler of the browser's
// current document (get_Document, ICustomDoc::SetUIHandler) and then calls OnNavigateComplete. From
// then on that document's IDocHostUIHandler calls go to the handler's host operations below and
// their results go back to the browser unchanged. Until then the control's site answers by itself:
// E_NOTIMPL for the context menu (the browser's own menu), and host information with
// DOCHOSTUIFLAG_NO3DBORDER and DOCHOSTUIFLAG_DPI_AWARE. The download-manager host service (IDownloadManager) goes to
// OnDownload.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <urlmon.h>

#include "toolkit/activex/activex.h"
#include "toolkit/base/toolkit_messages.h"

// One browser control's events and host questions. It has no data and no virtual destructor: a
// handler is a member of the window that owns the control and dies with it. The destructor is
// protected so that nobody deletes a handler through this interface; declare handler classes
// `final` (or give them a protected destructor) to keep -Wnon-virtual-dtor quiet.
//
// The defaults do nothing and give the results stated; out pointers that a default supplies
// nothing for are set to null.
class CWebBrowserEventHandler {
 public:
  // BeforeNavigate2 (250): any navigation, top-level or in a frame, before it starts.
  virtual void OnBeforeNavigate(IDispatch* pDisp, VARIANT*& url, VARIANT*& flags, VARIANT*& targetFrameName,
                                VARIANT*& postData, VARIANT*& headers, VARIANT_BOOL*& cancel) {
    (void)pDisp, (void)url, (void)flags, (void)targetFrameName, (void)postData, (void)headers, (void)cancel;
  }
  // NavigateError (271).
  virtual void OnNavigateError(IDispatch* pDisp, VARIANT*& url, VARIANT*& targetFrameName, VARIANT*& statusCode,
                               VARIANT_BOOL*& cancel) {
    (void)pDisp, (void)url, (void)targetFrameName, (void)statusCode, (void)cancel;
  }
  // NavigateComplete2 (252), after the control has installed itself as the document's UI handler.
  virtual void OnNavigateComplete(IDispatch* pDisp, VARIANT*& url) { (void)pDisp, (void)url; }
  // No event is routed to it; a handler that overrides it is never called.
  virtual void OnReservedEvent(LONG nArg1, LONG nArg2) { (void)nArg1, (void)nArg2; }
  // NewWindow3 (273): a page asks for a new window. ppDisp is the event's pointer for the new
  // window's dispatch interface.
  virtual void OnNewWindow(IDispatch** ppDisp, VARIANT_BOOL*& cancel, DWORD dwFlags, BSTR bstrUrlContext,
                           BSTR bstrUrl) {
    (void)ppDisp, (void)cancel, (void)dwFlags, (void)bstrUrlContext, (void)bstrUrl;
  }
  // CommandStateChange (105).
  virtual void OnCommandStateChange(long command, VARIANT_BOOL enable) { (void)command, (void)enable; }
  // DocumentComplete (259). Afterwards the control posts WM_USER + 601 to its notification window
  // if the browser's ready state is complete.
  virtual void OnDocumentComplete(IDispatch* pDisp, VARIANT* url) { (void)pDisp, (void)url; }

  // IDocHostUIHandler, once the control is the document's UI handler.
  virtual HRESULT OnShowContextMenu(DWORD dwID, POINT* pptPosition, IUnknown* pCommandTarget, IDispatch* pDispObject) {
    (void)dwID, (void)pptPosition, (void)pCommandTarget, (void)pDispObject;
    return S_OK;  // no menu
  }
  virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) {
    (void)pInfo;
    return S_OK;  // structure untouched
  }
  virtual HRESULT OnShowUI(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                           IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) {
    (void)dwID, (void)pActiveObject, (void)pCommandTarget, (void)pFrame, (void)pDoc;
    return S_OK;
  }
  virtual HRESULT OnHideUI() { return S_OK; }
  virtual HRESULT OnUpdateUI() { return S_OK; }
  virtual HRESULT OnEnableModeless(BOOL fEnable) {
    (void)fEnable;
    return S_OK;
  }
  virtual HRESULT OnDocWindowActivation(BOOL fActivate) {
    (void)fActivate;
    return S_OK;
  }
  virtual HRESULT OnFrameWindowActivation(BOOL fActivate) {
    (void)fActivate;
    return S_OK;
  }
  virtual HRESULT OnResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) {
    (void)prcBorder, (void)pUIWindow, (void)fFrameWindow;
    return S_OK;
  }
  virtual HRESULT OnTranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) {
    (void)lpMsg, (void)pguidCmdGroup, (void)nCmdID;
    return S_FALSE;  // the browser handles the key itself
  }
  virtual HRESULT OnGetOptionKeyPath(LPOLESTR* pchKey, DWORD dwReserved) {
    (void)dwReserved;
    if (pchKey) *pchKey = nullptr;  // no key supplied
    return S_OK;
  }
  virtual HRESULT OnGetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) {
    (void)pDropTarget;
    if (ppDropTarget) *ppDropTarget = nullptr;
    return E_NOTIMPL;
  }
  virtual HRESULT OnGetExternal(IDispatch** ppDispatch) {
    if (ppDispatch) *ppDispatch = nullptr;  // no external object
    return E_NOTIMPL;
  }
  virtual HRESULT OnTranslateUrl(DWORD dwTranslate, OLECHAR* pchURLIn, OLECHAR** ppchURLOut) {
    (void)dwTranslate, (void)pchURLIn;
    if (ppchURLOut) *ppchURLOut = nullptr;  // no new address supplied
    return S_OK;
  }
  virtual HRESULT OnFilterDataObject(IDataObject* pDO, IDataObject** ppDORet) {
    (void)pDO;
    if (ppDORet) *ppDORet = nullptr;  // no replacement supplied
    return S_OK;
  }

  // A download request in the shape of IDownloadManager::Download (a host service of the control).
  virtual HRESULT OnDownload(IMoniker* pmk, IBindCtx* pbc, DWORD dwBindVerb, LONG grfBINDF, BINDINFO* pBindInfo,
                             LPCOLESTR pszHeaders, LPCOLESTR pszRedir, UINT uiCP) {
    (void)pmk, (void)pbc, (void)dwBindVerb, (void)grfBINDF, (void)pBindInfo, (void)pszHeaders, (void)pszRedir,
        (void)uiCP;
    return S_OK;
  }

  // NewWindow2 (251): a page asks for a new window on a browser that does not tell the request
  // with NewWindow3 as well (Internet Explorer 6 before Windows XP SP2). It carries no address.
  // Where the browser has NewWindow3, the control leaves a NewWindow2 to the NewWindow3 that
  // follows it and does not call this (see CWebBrowserUI).
  virtual void OnNewWindow2(IDispatch** ppDisp, VARIANT_BOOL*& cancel) { (void)ppDisp, (void)cancel; }

 protected:
  CWebBrowserEventHandler() = default;
  CWebBrowserEventHandler(const CWebBrowserEventHandler&) = default;
  CWebBrowserEventHandler& operator=(const CWebBrowserEventHandler&) = default;
  ~CWebBrowserEventHandler() = default;
};

class CWebBrowserHost;

// Notices posted to the notification window (wParam 0, lParam 0).
constexpr UINT WM_WEBBROWSER_NAVIGATED = QV_MSG_BROWSER_NAVIGATED;  // after each navigate operation
constexpr UINT WM_WEBBROWSER_DOCUMENTDONE =
    QV_MSG_BROWSER_DOCUMENT_DONE;  // after DocumentComplete, ready state complete

class CWebBrowserUI : public CActiveXUI {
 public:
  CWebBrowserUI();
  ~CWebBrowserUI() override;

  std::u16string_view GetClass() const override;          // "WebBrowser"
  void* GetInterface(std::u16string_view name) override;  // "WebBrowser": this control

  // The handler that receives events and host questions; not owned; null at first. Attaching one
  // replaces the previous one.
  void SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) { m_pEventHandler = handler; }
  CWebBrowserEventHandler* GetWebBrowserEventHandler() const { return m_pEventHandler; }

  // The window that receives the notices above; not owned; null at first (no notices).
  void SetNotifyWindow(HWND hWnd) { m_hNotifyWnd = hWnd; }
  HWND GetNotifyWindow() const { return m_hNotifyWnd; }

  // IWebBrowser2::Navigate2 with the address as a VT_BSTR VARIANT and no flags, target frame, post
  // data or headers, then the WM_WEBBROWSER_NAVIGATED notice. Nothing when the browser object does
  // not exist (or the address is null). The result is not reported.
  void Navigate(const wchar_t* url);

  // The hosted browser's IWebBrowser2 (not AddRef'ed; owned by the control), or null until the
  // browser object has been created.
  IWebBrowser2* GetWebBrowser2() const { return m_pWebBrowser.Get(); }

  // The control's DWebBrowserEvents2 sink as the browser sees it (AddRef'ed), or null while the
  // browser object does not exist. What the browser calls through it is what the handler receives.
  IDispatch* GetEventSink() const;

  // Whether the browser tells new-window requests with NewWindow3 after NewWindow2: read from the
  // browser's type information when the browser object is created (false when it cannot be read,
  // so that NewWindow2 alone decides). Tests state it to drive both kinds of browser.
  bool FiresNewWindow3() const { return m_bFiresNewWindow3; }
  void SetFiresNewWindow3(bool fires) { m_bFiresNewWindow3 = fires; }
  // Tests count what is asked of the browser object at the object: a wrapper set here is given
  // each control's IWebBrowser2 as soon as the browser object exists and returns the pointer the
  // control keeps and hands out instead (with a reference the control owns; the wrapper takes its
  // own on the real object). Null, the default: the object itself.
  using BrowserObjectWrapperFn = IWebBrowser2* (*)(CWebBrowserUI* owner, IWebBrowser2* browser);
  static void SetBrowserObjectWrapperForTest(BrowserObjectWrapperFn wrapper);

 protected:
  CActiveXSite* CreateSite() override;
  void OnControlCreated() override;
  void OnControlReleasing() override;
  HRESULT QueryHostService(REFGUID service, REFIID iid, void** ppv) override;

 private:
  friend class CWebBrowserHost;

  CWebBrowserEventHandler* m_pEventHandler = nullptr;
  HWND m_hNotifyWnd = nullptr;
  qv::com::ComPtr<IWebBrowser2> m_pWebBrowser;
  qv::com::ComPtr<CWebBrowserHost> m_pHostObject;  // event sink, document UI handler, download manager
  qv::com::ComPtr<IConnectionPoint> m_pConnectionPoint;
  DWORD m_dwEventCookie = 0;
  bool m_bFiresNewWindow3 = false;
};
