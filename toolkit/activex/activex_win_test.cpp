// The ActiveX host and the web-browser control under Wine.
//
// The browser control exists under Wine and navigates, but no HTML engine is installed, so pages
// never render: the browser is driven by programmatic navigation, and the events that need a page
// are delivered by calling the control's event sink the way the browser calls it. The generic host
// is also exercised with an in-process control of the test's own (FakeControl), which records what
// the host does to it.
#include <windows.h>
#include <ole2.h>
#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/activex/activex.h"
#include "toolkit/activex/site.h"
#include "toolkit/activex/webbrowser.h"
#include "toolkit/win/uilib.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/web_browser_proxy_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/wine_differs.h"

namespace {

// Also the class that "Shell.Explorer.2" is expected to resolve to in ClassAttributeForms, so the
// registry form and the programmatic identifier are checked against one value.
const CLSID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// The test's own control class (registered in-process for this thread only).
const CLSID kClsidFake = {0x5E0C6F2A, 0x7A51, 0x4C1B, {0x9D, 0x0E, 0x3A, 0x1F, 0x2B, 0x4C, 0x5D, 0x6E}};

// Cuts each wide character down to one char, so only ASCII text comes through unchanged. The
// addresses and headers compared in these tests are ASCII.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Puts each entry on a line of its own, indented by two spaces. Tests compare the joined text of
// two lists, so a failure prints both lists in full; an empty list gives an empty string.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += "  " + s + "\n";
  return out;
}

// Compares whole entries, not prefixes: counting "GetWindow" finds neither "GetWindowContext" nor
// "GetWindow [detached]".
size_t CountOf(const std::vector<std::string>& log, const std::string& entry) {
  return size_t(std::count(log.begin(), log.end(), entry));
}

// ---------------------------------------------------------------- recording site

// What the site objects of the browsers were asked, and how many are alive.
struct SiteLog {
  // One entry per site call, in the order in which the calls returned: a call made while another
  // one is still running is logged before the outer one.
  std::vector<std::string> calls;
  // Goes up in the constructor of RecordingSite and down in its destructor, so 0 after a window
  // was closed proves that nobody still holds a site.
  int live = 0;
  // A borrowed pointer to the newest site, without a reference of its own; the destructor clears
  // it when that very site goes away.
  class RecordingSite* last = nullptr;
};
// Shared by all sites of the process. The fixture clears only the calls before a test, so a site
// leaked by one test still shows in the live count of the next.
SiteLog g_sites;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Each override lets CWebBrowserSite answer first and then logs the call with the unchanged
// result, so the browser sees the behaviour of the real site. Methods that are not overridden here
// leave no trace in the log.
class RecordingSite final : public CWebBrowserSite {
 public:
  explicit RecordingSite(CActiveXUI* owner) : CWebBrowserSite(owner) {
    ++g_sites.live;
    g_sites.last = this;
  }

  STDMETHODIMP GetWindow(HWND* phwnd) override { return Rec("GetWindow", CWebBrowserSite::GetWindow(phwnd)); }
  STDMETHODIMP CanInPlaceActivate() override {
    return Rec("CanInPlaceActivate", CWebBrowserSite::CanInPlaceActivate());
  }
  STDMETHODIMP OnInPlaceActivate() override { return Rec("OnInPlaceActivate", CWebBrowserSite::OnInPlaceActivate()); }
  STDMETHODIMP OnUIActivate() override { return Rec("OnUIActivate", CWebBrowserSite::OnUIActivate()); }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    return Rec("GetWindowContext", CWebBrowserSite::GetWindowContext(f, d, pos, clip, info));
  }
  STDMETHODIMP OnInPlaceDeactivate() override {
    return Rec("OnInPlaceDeactivate", CWebBrowserSite::OnInPlaceDeactivate());
  }
  STDMETHODIMP OnUIDeactivate(BOOL undoable) override {
    return Rec("OnUIDeactivate", CWebBrowserSite::OnUIDeactivate(undoable));
  }
  STDMETHODIMP OnPosRectChange(LPCRECT rc) override {
    return Rec("OnPosRectChange", CWebBrowserSite::OnPosRectChange(rc));
  }
  STDMETHODIMP ShowObject() override { return Rec("ShowObject", CWebBrowserSite::ShowObject()); }
  STDMETHODIMP QueryService(REFGUID sid, REFIID riid, void** ppv) override {
    return Rec("QueryService", CWebBrowserSite::QueryService(sid, riid, ppv));
  }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    return Rec("GetHostInfo", CWebBrowserSite::GetHostInfo(info));
  }
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ei,
                      UINT* argErr) override {
    // The answer is needed before the entry can be written, as its text holds the value: a FALSE
    // answer for -5502 becomes "Ambient -5502 = FALSE", while a refused property or one that is
    // not boolean is logged by its number alone.
    HRESULT hr = CWebBrowserSite::Invoke(id, riid, lcid, flags, dp, result, ei, argErr);
    std::string entry = "Ambient " + std::to_string(id);
    if (hr == S_OK && result && result->vt == VT_BOOL) entry += result->boolVal ? " = TRUE" : " = FALSE";
    return Rec(entry, hr);
  }

 private:
  // Private, so a site cannot be placed on the stack or deleted directly; it goes away through its
  // reference count.
  ~RecordingSite() override {
    --g_sites.live;
    // A newer site may have taken the pointer over in the meantime; clearing it then would lose a
    // living site.
    if (g_sites.last == this) g_sites.last = nullptr;
  }
  HRESULT Rec(const std::string& name, HRESULT hr) {
    // The owner is looked at after the base class has answered. A site whose control has let go of
    // it gets the suffix, which CheckCalls reports as an error and which also keeps the entry from
    // matching a required call.
    g_sites.calls.push_back(GetOwner() ? name : name + " [detached]");
    return hr;
  }
};

#pragma GCC diagnostic pop

// What a test makes the control's host services throw (nothing while empty).
std::function<void()> g_hostServiceThrows;

// The browser control with the recording site: registered over "WebBrowser" for these tests.
class RecordingBrowserUI final : public CWebBrowserUI {
 protected:
  // The new site starts with the one reference that CActiveXUI::CreateControl takes over, so
  // nothing is released here.
  CActiveXSite* CreateSite() override { return new RecordingSite(this); }
  HRESULT QueryHostService(REFGUID service, REFIID iid, void** ppv) override {
    // An empty std::function would throw std::bad_function_call when called, hence the check. A
    // set one throws from here through the site method that asked for the service, which is the
    // path the exception test needs.
    if (g_hostServiceThrows) g_hostServiceThrows();
    return CWebBrowserUI::QueryHostService(service, iid, ppv);
  }
};

// A plain function because the control registry is given its address; the fixture registers it
// over the entry for "WebBrowser".
CControlUI* CreateRecordingBrowser() { return new RecordingBrowserUI; }

// ---------------------------------------------------------------- recording handler

class RecordingHandler final : public CWebBrowserEventHandler {
 public:
  // One entry per call, name first and then the arguments worth comparing, so one string
  // comparison checks the method, its arguments and the order.
  std::vector<std::string> events;
  // While empty nothing is cancelled; the emptiness has to be tested separately because find with
  // an empty text matches every address.
  std::wstring cancelContaining;  // BeforeNavigate: cancel addresses containing this text
  bool newWindowCancels = true;   // NewWindow: the decision it writes through the cancel flag
  // Arguments seen last.
  IDispatch* disp = nullptr;
  // These hold the addresses of the references themselves, not of the variants. Comparing them
  // with the slots in the event's argument array proves that the handler works on the event's own
  // parameters and not on copies. They are of use only as long as that array exists.
  VARIANT** urlRef = nullptr;
  VARIANT** flagsRef = nullptr;
  VARIANT** frameRef = nullptr;
  VARIANT** postRef = nullptr;
  VARIANT** headersRef = nullptr;
  VARIANT** statusRef = nullptr;
  VARIANT_BOOL** cancelRef = nullptr;
  IDispatch** newWindowDisp = nullptr;
  DWORD newWindowFlags = 0;
  std::wstring urlText, contextText;
  // VT_ILLEGAL stands for an address argument that was null or has not been seen yet, which no
  // real variant type can be confused with.
  VARTYPE urlType = VT_ILLEGAL;
  VARIANT* docUrl = nullptr;
  long command = 0;
  VARIANT_BOOL enable = VARIANT_FALSE;
  // Results of the host operations; HRESULT of each operation's index in the interface.
  bool customResults = false;
  // Gives each operation a success code of its own: index 9 gives 0x00040209. It differs from
  // S_OK, S_FALSE and the failure codes, so a result that is changed or mapped on its way back to
  // the caller shows up.
  static HRESULT ResultFor(int index) { return MAKE_HRESULT(0, FACILITY_ITF, 0x200 + index); }

  void OnBeforeNavigate(IDispatch* pDisp, VARIANT*& url, VARIANT*& flags, VARIANT*& frame, VARIANT*& post,
                        VARIANT*& headers, VARIANT_BOOL*& cancel) override {
    disp = pDisp, urlRef = &url, flagsRef = &flags, frameRef = &frame, postRef = &post, headersRef = &headers;
    cancelRef = &cancel;
    urlType = url ? url->vt : VARTYPE(VT_ILLEGAL);
    // Only a string variant with a non-null pointer is read. A null BSTR means an empty string,
    // but assigning it to std::wstring would be undefined.
    urlText = url && url->vt == VT_BSTR && url->bstrVal ? url->bstrVal : L"";
    events.push_back("BeforeNavigate " + Narrow(urlText));
    // Written only to cancel; otherwise the flag stays as the caller sent it. The event is
    // recorded either way, so a cancelled navigation still appears in the list.
    if (!cancelContaining.empty() && urlText.find(cancelContaining) != std::wstring::npos) *cancel = VARIANT_TRUE;
  }
  void OnNavigateError(IDispatch* pDisp, VARIANT*& url, VARIANT*& frame, VARIANT*& status,
                       VARIANT_BOOL*& cancel) override {
    // The cancel flag is recorded but never written, so an error keeps its default course.
    disp = pDisp, urlRef = &url, frameRef = &frame, statusRef = &status, cancelRef = &cancel;
    urlText = url && url->vt == VT_BSTR && url->bstrVal ? url->bstrVal : L"";
    events.push_back("NavigateError " + Narrow(urlText));
  }
  void OnNavigateComplete(IDispatch* pDisp, VARIANT*& url) override {
    disp = pDisp, urlRef = &url;
    events.push_back("NavigateComplete");
  }
  void OnNewWindow(IDispatch** ppDisp, VARIANT_BOOL*& cancel, DWORD flags, BSTR context, BSTR url) override {
    // The flag is set both ways below, unlike in OnBeforeNavigate, so that a decision to let the
    // window through is as definite as one to cancel it.
    newWindowDisp = ppDisp, cancelRef = &cancel, newWindowFlags = flags;
    contextText = context ? context : L"";
    urlText = url ? url : L"";
    *cancel = newWindowCancels ? VARIANT_TRUE : VARIANT_FALSE;
    events.push_back("NewWindow " + Narrow(urlText));
  }
  void OnNewWindow2(IDispatch** ppDisp, VARIANT_BOOL*& cancel) override {
    // This older event carries neither flags nor addresses, so its entry is the bare name, and its
    // decision is to cancel in every case.
    newWindowDisp = ppDisp, cancelRef = &cancel;
    *cancel = VARIANT_TRUE;
    events.push_back("NewWindow2");
  }
  void OnCommandStateChange(long cmd, VARIANT_BOOL en) override {
    command = cmd, enable = en;
    events.push_back("CommandStateChange " + std::to_string(cmd));
  }
  void OnDocumentComplete(IDispatch* pDisp, VARIANT* url) override {
    disp = pDisp, docUrl = url;
    events.push_back("DocumentComplete");
  }

  HRESULT OnShowContextMenu(DWORD id, POINT* pt, IUnknown* target, IDispatch* obj) override {
    // A null point is logged as -1, so a call without a position neither crashes nor looks like a
    // click at 0.
    events.push_back("ShowContextMenu " + std::to_string(id) + " " + std::to_string(pt ? pt->x : -1));
    (void)target, (void)obj;
    return customResults ? ResultFor(0) : CWebBrowserEventHandler::OnShowContextMenu(id, pt, target, obj);
  }
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override {
    events.push_back("GetHostInfo");
    // Without custom results the interface's own default answers, and the structure is left to it.
    // With them the flags written below differ from those the site gives by itself, so the caller
    // can tell who answered.
    if (!customResults) return CWebBrowserEventHandler::OnGetHostInfo(info);
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    return ResultFor(1);
  }
  HRESULT OnShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                   IOleInPlaceUIWindow*) override {
    events.push_back("ShowUI");
    return customResults ? ResultFor(2) : S_OK;
  }
  HRESULT OnHideUI() override { return Named("HideUI", 3); }
  HRESULT OnUpdateUI() override { return Named("UpdateUI", 4); }
  HRESULT OnEnableModeless(BOOL f) override { return Named("EnableModeless " + std::to_string(f), 5); }
  HRESULT OnDocWindowActivation(BOOL f) override { return Named("DocWindowActivation " + std::to_string(f), 6); }
  HRESULT OnFrameWindowActivation(BOOL f) override { return Named("FrameWindowActivation " + std::to_string(f), 7); }
  HRESULT OnResizeBorder(LPCRECT rc, IOleInPlaceUIWindow*, BOOL f) override {
    return Named("ResizeBorder " + std::to_string(rc ? rc->right : -1) + " " + std::to_string(f), 8);
  }
  HRESULT OnTranslateAccelerator(LPMSG msg, const GUID*, DWORD id) override {
    // The key is logged as a number: Tab with command 77 gives "TranslateAccelerator 9 77". The
    // answer without custom results is S_FALSE, meaning not consumed.
    events.push_back("TranslateAccelerator " + std::to_string(msg ? msg->wParam : 0) + " " + std::to_string(id));
    return customResults ? ResultFor(9) : S_FALSE;
  }
  HRESULT OnGetOptionKeyPath(LPOLESTR* key, DWORD dw) override {
    events.push_back("GetOptionKeyPath");
    return customResults ? ResultFor(10) : CWebBrowserEventHandler::OnGetOptionKeyPath(key, dw);
  }
  HRESULT OnGetDropTarget(IDropTarget* t, IDropTarget** out) override {
    events.push_back("GetDropTarget");
    return customResults ? ResultFor(11) : CWebBrowserEventHandler::OnGetDropTarget(t, out);
  }
  HRESULT OnGetExternal(IDispatch** out) override {
    events.push_back("GetExternal");
    return customResults ? ResultFor(12) : CWebBrowserEventHandler::OnGetExternal(out);
  }
  HRESULT OnTranslateUrl(DWORD code, OLECHAR* in, OLECHAR** out) override {
    events.push_back("TranslateUrl " + std::to_string(code) + " " + Narrow(in ? in : L""));
    return customResults ? ResultFor(13) : CWebBrowserEventHandler::OnTranslateUrl(code, in, out);
  }
  HRESULT OnFilterDataObject(IDataObject* d, IDataObject** out) override {
    events.push_back("FilterDataObject");
    return customResults ? ResultFor(14) : CWebBrowserEventHandler::OnFilterDataObject(d, out);
  }
  HRESULT OnDownload(IMoniker*, IBindCtx*, DWORD verb, LONG bindf, BINDINFO*, LPCOLESTR headers, LPCOLESTR redir,
                     UINT cp) override {
    events.push_back("Download " + std::to_string(verb) + " " + std::to_string(bindf) + " " +
                     Narrow(headers ? headers : L"") + " " + Narrow(redir ? redir : L"") + " " + std::to_string(cp));
    return customResults ? ResultFor(15) : S_OK;
  }

 private:
  // Shared by the operations that have nothing to write back: it logs the entry and answers S_OK,
  // or the code of the operation's index when custom results are on.
  HRESULT Named(const std::string& name, int index) {
    events.push_back(name);
    return customResults ? ResultFor(index) : S_OK;
  }
};

// ---------------------------------------------------------------- the test window

class TestWnd final : public WindowImplBase {
 public:
  // Only the pointer is kept, so the layout name must live as long as the window; the tests pass
  // string literals.
  explicit TestWnd(LPCWSTR layout) : m_layout(layout) {}

  LPCWSTR WindowClassName() const override { return L"QvActiveXTestWnd"; }
  LPCWSTR SkinFolderName() const override { return L""; }
  LPCWSTR LayoutFileName() const override { return m_layout; }
  SkinKind SkinResourceKind() const override { return SKIN_KIND_XML_RESOURCE; }

  void OnLayoutReady() override {
    // The names of all layouts are tried in a fixed order, and those absent from the present
    // layout add nothing. For layout 202 the list becomes "lazy none", "eager browser". It is
    // taken at this moment because a delayed object may be created later, at its first placement.
    for (const wchar_t* name : {L"web", L"lazy", L"eager"}) {
      auto* web = static_cast<CWebBrowserUI*>(Find(name, u"WebBrowser"));
      if (web) browserAtReady.push_back(Narrow(name) + (web->GetWebBrowser2() ? " browser" : " none"));
    }
    if (auto* ax = static_cast<CActiveXUI*>(Find(L"ax", u"ActiveX")))
      browserAtReady.push_back(std::string("ax ") + (ax->IsCreated() ? "created" : "none"));
  }
  void OnControlClick(TNotifyUI& msg) override {
    // A click without a sender is logged as "?" so that it is still counted and does not crash the
    // handler.
    clicks.push_back(msg.pSender ? Narrow(std::wstring(AsWide(msg.pSender->GetName()))) : "?");
  }
  LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    // WM_USER is 1024, so the two notices are messages 1624 and 1625: the first is posted for a
    // navigation, the second when a page is complete. Both are only counted and still go on to the
    // base class.
    if (uMsg == WM_USER + 600) ++navigatedNotices;
    if (uMsg == WM_USER + 601) ++documentNotices;
    return WindowImplBase::OnCustomMessage(uMsg, wParam, lParam, bHandled);
  }
  void OnWindowFinished(HWND hWnd) override {
    WindowImplBase::OnWindowFinished(hWnd);
    finished = true;
  }

  CControlUI* Find(const wchar_t* name, std::u16string_view iface) {
    CControlUI* c = FindControl(name);
    // The static_cast that callers apply is valid only because the control has confirmed the
    // interface name here. An unknown name and a control of another class both give null.
    return c && c->GetInterface(iface) ? c : nullptr;
  }
  CWebBrowserUI* Browser(const wchar_t* name = L"web") {
    return static_cast<CWebBrowserUI*>(Find(name, u"WebBrowser"));
  }

  std::vector<std::string> browserAtReady;
  std::vector<std::string> clicks;
  int navigatedNotices = 0;
  int documentNotices = 0;
  bool finished = false;

 private:
  // Valid because wchar_t is 16 bits wide on Windows, like char16_t. The result points into the
  // given string and is no longer usable once that string is gone.
  static const wchar_t* AsWide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
  LPCWSTR m_layout;
};

// Creates a test window of one of the layouts (resource numbers of activex_test.rc).
TestWnd* OpenWindow(LPCWSTR layout) {
  // Allocated with new and handed to the caller, who must pass it to CloseWindow; the fixture does
  // so in TearDown.
  auto* wnd = new TestWnd(layout);
  // A popup: Wine without a window manager waits two seconds when a managed (framed) window is
  // hidden or destroyed.
  wnd->Create(nullptr, L"activex test", WS_POPUP, 0, 20, 20, 640, 480);
  wnd->ShowWindow(true, false);
  // Handles what creating and showing the window has left in the queue, so a test starts from a
  // window that has settled.
  qv::test::PumpQueued();
  return wnd;
}

// Destroys the native window, then the object (as the system's windows do in OnWindowFinished).
void CloseWindow(TestWnd* wnd) {
  // Null is a normal case: a test that has closed its window itself leaves null behind for
  // TearDown.
  if (!wnd) return;
  // Checked with IsWindow as well, since the native window may have been destroyed already while
  // the C++ object still exists.
  if (wnd->GetHWND() && IsWindow(wnd->GetHWND())) DestroyWindow(wnd->GetHWND());
  delete wnd;
  // Messages posted during the destruction are taken out now, so they do not run in the middle of
  // the next test.
  qv::test::PumpQueued();
}

// The control's rectangle against its hosted window's rectangle, in the host's client coordinates.
RECT ClientRectOf(HWND child, HWND host) {
  RECT rc{};
  GetWindowRect(child, &rc);
  // A RECT is laid out like two points, so a count of 2 converts both corners; the null source
  // window stands for screen coordinates.
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
// Gives both rectangle types the same text, so a control's rectangle can be compared directly with
// that of a native window.
std::string RectText(const UiRect& r) { return RectText(RECT{r.left, r.top, r.right, r.bottom}); }

// The path must begin with a slash, as it is appended to the host directly.
std::wstring ServerUrl(const std::string& path) { return L"http://" + Wide(qv::test::TestServerHost()) + Wide(path); }

// ---------------------------------------------------------------- the test's own control

struct FakeLog {
  // The order of the entries matters here: the release test compares the whole list, not just
  // counts.
  std::vector<std::string> calls;
  // Set by DoVerb and cleared by InPlaceDeactivate. It is global, not a member of the control, so
  // just one FakeControl may be active at a time.
  HWND window = nullptr;               // its in-place window
  HWND inner = nullptr;                // a child of it (a page's field, say)
  // A counted reference that FakeControl takes in DoVerb when keepSite is set and never gives back
  // itself; the test that asks for it must release it.
  IOleClientSite* keptSite = nullptr;  // a reference the control keeps past its release
  bool keepSite = false;
  int live = 0;
};
// The fixture clears calls and keepSite before each test. The other fields carry over, so a test
// that keeps a site has to set keptSite back to null.
FakeLog g_fake;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A minimal windowed in-place control: creates its window in DoVerb, moves it in SetObjectRects,
// consumes Tab in TranslateAccelerator, and records everything.
class FakeControl final : public IOleObject, public IOleInPlaceObject, public IOleInPlaceActiveObject {
 public:
  FakeControl() { ++g_fake.live; }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // IUnknown is answered with the IOleObject base each time. COM requires one fixed pointer for
    // IUnknown, and the class inherits IUnknown several times, so a plain cast would be ambiguous.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
      *ppv = static_cast<IOleObject*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
      *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject))
      *ppv = static_cast<IOleInPlaceActiveObject*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // A plain increment is enough because the control is used on one thread.
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_ref; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is copied first, because the member no longer exists after delete. The entry
    // "final Release" lets a test place the object's end within the order of the other calls.
    ULONG n = --m_ref;
    if (n == 0) {
      g_fake.calls.push_back("final Release");
      delete this;
    }
    return n;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    g_fake.calls.push_back(site ? "SetClientSite(site)" : "SetClientSite(null)");
    // The new site is referenced before the old one is released; with the order reversed, setting
    // the same site again could destroy it in between.
    if (site) site->AddRef();
    if (m_pSite) m_pSite->Release();
    m_pSite = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    *site = m_pSite;
    // The caller receives a reference of its own and must release it, as COM asks of returned
    // interfaces.
    if (m_pSite) m_pSite->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    g_fake.calls.push_back("Close");
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND parent, LPCRECT) override {
    g_fake.calls.push_back("DoVerb " + std::to_string(verb));
    // Only in-place activation with a client site is supported. The verb is logged before the
    // check, so a wrong verb can be seen in the list as well.
    if (verb != OLEIVERB_INPLACEACTIVATE || !active) return E_NOTIMPL;
    IOleInPlaceSite* site = nullptr;
    if (FAILED(active->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site)))) return E_FAIL;
    // Simulates an object that holds on to its site for too long. The extra reference is taken
    // here, while the site is still attached, and outlives both Close and the final Release.
    if (g_fake.keepSite) {
      active->AddRef();
      g_fake.keptSite = active;
    }
    HRESULT hr = site->CanInPlaceActivate();
    HWND siteWindow = nullptr;
    site->GetWindow(&siteWindow);
    // The control activates only when the site agrees and names the same window that the host
    // passed as the parent; otherwise no window appears and the window checks of the tests fail.
    if (hr == S_OK && siteWindow == parent) {
      // Announced before the window exists and before the window context is fetched, the order in
      // which an in-place object talks to its site.
      site->OnInPlaceActivate();
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* doc = nullptr;
      RECT pos{}, clip{};
      OLEINPLACEFRAMEINFO info{};
      info.cb = sizeof(info);
      // The rectangle for the new window comes from the site, not from DoVerb's own argument, so a
      // wrong answer of the site shows as a misplaced window.
      site->GetWindowContext(&frame, &doc, &pos, &clip, &info);
      // The site hands out counted references, or null where it has no such window; neither is
      // needed beyond this call.
      if (frame) frame->Release();
      if (doc) doc->Release();
      m_pInPlaceSite = site;
      // A second reference for the member, given back on deactivation. The one that QueryInterface
      // gave is released at the end of this method on both paths.
      m_pInPlaceSite->AddRef();
      g_fake.window = CreateWindowExW(0, L"Static", L"fake", WS_CHILD | WS_VISIBLE, pos.left, pos.top,
                                      pos.right - pos.left, pos.bottom - pos.top, parent, nullptr, nullptr, nullptr);
      // Makes the window tree three levels deep, so keys can be aimed at a grandchild of the
      // toolkit window and the IsChild test in TranslateKeyboard is exercised.
      g_fake.inner = CreateWindowExW(0, L"Static", L"inner", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, g_fake.window,
                                     nullptr, nullptr, nullptr);
    }
    site->Release();
    return hr == S_OK ? S_OK : E_FAIL;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kClsidFake;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow
  STDMETHODIMP GetWindow(HWND* hwnd) override {
    *hwnd = g_fake.window;
    // Fails while there is no window, which CActiveXUI::GetControlWindow turns into null.
    return g_fake.window ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
  // IOleInPlaceObject
  STDMETHODIMP InPlaceDeactivate() override {
    g_fake.calls.push_back("InPlaceDeactivate");
    // Destroying the outer window takes the inner one with it, so both handles are cleared
    // together afterwards.
    if (g_fake.window) DestroyWindow(g_fake.window);
    g_fake.window = g_fake.inner = nullptr;
    if (m_pInPlaceSite) {
      // The site is told while the reference is still held. The reference is dropped right after,
      // so a second deactivation does not report again.
      m_pInPlaceSite->OnInPlaceDeactivate();
      m_pInPlaceSite->Release();
      m_pInPlaceSite = nullptr;
    }
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    // Logged before the window is looked at, so calls that arrive without a window are visible
    // too.
    g_fake.calls.push_back("SetObjectRects " + RectText(*pos));
    if (g_fake.window)
      MoveWindow(g_fake.window, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, FALSE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
  // IOleInPlaceActiveObject
  STDMETHODIMP TranslateAccelerator(LPMSG msg) override {
    g_fake.calls.push_back("TranslateAccelerator " + std::to_string(msg->message) + " " + std::to_string(msg->wParam));
    // Tab is the one key it claims. With all other keys a test can see the case of a message that
    // is offered but not consumed.
    return msg->wParam == VK_TAB ? S_OK : S_FALSE;
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

 private:
  ~FakeControl() {
    // Releases whatever the host has not taken back. After an orderly release both pointers are
    // null already: SetClientSite(null) cleared one and InPlaceDeactivate the other.
    if (m_pSite) m_pSite->Release();
    if (m_pInPlaceSite) m_pInPlaceSite->Release();
    --g_fake.live;
  }
  // The creator owns the first reference; the class factory gives it up once QueryInterface has
  // added one for the caller.
  ULONG m_ref = 1;
  IOleClientSite* m_pSite = nullptr;
  IOleInPlaceSite* m_pInPlaceSite = nullptr;
};

class FakeFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // No AddRef is needed here: the factory is a global object whose AddRef and Release return
    // constants and never delete it.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // The control keeps no outer object, so it cannot be part of an aggregate.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* c = new FakeControl;
    HRESULT hr = c->QueryInterface(riid, ppv);
    // Drops the creator's reference. After a successful query one reference remains, the caller's;
    // after a failed one the count reaches 0 and the control deletes itself.
    c->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
// A global, so it exists for as long as COM holds its registration, which TearDown of the
// environment revokes.
FakeFactory g_fakeFactory;

#pragma GCC diagnostic pop

// ---------------------------------------------------------------- environment

class ActiveXEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Must come before the class registration and before the first window: in-place activation and
    // CoCreateInstance need OLE initialised on this thread.
    OleInitialize(nullptr);
    g_hInstance = GetModuleHandleW(nullptr);
    // REGCLS_MULTIPLEUSE lets one registration serve all the creations of the run; a single-use
    // one would be gone after the first window.
    CoRegisterClassObject(kClsidFake, &g_fakeFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_dwCookie);
  }
  void TearDown() override {
    // A cookie of 0 means the registration did not succeed. Revoking has to happen before
    // OleUninitialize, while COM still works on this thread.
    if (m_dwCookie) CoRevokeClassObject(m_dwCookie);
    OleUninitialize();
  }

 private:
  DWORD m_dwCookie = 0;
};
// GoogleTest takes ownership of the environment, so nothing deletes it here. The variable exists
// just to make the call run before main.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ActiveXEnvironment);

// Every test starts with the system's registration, with the recording browser over "WebBrowser".
class ActiveX : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: this call writes the entry for "WebBrowser" too, so the recording class
    // has to be registered after it.
    qv::activex::RegisterActiveXControls();
    qv::win::RegisterControlClass(u"WebBrowser", &CreateRecordingBrowser);
    g_sites.calls.clear();
    // A function left over from a test that stopped early would make the next test's host services
    // throw.
    g_hostServiceThrows = nullptr;
    g_fake.calls.clear();
    g_fake.keepSite = false;
  }
  // Runs after a failed assertion as well, so the window is closed on every path; after Close the
  // pointer is null and nothing happens.
  void TearDown() override { CloseWindow(m_pWnd); }

  TestWnd* Open(LPCWSTR layout) {
    m_pWnd = OpenWindow(layout);
    return m_pWnd;
  }
  // Destroys the window now (the test then checks what is left).
  void Close() {
    CloseWindow(m_pWnd);
    // Without this TearDown would delete the same window object a second time.
    m_pWnd = nullptr;
  }

  TestWnd* m_pWnd = nullptr;
};

// Builds a DISPPARAMS from arguments in declaration order (the browser passes them reversed).
struct EventArgs {
  std::vector<VARIANTARG> args;  // reversed, as sent
  DISPPARAMS dp{};
  // The reverse iterators store the last declared argument first, as IDispatch expects. dp points
  // into args, so an EventArgs has to be used where it was built and must not be copied.
  explicit EventArgs(std::vector<VARIANTARG> declOrder) : args(declOrder.rbegin(), declOrder.rend()) {
    dp.cArgs = UINT(args.size());
    dp.rgvarg = args.empty() ? nullptr : args.data();
  }
  // Undoes the reversal: with seven arguments Decl(6), the cancel flag of BeforeNavigate2, is
  // args[0], and Decl(0) is args[6].
  VARIANTARG& Decl(size_t i) { return args[args.size() - 1 - i]; }
};
// Borrows the pointer without AddRef. These argument variants are never cleared, so no reference
// is lost or released twice.
VARIANTARG VDisp(IDispatch* d) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = d;
  return v;
}
// Passes the address of a variant, so the receiver can write to the caller's variant; this is the
// form the navigation events use for nearly all their arguments.
VARIANTARG VRefVar(VARIANT* p) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = p;
  return v;
}
// The receiver's write through this pointer lands in the caller's variable, which is how a test
// sees the decision to cancel.
VARIANTARG VRefBool(VARIANT_BOOL* p) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = p;
  return v;
}
VARIANTARG VRefDisp(IDispatch** p) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_DISPATCH;
  v.ppdispVal = p;
  return v;
}
// Does not take the string over; a Bstr object in the test owns and frees it.
VARIANTARG VBstr(BSTR b) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = b;
  return v;
}
VARIANTARG VI4(LONG n) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}
// The unsigned twin of VI4. NewWindow3's flags are sent in both types to check that the sink
// accepts either.
VARIANTARG VUI4(ULONG n) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = n;
  return v;
}
VARIANTARG VBool(bool b) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so a bool must be translated and not just cast.
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Calls the sink as a browser does, as a method call without a result, an exception record or an
// argument index; the sink must cope with all three being null.
HRESULT Fire(IDispatch* sink, DISPID id, EventArgs& e) {
  return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &e.dp, nullptr, nullptr, nullptr);
}

// A BSTR owned by the test.
struct Bstr {
  BSTR b;
  explicit Bstr(const wchar_t* s) : b(SysAllocString(s)) {}
  ~Bstr() { SysFreeString(b); }
  // Not copyable, since two owners would free the same string.
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
};

// ================================================================= registration and attributes

TEST_F(ActiveX, RegistrationBuildsTheControlClassesForTheirElementNames) {
  qv::activex::RegisterActiveXControls();  // the system's classes, without the recording one
  CPaintManagerUI manager;
  CDialogBuilder builder;
  auto root = builder.CreateFromBytes(
      "<Window><VerticalLayout><ActiveX name=\"ax\" /><WebBrowser name=\"web\" /></VerticalLayout></Window>", nullptr,
      &manager);
  ASSERT_TRUE(root);
  CControlUI* ax = root->FindByName(u"ax");
  CControlUI* web = root->FindByName(u"web");
  ASSERT_TRUE(ax && web);
  EXPECT_TRUE(ax->GetClass() == u"ActiveX");
  EXPECT_NE(ax->GetInterface(u"ActiveX"), nullptr);
  // The relation goes one way: the general host does not claim to be a browser, while the browser
  // also answers to "ActiveX", so code for the general host can use both.
  EXPECT_EQ(ax->GetInterface(u"WebBrowser"), nullptr);
  EXPECT_TRUE(web->GetClass() == u"WebBrowser");
  EXPECT_NE(web->GetInterface(u"WebBrowser"), nullptr);
  EXPECT_NE(web->GetInterface(u"ActiveX"), nullptr);
  // Without a class nothing is hosted.
  EXPECT_FALSE(static_cast<CWebBrowserUI*>(web)->IsCreated());
  EXPECT_EQ(static_cast<CWebBrowserUI*>(web)->GetWebBrowser2(), nullptr);
}

TEST_F(ActiveX, ClassAttributeForms) {
  struct Case {
    const char* label;
    std::u16string value;
    const CLSID* expected;  // null: none
  } cases[] = {
      {"registry form", u"{8856F961-340A-11D0-A96B-00C04FD705A2}", &kClsidWebBrowser},
      {"registry form, lower case", u"{8856f961-340a-11d0-a96b-00c04fd705a2}", &kClsidWebBrowser},
      {"programmatic identifier", u"Shell.Explorer.2", &kClsidWebBrowser},
      {"all-zero class", u"{00000000-0000-0000-0000-000000000000}", nullptr},
      {"malformed registry form", u"{8856F961-340A}", nullptr},
      {"unknown programmatic identifier", u"Quorvane.NoSuchControl", nullptr},
      {"empty", u"", nullptr},
      {"only the first 99 characters are read", u"{8856F961-340A-11D0-A96B-00C04FD705A2}" + std::u16string(5000, u'x'),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new control for each row, so a class from the previous row cannot pass for the result of
    // this one. Creation is delayed by default, so setting the attribute only reads the text and
    // creates nothing.
    CActiveXUI control;
    control.SetAttribute(u"clsid", c.value);
    const CLSID& got = control.GetClsid();
    // Refused text has to end as the all-zero class, not as whatever the failed conversion left
    // behind.
    const CLSID& want = c.expected ? *c.expected : CLSID_NULL;
    EXPECT_TRUE(IsEqualCLSID(got, want)) << "got Data1 " << std::hex << got.Data1 << ", expected " << want.Data1;
  }
}

TEST_F(ActiveX, DelayCreateFalseCreatesTheObjectWhileTheLayoutIsBuilt) {
  // Attribute order does not matter; "false" (anything but "true") creates at once.
  CWebBrowserUI before, after, capital, delayed;
  // At this point there is no class, so CreateControl returns without recording a failure; the
  // class attribute that follows then creates the object. In "after" the roles are swapped and the
  // second attribute does it.
  before.SetAttribute(u"delaycreate", u"false");
  before.SetAttribute(u"clsid", u"{8856F961-340A-11D0-A96B-00C04FD705A2}");
  after.SetAttribute(u"clsid", u"{8856F961-340A-11D0-A96B-00C04FD705A2}");
  after.SetAttribute(u"delaycreate", u"false");
  capital.SetAttribute(u"clsid", u"{8856F961-340A-11D0-A96B-00C04FD705A2}");
  // The capital letter counts: "True" is not "true", so it means not delayed, and the object is
  // expected to exist.
  capital.SetAttribute(u"delaycreate", u"True");
  delayed.SetAttribute(u"clsid", u"{8856F961-340A-11D0-A96B-00C04FD705A2}");
  delayed.SetAttribute(u"delaycreate", u"true");
  EXPECT_NE(before.GetWebBrowser2(), nullptr);
  EXPECT_NE(after.GetWebBrowser2(), nullptr);
  EXPECT_NE(capital.GetWebBrowser2(), nullptr);
  EXPECT_EQ(delayed.GetWebBrowser2(), nullptr);
  // Outside a window the object is neither sited nor active, and navigating does nothing harmful.
  EXPECT_FALSE(after.IsInPlaceActive());
  // The object exists but has no site or window. The call only has to return; nothing needs to
  // listen on port 1.
  after.Navigate(L"http://127.0.0.1:1/");
}

// ================================================================= host behaviour

enum class Expect { Required, Forbidden };

struct ExpectedCall {
  const char* call;
  Expect flag;
};

void CheckCalls(const std::vector<std::string>& log, const std::vector<ExpectedCall>& table) {
  for (const ExpectedCall& row : table) {
    // A required call must come at least once, however often the browser repeats it; a forbidden
    // one must not come at all. Both failures print the whole log.
    size_t n = CountOf(log, row.call);
    if (row.flag == Expect::Required)
      EXPECT_GT(n, 0u) << "expected the site to be asked " << row.call << "; calls were:\n" << Join(log);
    else
      EXPECT_EQ(n, 0u) << "expected no " << row.call << ", seen " << n << " times; calls were:\n" << Join(log);
  }
  // Applies to every log, whatever the table says: a call with this mark reached a site whose
  // control had already let go of it.
  for (const std::string& call : log)
    EXPECT_EQ(call.find("[detached]"), std::string::npos) << "a call reached a detached site: " << call;
}

TEST_F(ActiveX, SiteAnswersCreationAndInPlaceActivation) {
  TestWnd* wnd = Open(L"201");
  CWebBrowserUI* web = wnd->Browser();
  ASSERT_NE(web, nullptr);
  ASSERT_NE(web->GetWebBrowser2(), nullptr);
  EXPECT_TRUE(web->IsInPlaceActive());
  // The rows for TRUE are not redundant: the browser may ask a property several times, and they
  // catch a site that gives the right answer once and the wrong one later.
  CheckCalls(g_sites.calls, {
                                {"GetWindow", Expect::Required},
                                {"CanInPlaceActivate", Expect::Required},
                                {"OnInPlaceActivate", Expect::Required},
                                {"GetWindowContext", Expect::Required},
                                {"Ambient -5501 = FALSE", Expect::Required},  // online
                                {"Ambient -5502 = FALSE", Expect::Required},  // not silent
                                {"Ambient -5501 = TRUE", Expect::Forbidden},
                                {"Ambient -5502 = TRUE", Expect::Forbidden},
                                {"OnInPlaceDeactivate", Expect::Forbidden},
                            });
  // The hosted window is a child of the toolkit window.
  HWND hosted = web->GetControlWindow();
  ASSERT_NE(hosted, nullptr);
  EXPECT_TRUE(IsChild(wnd->GetHWND(), hosted));
}

TEST_F(ActiveX, SiteAnswersBeforeTheDocumentHandlerIsInstalled) {
  TestWnd* wnd = Open(L"201");
  ASSERT_NE(wnd->Browser(), nullptr);
  ASSERT_NE(g_sites.last, nullptr);
  IDocHostUIHandler* ui = nullptr;
  // The site is asked through IOleClientSite because it has several COM bases, and the cast picks
  // one IUnknown among them.
  ASSERT_EQ(
      static_cast<IOleClientSite*>(g_sites.last)->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui)),
      S_OK);
  POINT pt{5, 6};
  // With no document handler the site itself answers, and it shows no menu for either kind. This
  // differs from the sink's default, which is S_OK for the same call.
  EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_CONTROL, &pt, nullptr, nullptr), E_NOTIMPL);
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  // Filled with other bits beforehand, so the comparison below proves that the site sets the flags
  // and does not just add its own to them.
  info.dwFlags = 0xFFFF;
  EXPECT_EQ(ui->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, DWORD(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DPI_AWARE))
      << "no 3-D border, DPI aware: 0x" << std::hex << info.dwFlags;
  ui->Release();
}

// The ambient properties as the browser asks them, through the site's own IDispatch: neither
// offline nor silent, so the page's alert, confirm and security prompts are shown.
TEST_F(ActiveX, AmbientPropertiesThroughTheSitesDispatch) {
  TestWnd* wnd = Open(L"201");
  ASSERT_NE(wnd->Browser(), nullptr);
  ASSERT_NE(g_sites.last, nullptr);
  IDispatch* ambient = nullptr;
  ASSERT_EQ(
      static_cast<IOleClientSite*>(g_sites.last)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)),
      S_OK);
  struct Case {
    const char* label;
    DISPID id;
    WORD flags;
    HRESULT hr;
    VARTYPE vt;
    VARIANT_BOOL value;
  } cases[] = {
      {"silent (-5502) is FALSE", -5502, DISPATCH_PROPERTYGET, S_OK, VT_BOOL, VARIANT_FALSE},
      {"offline if not connected (-5501) is FALSE", -5501, DISPATCH_PROPERTYGET, S_OK, VT_BOOL, VARIANT_FALSE},
      {"silent asked as a method and a property get", -5502, DISPATCH_METHOD | DISPATCH_PROPERTYGET, S_OK, VT_BOOL,
       VARIANT_FALSE},
      {"silent set is refused", -5502, DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND, VT_EMPTY, VARIANT_FALSE},
      {"user mode (-709) is not answered", -709, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, VT_EMPTY, VARIANT_FALSE},
      {"download control (-5512) is not answered", -5512, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, VT_EMPTY,
       VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DISPPARAMS none{};
    VARIANT result;
    // Leaves the result as VT_EMPTY. The refused rows expect exactly that, so they also check that
    // the site does not touch the result when it fails.
    VariantInit(&result);
    EXPECT_EQ(ambient->Invoke(c.id, IID_NULL, LOCALE_USER_DEFAULT, c.flags, &none, &result, nullptr, nullptr), c.hr);
    EXPECT_EQ(result.vt, c.vt);
    // boolVal means something only when the type is VT_BOOL; for refused properties the type check
    // above is the whole test.
    if (c.vt == VT_BOOL) {
      EXPECT_EQ(result.boolVal, c.value) << "actual " << result.boolVal;
    }
    VariantClear(&result);
  }
  ambient->Release();
}

// An exception that escapes the code behind a site method (here the control's host services) ends
// at the site: the hosted object gets E_OUTOFMEMORY or E_UNEXPECTED, and the site works on.
TEST_F(ActiveX, SiteTurnsAnEscapingExceptionIntoAComError) {
  TestWnd* wnd = Open(L"201");
  ASSERT_NE(wnd->Browser(), nullptr);
  ASSERT_NE(g_sites.last, nullptr);
  IServiceProvider* sp = nullptr;
  ASSERT_EQ(
      static_cast<IOleClientSite*>(g_sites.last)->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&sp)),
      S_OK);
  struct Case {
    const char* label;
    std::function<void()> thrower;
    HRESULT expected;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {"a standard exception", [] { throw std::runtime_error("host service"); }, E_UNEXPECTED},
      {"something that is no std::exception", [] { throw 7; }, E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Stays set for one request and is replaced in the next round; the same site is used
    // throughout, so each row also shows that the previous exception left it working.
    g_hostServiceThrows = c.thrower;
    // Starts as 1, not as null, so the null check below proves that the site cleared the pointer
    // although the call failed.
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    // The download manager is asked for because this request makes the site turn to
    // QueryHostService, where the thrower runs.
    EXPECT_EQ(sp->QueryService(__uuidof(IDownloadManager), IID_IUnknown, reinterpret_cast<void**>(&out)), c.expected);
    EXPECT_EQ(out, nullptr);
  }
  g_hostServiceThrows = nullptr;
  IUnknown* dm = nullptr;
  EXPECT_EQ(sp->QueryService(__uuidof(IDownloadManager), IID_IUnknown, reinterpret_cast<void**>(&dm)), S_OK)
      << "the site answers as before once nothing throws";
  if (dm) dm->Release();
  sp->Release();
}

TEST_F(ActiveX, DownloadManagerServiceGoesToOnDownload) {
  TestWnd* wnd = Open(L"201");
  CWebBrowserUI* web = wnd->Browser();
  ASSERT_NE(web, nullptr);
  RecordingHandler handler;
  handler.customResults = true;
  // Attached after the window is up, so nothing from the creation or activation is in its list;
  // this is why exactly one event is expected below.
  web->SetWebBrowserEventHandler(&handler);
  ASSERT_NE(g_sites.last, nullptr);
  IServiceProvider* sp = nullptr;
  ASSERT_EQ(
      static_cast<IOleClientSite*>(g_sites.last)->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&sp)),
      S_OK);
  IDownloadManager* dm = nullptr;
  ASSERT_EQ(sp->QueryService(__uuidof(IDownloadManager), __uuidof(IDownloadManager), reinterpret_cast<void**>(&dm)),
            S_OK);
  ASSERT_NE(dm, nullptr);
  // Called directly as a browser would do for a download. The special code must come back
  // unchanged, which shows that the result is the handler's own.
  EXPECT_EQ(dm->Download(nullptr, nullptr, BINDVERB_GET, 0x40, nullptr, L"X-A: 1", L"http://r/", 65001),
            RecordingHandler::ResultFor(15));
  ASSERT_EQ(handler.events.size(), 1u);
  // BINDVERB_GET is 0 and 0x40 is 64; headers, redirect address and code page follow in the order
  // of the parameters.
  EXPECT_EQ(handler.events[0], "Download 0 64 X-A: 1 http://r/ 65001");
  dm->Release();
  // Other services are not offered.
  IUnknown* other = reinterpret_cast<IUnknown*>(1);
  // Set to 1 beforehand for the same reason as in the exception test: a refused service must also
  // clear the output pointer.
  EXPECT_NE(sp->QueryService(IID_IWebBrowserApp, IID_IUnknown, reinterpret_cast<void**>(&other)), S_OK);
  EXPECT_EQ(other, nullptr);
  sp->Release();
}

// ================================================================= OnLayoutReady and delayed creation

TEST_F(ActiveX, BrowserExistsWhenOnLayoutReadyRuns) {
  TestWnd* wnd = Open(L"201");
  // The list was filled inside OnLayoutReady, before Open returned, so an object created later
  // could not make this pass.
  EXPECT_EQ(Join(wnd->browserAtReady), Join({"web browser"}));
}

TEST_F(ActiveX, DelayedBrowserIsCreatedAtItsFirstPlacement) {
  TestWnd* wnd = Open(L"202");
  // Both are taken at the same moment: the delayed one has no object yet, the other was created
  // while the layout was being built.
  EXPECT_EQ(Join(wnd->browserAtReady), Join({"lazy none", "eager browser"}));
  CWebBrowserUI* lazy = wnd->Browser(L"lazy");
  CWebBrowserUI* eager = wnd->Browser(L"eager");
  ASSERT_TRUE(lazy && eager);
  // The hidden browser created at once is active but its window is hidden with the control.
  ASSERT_NE(eager->GetControlWindow(), nullptr);
  EXPECT_FALSE(IsWindowVisible(eager->GetControlWindow()));
  // Still none after the window has been shown and laid out, because a hidden control is not
  // placed.
  EXPECT_EQ(lazy->GetWebBrowser2(), nullptr);

  lazy->SetVisible(true);  // the layout places it now
  EXPECT_NE(lazy->GetWebBrowser2(), nullptr);
  EXPECT_TRUE(lazy->IsInPlaceActive());
  ASSERT_NE(lazy->GetControlWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(lazy->GetControlWindow()));
  // Activation happened inside the first SetRect, so the native window must already have the
  // control's rectangle without another resize.
  EXPECT_EQ(RectText(ClientRectOf(lazy->GetControlWindow(), wnd->GetHWND())), RectText(lazy->GetRect()));
}

// ================================================================= geometry and visibility

TEST_F(ActiveX, HostedWindowFollowsTheControlWhenTheLayoutResizes) {
  TestWnd* wnd = Open(L"201");
  CWebBrowserUI* web = wnd->Browser();
  ASSERT_NE(web, nullptr);
  HWND hosted = web->GetControlWindow();
  ASSERT_NE(hosted, nullptr);
  UiRect first = web->GetRect();
  EXPECT_EQ(first.top, 40) << "the browser lies below the 40-pixel band";
  EXPECT_EQ(RectText(ClientRectOf(hosted, wnd->GetHWND())), RectText(first));

  // Changes the size only. The window lays its controls out again, and each hosting control passes
  // its new rectangle on through SetObjectRects.
  SetWindowPos(wnd->GetHWND(), nullptr, 0, 0, 800, 620, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  qv::test::PumpQueued();
  UiRect second = web->GetRect();
  // Makes sure the layout really changed; if it had not, the next check would pass with a window
  // that never moved.
  EXPECT_NE(RectText(second), RectText(first));
  EXPECT_EQ(RectText(ClientRectOf(hosted, wnd->GetHWND())), RectText(second));

  // Hiding the band moves the browser up.
  CControlUI* band = wnd->FindControl(L"band");
  ASSERT_NE(band, nullptr);
  band->SetVisible(false);
  qv::test::PumpQueued();
  // With the 40-pixel band gone the browser starts at 0. This is a move without any change of the
  // toolkit window's size.
  EXPECT_EQ(web->GetRect().top, 0);
  EXPECT_EQ(RectText(ClientRectOf(hosted, wnd->GetHWND())), RectText(web->GetRect()));
}

TEST_F(ActiveX, HostedWindowIsShownAndHiddenWithTheControl) {
  TestWnd* wnd = Open(L"201");
  CWebBrowserUI* web = wnd->Browser();
  ASSERT_NE(web, nullptr);
  HWND hosted = web->GetControlWindow();
  ASSERT_NE(hosted, nullptr);
  EXPECT_TRUE(IsWindowVisible(hosted));
  web->SetVisible(false);
  // No messages are pumped in between: the native window has to change within SetVisible itself.
  EXPECT_FALSE(IsWindowVisible(hosted));
  web->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(hosted));
  // After hiding and showing, the window has to be back at the control's place, not merely
  // visible.
  EXPECT_EQ(RectText(ClientRectOf(hosted, wnd->GetHWND())), RectText(web->GetRect()));
}

// ================================================================= navigation

TEST_F(ActiveX, NavigateReachesTheServerUnlessTheHandlerCancels) {
  // Clears this path prefix on the server first, so the request counts below do not include those
  // of an earlier run.
  ASSERT_TRUE(qv::test::ResetServer("/t/activex/"));
  ASSERT_TRUE(qv::test::ServePage("/t/activex/allowed", "<html><body>allowed</body></html>"));
  ASSERT_TRUE(qv::test::ServePage("/t/activex/cancelled", "<html><body>cancelled</body></html>"));
  TestWnd* wnd = Open(L"201");
  CWebBrowserUI* web = wnd->Browser();
  ASSERT_NE(web, nullptr);
  RecordingHandler handler;
  handler.cancelContaining = L"/t/activex/cancelled";
  web->SetWebBrowserEventHandler(&handler);
  // The navigation notices go to the test window, which counts them in OnCustomMessage.
  web->SetNotifyWindow(wnd->GetHWND());

  const std::wstring cancelled = ServerUrl("/t/activex/cancelled?x=1");
  web->Navigate(cancelled.c_str());
  // Checked straight after Navigate without pumping: the handler is asked during the call itself.
  EXPECT_EQ(handler.urlType, VT_BSTR);
  EXPECT_EQ(Narrow(handler.urlText), Narrow(cancelled));
  // The notice comes for a cancelled navigation too, so it tells that a navigation was asked for,
  // not that a page was loaded.
  EXPECT_TRUE(qv::test::PumpUntil([&] { return wnd->navigatedNotices == 1; }, 2000))
      << "notices: " << wnd->navigatedNotices;
  // Waits the full 1.5 seconds for something that must not happen; without the wait a late request
  // would go unnoticed.
  EXPECT_FALSE(qv::test::WaitForRequest("/t/activex/cancelled", 1500));
  EXPECT_TRUE(qv::test::RecordedRequests("/t/activex/cancelled").empty());

  const std::wstring allowed = ServerUrl("/t/activex/allowed");
  web->Navigate(allowed.c_str());
  EXPECT_EQ(handler.urlType, VT_BSTR);
  EXPECT_EQ(Narrow(handler.urlText), Narrow(allowed));
  EXPECT_TRUE(qv::test::WaitForRequest("/t/activex/allowed", 5000));
  auto requests = qv::test::RecordedRequests("/t/activex/allowed");
  // Exactly one: the address must not be fetched twice, for example once by the control and once
  // more by a repeated navigation.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The counter is never reset, so 2 means one further notice after the cancelled navigation.
  EXPECT_TRUE(qv::test::PumpUntil([&] { return wnd->navigatedNotices == 2; }, 2000))
      << "notices: " << wnd->navigatedNotices;
  // Each address was offered to the handler once, so neither a cancel nor a load makes the control
  // ask again.
  EXPECT_EQ(CountOf(handler.events, "BeforeNavigate " + Narrow(allowed)), 1u) << Join(handler.events);
  EXPECT_EQ(CountOf(handler.events, "BeforeNavigate " + Narrow(cancelled)), 1u) << Join(handler.events);
  {
    // The loaded page completes: NavigateComplete, DocumentComplete and the ready-state notice.
    QV_EXPECT_WINE_DIFFERS("no HTML engine: the page ends in NavigateError instead of completing");
    EXPECT_TRUE(qv::test::PumpUntil([&] { return wnd->documentNotices == 1; }, 3000)) << Join(handler.events);
    EXPECT_EQ(CountOf(handler.events, "NavigateComplete"), 1u) << Join(handler.events);
    EXPECT_EQ(CountOf(handler.events, "DocumentComplete"), 1u) << Join(handler.events);
  }
  // A cancel is a decision and must not be reported as a failure; only the cancelled address is
  // checked, since the allowed one may well end in an error under Wine.
  EXPECT_EQ(CountOf(handler.events, "NavigateError " + Narrow(cancelled)), 0u) << Join(handler.events);
}

TEST_F(ActiveX, NavigateWithoutBrowserObjectOrNotifyWindowDoesNothing) {
  TestWnd* wnd = Open(L"202");
  CWebBrowserUI* lazy = wnd->Browser(L"lazy");
  ASSERT_NE(lazy, nullptr);
  ASSERT_EQ(lazy->GetWebBrowser2(), nullptr);
  // With a notify window set, a notice would be counted if one were posted; the 0 below therefore
  // means that Navigate stopped before that point.
  lazy->SetNotifyWindow(wnd->GetHWND());
  lazy->Navigate(L"http://127.0.0.1:1/");
  // A null address is accepted as well when there is no object.
  lazy->Navigate(nullptr);
  qv::test::PumpQueued();
  EXPECT_EQ(wnd->navigatedNotices, 0);
}

// ================================================================= event mapping through the sink

class EventSink : public ActiveX {
 protected:
  void SetUp() override {
    ActiveX::SetUp();
    TestWnd* wnd = Open(L"201");
    m_pWeb = wnd->Browser();
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs; that is why it checks
    // both pointers before releasing them.
    ASSERT_NE(m_pWeb, nullptr);
    m_pWeb->SetWebBrowserEventHandler(&m_handler);
    m_pWeb->SetNotifyWindow(wnd->GetHWND());
    // Comes with a reference of its own, released in TearDown; this keeps the sink usable whatever
    // happens to the control.
    m_pSink = m_pWeb->GetEventSink();
    ASSERT_NE(m_pSink, nullptr);
    ASSERT_EQ(m_pWeb->GetWebBrowser2()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_pBrowserDisp)), S_OK);
  }
  void TearDown() override {
    // Both references are given up before the window closes, so the browser's own release is not
    // held back by the fixture.
    if (m_pSink) m_pSink->Release();
    if (m_pBrowserDisp) m_pBrowserDisp->Release();
    ActiveX::TearDown();
  }

  CWebBrowserUI* m_pWeb = nullptr;
  // A member of the fixture, so it outlives the window that TearDown closes and the control never
  // points to a handler that is gone.
  RecordingHandler m_handler;
  IDispatch* m_pSink = nullptr;
  IDispatch* m_pBrowserDisp = nullptr;
};

TEST_F(EventSink, BeforeNavigateGetsReferencesToTheEventsOwnParameters) {
  Bstr url(L"http://127.0.0.1/t/activex/x"), frame(L"frame"), headers(L"H: 1");
  // The variants borrow the strings of the Bstr objects and must not be cleared. The post data
  // stays VT_EMPTY, as in a navigation without a form.
  VARIANT vUrl = VBstr(url.b), vFlags = VI4(0), vFrame = VBstr(frame.b), vPost, vHeaders = VBstr(headers.b);
  VariantInit(&vPost);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EventArgs e({VDisp(m_pBrowserDisp), VRefVar(&vUrl), VRefVar(&vFlags), VRefVar(&vFrame), VRefVar(&vPost),
               VRefVar(&vHeaders), VRefBool(&cancel)});
  m_handler.cancelContaining = L"/t/activex/x";
  EXPECT_EQ(Fire(m_pSink, DISPID_BEFORENAVIGATE2, e), S_OK);
  ASSERT_EQ(Join(m_handler.events), Join({"BeforeNavigate http://127.0.0.1/t/activex/x"}));
  EXPECT_EQ(m_handler.disp, m_pBrowserDisp);
  // Compares the address of the pointer slot in the argument array; a sink that passed a local
  // copy of the pointer would fail here even with the right text.
  EXPECT_EQ(m_handler.urlRef, &e.Decl(1).pvarVal);
  EXPECT_EQ(m_handler.flagsRef, &e.Decl(2).pvarVal);
  EXPECT_EQ(m_handler.frameRef, &e.Decl(3).pvarVal);
  EXPECT_EQ(m_handler.postRef, &e.Decl(4).pvarVal);
  EXPECT_EQ(m_handler.headersRef, &e.Decl(5).pvarVal);
  EXPECT_EQ(m_handler.cancelRef, &e.Decl(6).pboolVal);
  // Follows the whole way: the handler wrote through its reference, and the value arrived in the
  // variable the caller passed by address.
  EXPECT_EQ(cancel, VARIANT_TRUE) << "the handler's cancel flag is what the browser sees";
}

TEST_F(EventSink, NavigateErrorMapping) {
  Bstr url(L"http://127.0.0.1/t/activex/e"), frame(L"");
  VARIANT vUrl = VBstr(url.b), vFrame = VBstr(frame.b), vStatus = VI4(404);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EventArgs e({VDisp(m_pBrowserDisp), VRefVar(&vUrl), VRefVar(&vFrame), VRefVar(&vStatus), VRefBool(&cancel)});
  EXPECT_EQ(Fire(m_pSink, DISPID_NAVIGATEERROR, e), S_OK);
  ASSERT_EQ(Join(m_handler.events), Join({"NavigateError http://127.0.0.1/t/activex/e"}));
  EXPECT_EQ(m_handler.disp, m_pBrowserDisp);
  EXPECT_EQ(m_handler.urlRef, &e.Decl(1).pvarVal);
  EXPECT_EQ(m_handler.frameRef, &e.Decl(2).pvarVal);
  EXPECT_EQ(m_handler.statusRef, &e.Decl(3).pvarVal);
  // Read through two levels, the slot and the variant it points to; both are still alive because e
  // and vStatus are.
  EXPECT_EQ((*m_handler.statusRef)->lVal, 404);
  EXPECT_EQ(m_handler.cancelRef, &e.Decl(4).pboolVal);
}

TEST_F(EventSink, NavigateCompleteTriesToInstallTheUIHandlerThenCallsTheHandler) {
  Bstr url(L"http://127.0.0.1/t/activex/c");
  VARIANT vUrl = VBstr(url.b);
  EventArgs e({VDisp(m_pBrowserDisp), VRefVar(&vUrl)});
  EXPECT_EQ(Fire(m_pSink, DISPID_NAVIGATECOMPLETE2, e), S_OK);
  // Exactly one event: the attempt to install the document's handler must not add an entry or keep
  // this one from coming.
  ASSERT_EQ(Join(m_handler.events), Join({"NavigateComplete"}));
  EXPECT_EQ(m_handler.disp, m_pBrowserDisp);
  EXPECT_EQ(m_handler.urlRef, &e.Decl(1).pvarVal);
  // Wine difference: there is no document without an HTML engine (get_Document gives none), so no
  // UI handler can be installed; the event still reaches the handler.
}

TEST_F(EventSink, NewWindowMapping) {
  Bstr context(L"http://127.0.0.1/t/activex/from"), url(L"http://127.0.0.1/t/activex/popup");
  IDispatch* newDisp = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EventArgs e({VRefDisp(&newDisp), VRefBool(&cancel), VUI4(0x6), VBstr(context.b), VBstr(url.b)});
  EXPECT_EQ(Fire(m_pSink, DISPID_NEWWINDOW3, e), S_OK);
  ASSERT_EQ(Join(m_handler.events), Join({"NewWindow http://127.0.0.1/t/activex/popup"}));
  // The address of the caller's own variable, so a handler that supplies a window for the request
  // would write it where the browser reads it.
  EXPECT_EQ(m_handler.newWindowDisp, &newDisp);
  EXPECT_EQ(m_handler.cancelRef, &e.Decl(1).pboolVal);
  // newWindowCancels is true by default, so the handler's decision here is to cancel.
  EXPECT_EQ(cancel, VARIANT_TRUE);
  EXPECT_EQ(m_handler.newWindowFlags, 6u);
  EXPECT_EQ(Narrow(m_handler.contextText), "http://127.0.0.1/t/activex/from");
  // Flags sent as a signed 32-bit value are taken as they are.
  EventArgs signedFlags({VRefDisp(&newDisp), VRefBool(&cancel), VI4(-1), VBstr(context.b), VBstr(url.b)});
  EXPECT_EQ(Fire(m_pSink, DISPID_NEWWINDOW3, signedFlags), S_OK);
  // The bits are kept and not clamped or refused: -1 as a signed value is 0xFFFFFFFF as a DWORD.
  EXPECT_EQ(m_handler.newWindowFlags, 0xFFFFFFFFu);
}

TEST_F(EventSink, NewWindow2Mapping) {
  // Needed because Wine's browser announces NewWindow3; with the setting on, NewWindow2 would be
  // left to that event and the handler would not be called.
  m_pWeb->SetFiresNewWindow3(false);
  IDispatch* newDisp = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EventArgs e({VRefDisp(&newDisp), VRefBool(&cancel)});
  EXPECT_EQ(Fire(m_pSink, DISPID_NEWWINDOW2, e), S_OK);
  ASSERT_EQ(Join(m_handler.events), Join({"NewWindow2"}));
  EXPECT_EQ(m_handler.newWindowDisp, &newDisp);
  EXPECT_EQ(m_handler.cancelRef, &e.Decl(1).pboolVal);
  EXPECT_EQ(cancel, VARIANT_TRUE);
}

// The browser says in its type information whether its events include NewWindow3; Wine's does,
// as Internet Explorer's does from Windows XP SP2 on.
TEST_F(EventSink, TheBrowsersTypeInformationTellsWhetherNewWindow3Comes) { EXPECT_TRUE(m_pWeb->FiresNewWindow3()); }

// A browser that cannot say which events it has (its GetTypeInfo fails) is taken for one without
// NewWindow3, so that its NewWindow2 decides each request.
TEST_F(ActiveX, ABrowserWhoseTypeInformationCannotBeReadIsTakenAsOneWithoutNewWindow3) {
  // Must come before the window is opened, because the browser object is created while the layout
  // is being built.
  qv::test::HideBrowserTypeInformation();
  TestWnd* wnd = Open(L"201");
  qv::test::StopObservingBrowserRefresh();
  ASSERT_NE(wnd->Browser(), nullptr);
  ITypeInfo* info = nullptr;
  // Checks the precondition: if the browser could still describe itself, the FALSE expected below
  // would prove nothing about the failing case.
  EXPECT_EQ(wnd->Browser()->GetWebBrowser2()->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), TYPE_E_ELEMENTNOTFOUND)
      << "the stand-in is in place";
  EXPECT_FALSE(wnd->Browser()->FiresNewWindow3());
}

// One request, decided once: where NewWindow3 comes, NewWindow2 is left to it (cancelling it would
// keep NewWindow3 from coming); a NewWindow2 right after a NewWindow3 takes the decision made.
TEST_F(EventSink, NewWindow2AndNewWindow3DecideOneRequestOnce) {
  Bstr context(L"http://127.0.0.1/t/activex/from"), url(L"http://127.0.0.1/t/activex/popup");
  const std::string nw3 = "NewWindow http://127.0.0.1/t/activex/popup";
  const struct {
    const char* label;
    bool firesNewWindow3;
    const char* order;  // '2' NewWindow2, '3' NewWindow3, 'c' another event between
    bool newWindowCancels;
    std::vector<std::string> calls;
    VARIANT_BOOL newWindow2, newWindow3;
  } cases[] = {
      {"without NewWindow3: NewWindow2 decides", false, "2", true, {"NewWindow2"}, VARIANT_TRUE, VARIANT_FALSE},
      {"two requests without NewWindow3", false, "22", true, {"NewWindow2", "NewWindow2"}, VARIANT_TRUE, VARIANT_FALSE},
      {"NewWindow2 then NewWindow3: NewWindow3 decides", true, "23", true, {nw3}, VARIANT_FALSE, VARIANT_TRUE},
      {"NewWindow2 then NewWindow3, let through", true, "23", false, {nw3}, VARIANT_FALSE, VARIANT_FALSE},
      {"NewWindow3 then NewWindow2: its decision stands", true, "32", true, {nw3}, VARIANT_TRUE, VARIANT_TRUE},
      {"NewWindow3 then NewWindow2, let through", true, "32", false, {nw3}, VARIANT_FALSE, VARIANT_FALSE},
      {"NewWindow3 then NewWindow2 on a browser without NewWindow3",
       false,
       "32",
       true,
       {nw3},
       VARIANT_TRUE,
       VARIANT_TRUE},
      {"another event between: the NewWindow2 is a request of its own",
       false,
       "3c2",
       false,
       {nw3, "CommandStateChange 2", "NewWindow2"},
       VARIANT_TRUE,
       VARIANT_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Set again in every round, since the rows alternate and the control keeps the value.
    m_pWeb->SetFiresNewWindow3(c.firesNewWindow3);
    m_handler.newWindowCancels = c.newWindowCancels;
    m_handler.events.clear();
    // A flag whose event is not in the row's order stays FALSE, which is what those rows expect
    // for it.
    VARIANT_BOOL cancel2 = VARIANT_FALSE, cancel3 = VARIANT_FALSE;
    // Plays the events in the order of the letters on one sink, so what the sink remembers between
    // them is part of the test: "32" must take over the decision, "3c2" must not.
    for (const char* p = c.order; *p; ++p) {
      IDispatch* newDisp = nullptr;
      if (*p == '2') {
        // Cleared for each NewWindow2, so in the row "22" the final value is the second request's
        // own decision and not left over from the first.
        cancel2 = VARIANT_FALSE;
        EventArgs e({VRefDisp(&newDisp), VRefBool(&cancel2)});
        EXPECT_EQ(Fire(m_pSink, DISPID_NEWWINDOW2, e), S_OK);
      } else if (*p == '3') {
        EventArgs e({VRefDisp(&newDisp), VRefBool(&cancel3), VUI4(0x6), VBstr(context.b), VBstr(url.b)});
        EXPECT_EQ(Fire(m_pSink, DISPID_NEWWINDOW3, e), S_OK);
      } else {
        // Any event would do as the separator; this one leaves "CommandStateChange 2" in the list,
        // which shows that it really came between the two.
        EventArgs e({VI4(CSC_NAVIGATEBACK), VBool(true)});
        EXPECT_EQ(Fire(m_pSink, DISPID_COMMANDSTATECHANGE, e), S_OK);
      }
    }
    // The calls tell who was asked and the two flags tell what was decided. Both are needed,
    // because a taken-over decision sets a flag without a call.
    EXPECT_EQ(Join(m_handler.events), Join(c.calls));
    EXPECT_EQ(cancel2, c.newWindow2) << "NewWindow2's cancel flag";
    EXPECT_EQ(cancel3, c.newWindow3) << "NewWindow3's cancel flag";
  }
}

TEST_F(EventSink, CommandStateChangeMapping) {
  EventArgs e({VI4(CSC_NAVIGATEBACK), VBool(true)});
  EXPECT_EQ(Fire(m_pSink, DISPID_COMMANDSTATECHANGE, e), S_OK);
  ASSERT_EQ(Join(m_handler.events), Join({"CommandStateChange 2"}));
  EXPECT_EQ(m_handler.command, long(CSC_NAVIGATEBACK));
  // Compared with VARIANT_TRUE, which is -1; a sink that turned the flag into a C++ bool on the
  // way would deliver 1.
  EXPECT_EQ(m_handler.enable, VARIANT_TRUE);
}

TEST_F(EventSink, DocumentCompleteMappingAndReadyStateNotice) {
  Bstr url(L"http://127.0.0.1/t/activex/d");
  VARIANT vUrl = VBstr(url.b);
  EventArgs e({VDisp(m_pBrowserDisp), VRefVar(&vUrl)});
  EXPECT_EQ(Fire(m_pSink, DISPID_DOCUMENTCOMPLETE, e), S_OK);
  ASSERT_EQ(Join(m_handler.events), Join({"DocumentComplete"}));
  EXPECT_EQ(m_handler.disp, m_pBrowserDisp);
  // Here the handler gets the variant's address by value, not a reference to the slot as in the
  // other navigation events, so the variant itself is compared.
  EXPECT_EQ(m_handler.docUrl, &vUrl);
  // The 1625 notice is posted exactly when the browser's ready state is complete (a browser that
  // has loaded nothing is not).
  READYSTATE state = READYSTATE_UNINITIALIZED;
  // The browser is asked for its state instead of assuming one, so the check holds whether or not
  // a blank page counts as loaded.
  ASSERT_EQ(m_pWeb->GetWebBrowser2()->get_ReadyState(&state), S_OK);
  // The notice is posted, not sent, so it arrives only once the queue has been worked through.
  qv::test::PumpQueued();
  EXPECT_EQ(m_pWnd->documentNotices, state == READYSTATE_COMPLETE ? 1 : 0) << "ready state " << state;
}

TEST_F(EventSink, StatusTextIsIgnoredOtherEventsAndMalformedArgumentsAreRefused) {
  Bstr text(L"status");
  VARIANT vUrl = VBstr(text.b);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT other[5];
  for (VARIANT& v : other) VariantInit(&v);
  struct Case {
    const char* label;
    DISPID id;
    std::vector<VARIANTARG> args;
    HRESULT expected;
  } cases[] = {
      {"status text (102) accepted, ignored", DISPID_STATUSTEXTCHANGE, {VBstr(text.b)}, S_OK},
      {"download begin (106)", DISPID_DOWNLOADBEGIN, {}, DISP_E_MEMBERNOTFOUND},
      {"download complete (104)", DISPID_DOWNLOADCOMPLETE, {}, DISP_E_MEMBERNOTFOUND},
      {"progress change (108)", DISPID_PROGRESSCHANGE, {VI4(1), VI4(2)}, DISP_E_MEMBERNOTFOUND},
      {"title change (113)", DISPID_TITLECHANGE, {VBstr(text.b)}, DISP_E_MEMBERNOTFOUND},
      {"new window 2 (251) without arguments", DISPID_NEWWINDOW2, {}, DISP_E_BADPARAMCOUNT},
      {"new window 2 with the cancel flag by value",
       DISPID_NEWWINDOW2,
       {VRefDisp(nullptr), VBool(false)},
       DISP_E_TYPEMISMATCH},
      {"unknown 0", 0, {}, DISP_E_MEMBERNOTFOUND},
      {"before navigate with six arguments",
       DISPID_BEFORENAVIGATE2,
       {VDisp(m_pBrowserDisp), VRefVar(&vUrl), VRefVar(&other[0]), VRefVar(&other[1]), VRefVar(&other[2]),
        VRefBool(&cancel)},
       DISP_E_BADPARAMCOUNT},
      {"before navigate with the cancel flag by value",
       DISPID_BEFORENAVIGATE2,
       {VDisp(m_pBrowserDisp), VRefVar(&vUrl), VRefVar(&other[0]), VRefVar(&other[1]), VRefVar(&other[2]),
        VRefVar(&other[3]), VBool(false)},
       DISP_E_TYPEMISMATCH},
      {"before navigate with the URL by value",
       DISPID_BEFORENAVIGATE2,
       {VDisp(m_pBrowserDisp), VBstr(text.b), VRefVar(&other[0]), VRefVar(&other[1]), VRefVar(&other[2]),
        VRefVar(&other[3]), VRefBool(&cancel)},
       DISP_E_TYPEMISMATCH},
      {"new window with the cancel flag by value",
       DISPID_NEWWINDOW3,
       {VRefDisp(nullptr), VBool(false), VUI4(0), VBstr(text.b), VBstr(text.b)},
       DISP_E_TYPEMISMATCH},
      {"document complete without arguments", DISPID_DOCUMENTCOMPLETE, {}, DISP_E_BADPARAMCOUNT},
      {"command state change with a text enable flag",
       DISPID_COMMANDSTATECHANGE,
       {VI4(1), VBstr(text.b)},
       DISP_E_TYPEMISMATCH},
  };
  // All rows share one sink and one handler, and nothing is cleared in between; the checks after
  // the loop cover every row together.
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reverses the declared order as a browser would. The row with a missing argument therefore
    // fails by its count, before types are of interest.
    EventArgs e(c.args);
    EXPECT_EQ(Fire(m_pSink, c.id, e), c.expected);
  }
  // A refused event must not reach the handler with part of its arguments. The accepted status
  // text is silent as well.
  EXPECT_TRUE(m_handler.events.empty()) << Join(m_handler.events);
  // A null parameter block is treated like a wrong number of arguments and must not be read.
  EXPECT_EQ(m_pSink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  // Neither the six-argument call nor the one with the address by value may write through the flag
  // they were given.
  EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(EventSink, EventsWithoutHandlerAreAnswered) {
  m_pWeb->SetWebBrowserEventHandler(nullptr);
  EventArgs e({VI4(1), VBool(false)});
  // The absence of a handler is no error for the browser: a well-formed event is still answered
  // with S_OK.
  EXPECT_EQ(Fire(m_pSink, DISPID_COMMANDSTATECHANGE, e), S_OK);
  // Attaching another handler replaces the first.
  RecordingHandler second;
  m_pWeb->SetWebBrowserEventHandler(&second);
  EXPECT_EQ(Fire(m_pSink, DISPID_COMMANDSTATECHANGE, e), S_OK);
  // The first handler was detached before the first event, so neither of the two may appear in its
  // list.
  EXPECT_TRUE(m_handler.events.empty());
  EXPECT_EQ(Join(second.events), Join({"CommandStateChange 1"}));
}

// A handler whose event or host operation throws: the browser's call through the sink returns
// E_OUTOFMEMORY or E_UNEXPECTED, the sink keeps its references balanced, and later events arrive.
class ThrowingHandler final : public CWebBrowserEventHandler {
 public:
  // Must be set before an event arrives; each table row sets it. The test thereby controls both
  // the place and the type of the exception.
  std::function<void()> thrower;
  void OnBeforeNavigate(IDispatch*, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT_BOOL*&) override {
    thrower();
  }
  void OnCommandStateChange(long, VARIANT_BOOL) override { thrower(); }
  HRESULT OnGetHostInfo(DOCHOSTUIINFO*) override {
    thrower();
    return S_OK;
  }
};

TEST_F(EventSink, HandlerExceptionsEndAtTheSink) {
  ThrowingHandler thrower;
  m_pWeb->SetWebBrowserEventHandler(&thrower);
  IDocHostUIHandler* ui = nullptr;
  // Reached through the sink, the same object that a document would get, so both kinds of call are
  // checked for one reference count.
  ASSERT_EQ(m_pSink->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui)), S_OK);
  Bstr url(L"http://127.0.0.1/t/activex/throw");
  VARIANT vUrl = VBstr(url.b), vFlags = VI4(0), vFrame, vPost, vHeaders;
  VariantInit(&vFrame), VariantInit(&vPost), VariantInit(&vHeaders);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EventArgs before({VDisp(m_pBrowserDisp), VRefVar(&vUrl), VRefVar(&vFlags), VRefVar(&vFrame), VRefVar(&vPost),
                    VRefVar(&vHeaders), VRefBool(&cancel)});
  EventArgs command({VI4(1), VBool(true)});
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  struct Case {
    const char* label;
    std::function<void()> thrower;
    std::function<HRESULT()> call;
    HRESULT expected;
  } cases[] = {
      {"BeforeNavigate2, out of memory", [] { throw std::bad_alloc(); },
       [&] { return Fire(m_pSink, DISPID_BEFORENAVIGATE2, before); }, E_OUTOFMEMORY},
      {"BeforeNavigate2, other exception", [] { throw std::runtime_error("x"); },
       [&] { return Fire(m_pSink, DISPID_BEFORENAVIGATE2, before); }, E_UNEXPECTED},
      {"CommandStateChange, out of memory", [] { throw std::bad_alloc(); },
       [&] { return Fire(m_pSink, DISPID_COMMANDSTATECHANGE, command); }, E_OUTOFMEMORY},
      {"GetHostInfo, out of memory", [] { throw std::bad_alloc(); }, [&] { return ui->GetHostInfo(&info); },
       E_OUTOFMEMORY},
      {"GetHostInfo, other exception", [] { throw 1; }, [&] { return ui->GetHostInfo(&info); }, E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    thrower.thrower = c.thrower;
    // AddRef returns the new count, so one less is the count before it. With 3 references it
    // returns 4, refsBefore becomes 3, and the Release that follows restores 3.
    const ULONG refsBefore = m_pSink->AddRef() - 1;
    m_pSink->Release();
    EXPECT_EQ(c.call(), c.expected);
    const ULONG refsAfter = m_pSink->AddRef() - 1;
    m_pSink->Release();
    // A reference taken for the duration of the call and not given back by the exception path
    // would show here as one more.
    EXPECT_EQ(refsAfter, refsBefore) << "the sink's references stay balanced";
  }
  // The handler throws before it can write, so the caller's flag has to keep its value.
  EXPECT_EQ(cancel, VARIANT_FALSE);
  ui->Release();
  // Puts the fixture's handler back, because the throwing one is a local that ends with this test
  // while the control lives until TearDown. It also shows that the sink still delivers after the
  // exceptions.
  m_pWeb->SetWebBrowserEventHandler(&m_handler);
  EXPECT_EQ(Fire(m_pSink, DISPID_COMMANDSTATECHANGE, command), S_OK);
  EXPECT_EQ(Join(m_handler.events), Join({"CommandStateChange 1"}));
}

TEST_F(EventSink, DocumentUIHandlerCallsGoToTheHandlerWithResultsUnchanged) {
  // The object installed with ICustomDoc::SetUIHandler (Wine has no document to install it in, so
  // it is reached the way a document reaches it: as the sink's IDocHostUIHandler).
  IDocHostUIHandler* ui = nullptr;
  ASSERT_EQ(m_pSink->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui)), S_OK);
  m_handler.customResults = true;
  POINT pt{7, 8};
  RECT border{0, 0, 33, 44};
  MSG msg{};
  msg.wParam = VK_TAB;
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  // A writable array, as TranslateUrl takes a non-const string.
  wchar_t in[] = L"http://in/";
  LPOLESTR out = reinterpret_cast<LPOLESTR>(1);
  struct Case {
    const char* label;
    std::function<HRESULT()> call;
    int index;
    std::string event;
  } cases[] = {
      {"ShowContextMenu", [&] { return ui->ShowContextMenu(2, &pt, nullptr, nullptr); }, 0, "ShowContextMenu 2 7"},
      {"GetHostInfo", [&] { return ui->GetHostInfo(&info); }, 1, "GetHostInfo"},
      {"ShowUI", [&] { return ui->ShowUI(1, nullptr, nullptr, nullptr, nullptr); }, 2, "ShowUI"},
      {"HideUI", [&] { return ui->HideUI(); }, 3, "HideUI"},
      {"UpdateUI", [&] { return ui->UpdateUI(); }, 4, "UpdateUI"},
      {"EnableModeless", [&] { return ui->EnableModeless(TRUE); }, 5, "EnableModeless 1"},
      {"OnDocWindowActivate", [&] { return ui->OnDocWindowActivate(FALSE); }, 6, "DocWindowActivation 0"},
      {"OnFrameWindowActivate", [&] { return ui->OnFrameWindowActivate(TRUE); }, 7, "FrameWindowActivation 1"},
      {"ResizeBorder", [&] { return ui->ResizeBorder(&border, nullptr, TRUE); }, 8, "ResizeBorder 33 1"},
      {"TranslateAccelerator", [&] { return ui->TranslateAccelerator(&msg, nullptr, 77); }, 9,
       "TranslateAccelerator 9 77"},
      {"GetOptionKeyPath", [&] { return ui->GetOptionKeyPath(&out, 0); }, 10, "GetOptionKeyPath"},
      {"GetDropTarget", [&] { return ui->GetDropTarget(nullptr, nullptr); }, 11, "GetDropTarget"},
      {"GetExternal", [&] { return ui->GetExternal(nullptr); }, 12, "GetExternal"},
      {"TranslateUrl", [&] { return ui->TranslateUrl(3, in, &out); }, 13, "TranslateUrl 3 http://in/"},
      {"FilterDataObject", [&] { return ui->FilterDataObject(nullptr, nullptr); }, 14, "FilterDataObject"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    m_handler.events.clear();
    // Each operation has its own code, so a call that is forwarded to the wrong method fails here
    // even if both would have succeeded.
    EXPECT_EQ(c.call(), RecordingHandler::ResultFor(c.index));
    EXPECT_EQ(Join(m_handler.events), Join({c.event}));
  }
  // Still holds what the GetHostInfo row wrote; the sink must pass the caller's structure itself
  // and add no flags of its own.
  EXPECT_EQ(info.dwFlags, DWORD(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO)) << "the handler's write";

  // The interface's defaults, with no handler attached.
  m_pWeb->SetWebBrowserEventHandler(nullptr);
  DOCHOSTUIINFO untouched{};
  // A value that no default would produce, so finding it again proves that the structure was left
  // alone.
  untouched.dwFlags = 0x1234;
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  IDropTarget* drop = reinterpret_cast<IDropTarget*>(1);
  // Set to 1 again, so the null check at the end shows that TranslateUrl itself cleared it, and
  // not an earlier call.
  out = reinterpret_cast<LPOLESTR>(1);
  // The sink's default is S_OK, whereas the site answers E_NOTIMPL as long as no document handler
  // is installed.
  EXPECT_EQ(ui->ShowContextMenu(2, &pt, nullptr, nullptr), S_OK);
  EXPECT_EQ(ui->GetHostInfo(&untouched), S_OK);
  EXPECT_EQ(untouched.dwFlags, 0x1234u);
  EXPECT_EQ(ui->TranslateAccelerator(&msg, nullptr, 0), S_FALSE);
  EXPECT_EQ(ui->GetDropTarget(nullptr, &drop), E_NOTIMPL);
  EXPECT_EQ(drop, nullptr);
  EXPECT_EQ(ui->GetExternal(&external), E_NOTIMPL);
  EXPECT_EQ(external, nullptr);
  EXPECT_EQ(ui->TranslateUrl(0, in, &out), S_OK);
  EXPECT_EQ(out, nullptr);
  ui->Release();
}

// ================================================================= release

TEST_F(ActiveX, DestroyingTheWindowReleasesTheBrowserObject) {
  TestWnd* wnd = Open(L"201");
  CWebBrowserUI* web = wnd->Browser();
  ASSERT_NE(web, nullptr);
  RecordingHandler handler;
  web->SetWebBrowserEventHandler(&handler);
  IWebBrowser2* browser = web->GetWebBrowser2();
  ASSERT_NE(browser, nullptr);
  // Keeps the browser alive past the control, so its count can be read after the window is gone.
  browser->AddRef();
  IDispatch* sink = web->GetEventSink();
  ASSERT_NE(sink, nullptr);
  // One browser in the layout means one site; the count also shows that earlier tests left none
  // behind.
  EXPECT_EQ(g_sites.live, 1);
  // Drops the calls of the activation, so the checks below see those of the release alone.
  g_sites.calls.clear();

  Close();
  qv::test::PumpQueued();
  // The table row matters less than the general check in CheckCalls: the browser must make no call
  // to a site that is already detached.
  CheckCalls(g_sites.calls, {{"GetWindowContext", Expect::Forbidden}});
  {
    // The order of the release calls is checked with the test's own control below.
    QV_EXPECT_WINE_DIFFERS("the browser's InPlaceDeactivate does not call the site's OnInPlaceDeactivate");
    CheckCalls(g_sites.calls, {{"OnInPlaceDeactivate", Expect::Required}});
  }
  EXPECT_EQ(g_sites.live, 0) << "the browser still holds the site";
  // Release returns what is left. A 0 means that the control has given back every reference it and
  // its sink had taken.
  EXPECT_EQ(browser->Release(), 0u) << "the test's reference is the last one";

  // The event sink outlives the control here; what reaches it no longer reaches the handler.
  EventArgs e({VI4(1), VBool(true)});
  // The sink must answer without touching the deleted control. S_OK and the empty list below show
  // that it was cut off and did not fail.
  EXPECT_EQ(Fire(sink, DISPID_COMMANDSTATECHANGE, e), S_OK);
  IDocHostUIHandler* ui = nullptr;
  ASSERT_EQ(sink->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui)), S_OK);
  // The defaults for a sink without a handler apply, now that there is no control behind it.
  EXPECT_EQ(ui->ShowContextMenu(0, nullptr, nullptr, nullptr), S_OK);
  ui->Release();
  EXPECT_TRUE(handler.events.empty()) << Join(handler.events);
  // No other holder is left, neither the browser's connection nor the control.
  EXPECT_EQ(sink->Release(), 0u);
}

// ================================================================= the generic host with the test's control

TEST_F(ActiveX, HostActivatesMovesAndReleasesItsObjectInOrder) {
  // Must be set before the window opens, since the control takes the extra reference in DoVerb.
  g_fake.keepSite = true;  // the control keeps one site reference past its release
  TestWnd* wnd = Open(L"203");
  // Created while the layout was being built. The control of the all-zero class has another name
  // and is not in this list.
  EXPECT_EQ(Join(wnd->browserAtReady), Join({"ax created"}));
  auto* ax = static_cast<CActiveXUI*>(wnd->Find(L"ax", u"ActiveX"));
  auto* none = static_cast<CActiveXUI*>(wnd->Find(L"none", u"ActiveX"));
  ASSERT_TRUE(ax && none);
  EXPECT_FALSE(none->IsCreated()) << "the all-zero class hosts nothing";
  ASSERT_TRUE(ax->IsCreated());
  EXPECT_TRUE(ax->IsInPlaceActive());
  ASSERT_NE(g_fake.window, nullptr);
  EXPECT_EQ(ax->GetControlWindow(), g_fake.window);
  EXPECT_EQ(RectText(ClientRectOf(g_fake.window, wnd->GetHWND())), RectText(ax->GetRect()));
  ASSERT_GE(g_fake.calls.size(), 2u);
  // The site has to be set before the verb, as the object asks it for the window during
  // activation. -5 is OLEIVERB_INPLACEACTIVATE.
  EXPECT_EQ(g_fake.calls[0], "SetClientSite(site)");
  EXPECT_EQ(g_fake.calls[1], "DoVerb -5");

  SetWindowPos(wnd->GetHWND(), nullptr, 0, 0, 560, 450, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  qv::test::PumpQueued();
  // The new size must reach the object once. As it is already sited, SetRect goes on to
  // SetObjectRects without activating again.
  EXPECT_EQ(CountOf(g_fake.calls, "SetObjectRects " + RectText(ax->GetRect())), 1u) << Join(g_fake.calls);
  EXPECT_EQ(RectText(ClientRectOf(g_fake.window, wnd->GetHWND())), RectText(ax->GetRect()));

  g_fake.calls.clear();
  Close();
  // Mirrors CActiveXUI::ReleaseControl step by step: deactivate while the site still answers, take
  // the site away, close, then drop the last reference. The whole list is compared, so extra calls
  // fail too.
  EXPECT_EQ(Join(g_fake.calls), Join({"InPlaceDeactivate", "SetClientSite(null)", "Close", "final Release"}));
  EXPECT_EQ(g_fake.live, 0);
  // A site reference kept past the release answers without reaching the deleted control.
  ASSERT_NE(g_fake.keptSite, nullptr);
  // Interfaces can still be queried on a detached site; only their answers change.
  IOleInPlaceSite* site = nullptr;
  ASSERT_EQ(g_fake.keptSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site)), S_OK);
  // Starts as 1, so the null check proves that the site clears the handle even though it fails.
  HWND hwnd = reinterpret_cast<HWND>(1);
  EXPECT_EQ(site->GetWindow(&hwnd), E_FAIL);
  EXPECT_EQ(hwnd, nullptr);
  EXPECT_NE(site->CanInPlaceActivate(), S_OK);
  EXPECT_NE(site->OnInPlaceActivate(), S_OK);
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* doc = nullptr;
  RECT pos{}, clip{};
  EXPECT_NE(site->GetWindowContext(&frame, &doc, &pos, &clip, nullptr), S_OK);
  EXPECT_EQ(frame, nullptr);
  // Answered with S_OK because there is nothing left to move; a late notice of this kind is no
  // error for the object.
  EXPECT_EQ(site->OnPosRectChange(&pos), S_OK);
  site->Release();
  // The inner site pointer was released just before, so this was the one reference still open, and
  // the site deletes itself.
  EXPECT_EQ(g_fake.keptSite->Release(), 0u) << "the kept reference was the last one";
  g_fake.keptSite = nullptr;
}

TEST_F(ActiveX, KeyboardMessagesForTheObjectsWindowsAreOfferedToIt) {
  TestWnd* wnd = Open(L"203");
  auto* ax = static_cast<CActiveXUI*>(wnd->Find(L"ax", u"ActiveX"));
  ASSERT_TRUE(ax && ax->IsInPlaceActive());
  // Both windows are needed below as targets. The inner one stands for a field inside a page,
  // where keys usually arrive.
  ASSERT_TRUE(g_fake.window && g_fake.inner);
  struct Case {
    const char* label;
    HWND target;
    UINT message;
    WPARAM key;
    bool offered;
    bool consumed;  // by the loop's pre-translation
  } cases[] = {
      {"Tab in the object's window: offered and consumed", g_fake.window, WM_KEYDOWN, VK_TAB, true, true},
      {"Tab in a child of the object's window", g_fake.inner, WM_KEYDOWN, VK_TAB, true, true},
      {"a letter the object does not translate", g_fake.inner, WM_KEYDOWN, 'A', true, false},
      {"character message", g_fake.inner, WM_CHAR, 'a', true, false},
      {"Backspace key up", g_fake.inner, WM_KEYUP, VK_BACK, true, false},
      {"Tab in the toolkit window itself: not the object's; the window's Tab order takes it", wnd->GetHWND(),
       WM_KEYDOWN, VK_TAB, false, true},
      {"mouse message in the object's window", g_fake.window, WM_MOUSEMOVE, 0, false, false},
      {"Alt+F4 in the object's window: left to the window's filter", g_fake.inner, WM_SYSKEYDOWN, VK_F4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared for each row, so an offer is counted for this message alone.
    g_fake.calls.clear();
    MSG msg{};
    msg.hwnd = c.target;
    msg.message = c.message;
    msg.wParam = c.key;
    // Goes through the message loop's entry point, not directly to the control, so the
    // registration of the translator with the manager is part of what is checked.
    EXPECT_EQ(CPaintManagerUI::PreTranslateMessage(&msg), c.consumed);
    std::string offer = "TranslateAccelerator " + std::to_string(c.message) + " " + std::to_string(c.key);
    // Exactly one offer when one is expected: a translator registered twice would give two. Being
    // offered and being consumed are separate columns, because a refused key must still go on to
    // the window.
    EXPECT_EQ(CountOf(g_fake.calls, offer), c.offered ? 1u : 0u) << Join(g_fake.calls);
  }
  // Alt+F4 reached the window's pre-message filter: it acts as a click of the close button.
  EXPECT_EQ(Join(wnd->clicks), Join({"btn_sys_close"}));
}

TEST_F(ActiveX, UncreatableClassLeavesTheControlEmpty) {
  CPaintManagerUI manager;
  CDialogBuilder builder;
  // The two controls fail in different ways: the first has a valid class that no server provides,
  // the second an identifier that names no class at all.
  auto root = builder.CreateFromBytes(
      "<Window><VerticalLayout><ActiveX name=\"ax\" clsid=\"{11111111-2222-3333-4444-555555555555}\" "
      "delaycreate=\"false\" /><WebBrowser name=\"web\" clsid=\"No.Such.Browser\" /></VerticalLayout></Window>",
      nullptr, &manager);
  ASSERT_TRUE(root);
  auto* ax = static_cast<CActiveXUI*>(root->FindByName(u"ax"));
  auto* web = static_cast<CWebBrowserUI*>(root->FindByName(u"web"));
  ASSERT_TRUE(ax && web);
  EXPECT_FALSE(ax->IsCreated());
  // Placement is the next occasion for creating an object, but it changes nothing: the first
  // control is not delayed, so SetRect does not try again, and the second has no class to create.
  root->SetRect(UiRect{0, 0, 200, 200});
  EXPECT_FALSE(ax->IsCreated());
  EXPECT_EQ(web->GetWebBrowser2(), nullptr);
  web->Navigate(L"http://127.0.0.1:1/");
  // Without an object there is no sink, so callers have to check for null before they use it.
  EXPECT_EQ(web->GetEventSink(), nullptr);
}

}  // namespace
