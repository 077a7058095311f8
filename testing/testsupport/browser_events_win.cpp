#include "testing/testsupport/browser_events_win.h"

#include <exdisp.h>
#include <exdispid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <vector>

#include "testing/testsupport/iexplore_standin_win.h"
#include "testing/testsupport/window_query_win.h"

namespace qv::test {

namespace {

// Frees the string when the firing function returns, after Invoke is done. Copying is off because
// two owners would free the same BSTR twice.
struct OwnedBstr {
  BSTR b;
  explicit OwnedBstr(const std::wstring& s) : b(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  ~OwnedBstr() { SysFreeString(b); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
};

VARIANTARG Blank() {
  VARIANTARG v;
  VariantInit(&v);
  return v;
}

// Invokes the event with its arguments in declaration order (the browser sends them reversed).
HRESULT Fire(IDispatch* sink, DISPID id, const std::vector<VARIANTARG>& declOrder) {
  if (!sink) return E_POINTER;
  // IDispatch wants the last argument first: of BeforeNavigate2's seven, cancel lands at rgvarg[0]
  // and the navigator at rgvarg[6]. The copy is shallow, so the strings still belong to the
  // caller.
  std::vector<VARIANTARG> reversed(declOrder.rbegin(), declOrder.rend());
  DISPPARAMS dp = {};
  dp.cArgs = static_cast<UINT>(reversed.size());
  dp.rgvarg = reversed.data();
  return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
}

}  // namespace

HRESULT FireNewWindow3(IDispatch* sink, const std::wstring& url, const std::wstring& referrer, VARIANT_BOOL* cancel) {
  OwnedBstr bUrl(url), bReferrer(referrer);
  IDispatch* newWindow = nullptr;
  std::vector<VARIANTARG> args(5, Blank());
  args[0].vt = VT_BYREF | VT_DISPATCH;
  args[0].ppdispVal = &newWindow;
  args[1].vt = VT_BYREF | VT_BOOL;
  args[1].pboolVal = cancel;
  args[2].vt = VT_UI4;
  args[2].ulVal = 0x6;  // NWMF_USERREQUESTED | NWMF_FIRST_USERINITED: a click on a link
  args[3].vt = VT_BSTR;
  args[3].bstrVal = bReferrer.b;
  args[4].vt = VT_BSTR;
  args[4].bstrVal = bUrl.b;
  return Fire(sink, DISPID_NEWWINDOW3, args);
}

HRESULT FireNewWindow2(IDispatch* sink, VARIANT_BOOL* cancel) {
  IDispatch* newWindow = nullptr;
  std::vector<VARIANTARG> args(2, Blank());
  args[0].vt = VT_BYREF | VT_DISPATCH;
  args[0].ppdispVal = &newWindow;
  args[1].vt = VT_BYREF | VT_BOOL;
  args[1].pboolVal = cancel;
  return Fire(sink, DISPID_NEWWINDOW2, args);
}

void ExpectNewWindowRequestsDecidedOnce(IDispatch* sink, const std::function<void(bool)>& setFiresNewWindow3,
                                        const std::vector<NewWindowRequest>& requests, const std::wstring& referrer,
                                        const std::function<void()>& expectStageUnchanged) {
  IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  std::vector<std::string> expected;
  for (const NewWindowRequest& r : requests) {
    SCOPED_TRACE(r.label);
    setFiresNewWindow3(r.firesNewWindow3);
    VARIANT_BOOL cancel2 = VARIANT_FALSE, cancel3 = VARIANT_FALSE;
    for (const char* p = r.order; *p; ++p) {
      if (*p == '2') {
        EXPECT_EQ(FireNewWindow2(sink, &cancel2), S_OK);
      } else if (*p == '3') {
        EXPECT_EQ(FireNewWindow3(sink, r.address, referrer, &cancel3), S_OK);
      }
    }
    const bool hasNewWindow3 = std::strchr(r.order, '3') != nullptr;
    if (hasNewWindow3) {
      EXPECT_EQ(cancel3, VARIANT_TRUE) << "NewWindow3: the control never opens a window of its own";
    }
    // Before its NewWindow3, NewWindow2 stays as it was: cancelled, it would keep NewWindow3 away.
    const bool leftForNewWindow3 = r.firesNewWindow3 && r.order[0] == '2' && hasNewWindow3;
    if (std::strchr(r.order, '2')) {
      EXPECT_EQ(cancel2, leftForNewWindow3 ? VARIANT_FALSE : VARIANT_TRUE) << "NewWindow2's cancel flag";
    }
    expectStageUnchanged();
    if (r.opens) {
      expected.push_back(Narrow(r.address));
      // One at a time: a start a refused row caused would be recorded before this one.
      auto starts = standin.WaitForStarts(expected.size(), 10000);
      ASSERT_EQ(starts.size(), expected.size()) << "one Internet Explorer per request";
      EXPECT_EQ(starts.back().show, SW_SHOWMAXIMIZED);
      ASSERT_EQ(starts.back().args.size(), 1u);
      EXPECT_EQ(starts.back().args[0], expected.back());
    }
  }
  std::vector<std::string> got;
  for (const auto& s : standin.WaitForStarts(expected.size() + 1, 200)) got.push_back(s.args.empty() ? "" : s.args[0]);
  EXPECT_EQ(got, expected) << "every start, in order: no request opened twice";
}

HRESULT FireBeforeNavigate2(IDispatch* sink, IDispatch* navigator, const std::wstring& url, VARIANT_BOOL* cancel) {
  OwnedBstr bUrl(url);
  // The event passes these five as pointers to variants, so they must outlive the Invoke call.
  // Frame, post data and headers stay VT_EMPTY.
  VARIANT vUrl = Blank(), vFlags = Blank(), vFrame = Blank(), vPost = Blank(), vHeaders = Blank();
  vUrl.vt = VT_BSTR;
  vUrl.bstrVal = bUrl.b;
  vFlags.vt = VT_I4;
  vFlags.lVal = 0;
  std::vector<VARIANTARG> args(7, Blank());
  args[0].vt = VT_DISPATCH;
  args[0].pdispVal = navigator;
  VARIANT* refs[] = {&vUrl, &vFlags, &vFrame, &vPost, &vHeaders};
  for (int i = 0; i < 5; ++i) {
    args[1 + i].vt = VT_BYREF | VT_VARIANT;
    args[1 + i].pvarVal = refs[i];
  }
  args[6].vt = VT_BYREF | VT_BOOL;
  args[6].pboolVal = cancel;
  return Fire(sink, DISPID_BEFORENAVIGATE2, args);
}

HRESULT FireNavigateError(IDispatch* sink, IDispatch* navigator, const std::wstring& url, LONG status) {
  OwnedBstr bUrl(url);
  VARIANT vUrl = Blank(), vFrame = Blank(), vStatus = Blank();
  vUrl.vt = VT_BSTR;
  vUrl.bstrVal = bUrl.b;
  vStatus.vt = VT_I4;
  vStatus.lVal = status;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  std::vector<VARIANTARG> args(5, Blank());
  args[0].vt = VT_DISPATCH;
  args[0].pdispVal = navigator;
  VARIANT* refs[] = {&vUrl, &vFrame, &vStatus};
  for (int i = 0; i < 3; ++i) {
    args[1 + i].vt = VT_BYREF | VT_VARIANT;
    args[1 + i].pvarVal = refs[i];
  }
  args[4].vt = VT_BYREF | VT_BOOL;
  args[4].pboolVal = &cancel;
  return Fire(sink, DISPID_NAVIGATEERROR, args);
}

HRESULT FireNavigateComplete2(IDispatch* sink, IDispatch* navigator, const std::wstring& url) {
  OwnedBstr bUrl(url);
  VARIANT vUrl = Blank();
  vUrl.vt = VT_BSTR;
  vUrl.bstrVal = bUrl.b;
  std::vector<VARIANTARG> args(2, Blank());
  args[0].vt = VT_DISPATCH;
  args[0].pdispVal = navigator;
  args[1].vt = VT_BYREF | VT_VARIANT;
  args[1].pvarVal = &vUrl;
  return Fire(sink, DISPID_NAVIGATECOMPLETE2, args);
}

IDocHostUIHandler* DocHostUIHandlerOf(IDispatch* sink) {
  IDocHostUIHandler* ui = nullptr;
  if (!sink || FAILED(sink->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui)))) return nullptr;
  return ui;
}

STDMETHODIMP FrameDispatch::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Success needs no AddRef, since the count is a constant and never decides the object's
  // lifetime.
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  return S_OK;
}

STDMETHODIMP FrameDispatch::GetTypeInfoCount(UINT* n) {
  if (n) *n = 0;
  return S_OK;
}

STDMETHODIMP FrameDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

BrowserEventRecorder::BrowserEventRecorder(IUnknown* browser) {
  IConnectionPointContainer* container = nullptr;
  if (!browser) return;
  if (FAILED(browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
      !container)
    return;
  if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_pPoint)) && m_pPoint &&
      FAILED(m_pPoint->Advise(static_cast<IDispatch*>(this), &m_dwCookie)))
    m_dwCookie = 0;
  container->Release();
}

BrowserEventRecorder::~BrowserEventRecorder() {
  if (m_pPoint) {
    // Unadvise comes before Release, while the pointer is still held, and stops events from
    // reaching an object that is going away.
    if (m_dwCookie) m_pPoint->Unadvise(m_dwCookie);
    m_pPoint->Release();
  }
}

int BrowserEventRecorder::NavigationsBegun() const {
  int n = 0;
  // Events are counted, not distinct navigations: one that raises both 250 and 106 adds 2.
  for (DISPID id : events)
    if (id == DISPID_BEFORENAVIGATE2 || id == DISPID_DOWNLOADBEGIN) ++n;
  return n;
}

STDMETHODIMP BrowserEventRecorder::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) && !IsEqualIID(riid, DIID_DWebBrowserEvents2))
    return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  return S_OK;
}

STDMETHODIMP BrowserEventRecorder::GetTypeInfoCount(UINT* n) {
  if (n) *n = 0;
  return S_OK;
}

STDMETHODIMP BrowserEventRecorder::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

void ExpectLauncherHostInfo(IDispatch* sink) {
  IDocHostUIHandler* ui = DocHostUIHandlerOf(sink);
  // ASSERT leaves this function only, so the calling test carries on after a null handler.
  ASSERT_NE(ui, nullptr);
  DOCHOSTUIINFO info;
  // Fields that GetHostInfo does not write keep their 0xCD bytes. That shows whether size, flags
  // and double click were really set, and whether the two pointers were left alone.
  memset(&info, 0xCD, sizeof info);
  OLECHAR* css = info.pchHostCss;
  OLECHAR* ns = info.pchHostNS;
  EXPECT_EQ(ui->GetHostInfo(&info), S_OK);
  // In a 32-bit build the structure has three 4-byte numbers and two 4-byte pointers, which makes
  // 20.
  EXPECT_EQ(info.cbSize, 20u);
  EXPECT_EQ(info.dwFlags, 0x4000000Cu)
      << "DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_DPI_AWARE; actual 0x" << std::hex
      << info.dwFlags;
  EXPECT_EQ(info.dwDoubleClick, 0u) << "DOCHOSTUIDBLCLK_DEFAULT";
  EXPECT_EQ(info.pchHostCss, css) << "the style sheet is left as it is";
  EXPECT_EQ(info.pchHostNS, ns) << "the namespace is left as it is";
  ui->Release();
}

}  // namespace qv::test
