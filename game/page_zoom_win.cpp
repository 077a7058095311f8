/*
 * Sends a zoom percentage to the browser as its optical-zoom command; Step remembers a level only
 * once the browser has accepted it, and Reapply sends that level again.
 */
#include "game/page_zoom_win.h"

#include <exdisp.h>

#include "toolkit/activex/webbrowser.h"

namespace qv::game {

namespace {
BrowserExecFn g_execForTest = nullptr;
}

void SetBrowserExecForTest(BrowserExecFn fn) { g_execForTest = fn; }

bool ZoomBrowser(CWebBrowserUI* browser, int percent) {
  IWebBrowser2* web = browser ? browser->GetWebBrowser2() : nullptr;
  if (!web) return false;
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_I4;
  in.lVal = percent;
  VARIANT out;
  VariantInit(&out);
  HRESULT hr = g_execForTest ? g_execForTest(browser, OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out)
                             : web->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out);
  VariantClear(&out);
  return SUCCEEDED(hr);
}

void CPageZoom::Step(CWebBrowserUI* browser, ComfortKey key) {
  const int next = NextZoom(m_nZoom, key);
  // After a refusal the old level stays, so the next key steps from there.
  if (ZoomBrowser(browser, next)) {
    m_nZoom = next;
    m_bZoomSet = true;
  }
}

void CPageZoom::Reapply(CWebBrowserUI* browser) const {
  // Until a step has succeeded, the browser's own zoom is left alone.
  if (m_bZoomSet) ZoomBrowser(browser, m_nZoom);
}

}  // namespace qv::game
