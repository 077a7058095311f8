// The game page's zoom through the browser's optical zoom command.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <docobj.h>

class CWebBrowserUI;

namespace qv::game {

// Sets the browser's optical zoom to `percent` (IWebBrowser2::ExecWB with OLECMDID_OPTICAL_ZOOM,
// OLECMDEXECOPT_DONTPROMPTUSER and the value as VT_I4). False when the browser object does not
// exist or the browser refuses the command (for example while it has no document).
bool ZoomBrowser(CWebBrowserUI* browser, int percent);

// Tests stand in for the browser's command target through this: the function ZoomBrowser calls
// with ExecWB's arguments instead of ExecWB, or null for the browser's own ExecWB.
using BrowserExecFn = HRESULT (*)(CWebBrowserUI* browser, OLECMDID cmd, OLECMDEXECOPT option, VARIANT* in,
                                  VARIANT* out);
void SetBrowserExecForTest(BrowserExecFn fn);

}  // namespace qv::game
