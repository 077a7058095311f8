// The game page's zoom: the window's zoom value, given to the browser through its optical zoom
// command, and kept over a refresh.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <docobj.h>

#include "game/comfort_keys.h"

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

// One game window's page zoom, 100 % until the player zooms.
//
// The percentages count from the page's normal size at the display scale, whatever the DPI: the
// browsers are told the process is DPI aware (DOCHOSTUIFLAG_DPI_AWARE, site/browser_host_info_win.h),
// so the browser's layout makes a page pixel a 96-DPI pixel, DPI / 96 screen pixels, and the
// optical zoom multiplies on top of that. 100 is therefore the normal size at 120, 144 or 192 DPI
// as at 96, Ctrl+0 gives 100 there too, and a step of 10 is a tenth of the normal size; nothing
// here multiplies by the DPI (that would scale the page twice).
class CPageZoom {
 public:
  // The zoom in percent that the browser last accepted.
  int Percent() const { return m_nZoom; }
  // A zoom key (ZoomIn, ZoomOut, ZoomReset): the next step goes to the browser, and the window
  // keeps the value only once the browser has taken it.
  void Step(CWebBrowserUI* browser, ComfortKey key);
  // After a refresh: the page gets the zoom again if the player has set one; a page the player
  // never zoomed keeps whatever the browser gives it.
  void Reapply(CWebBrowserUI* browser) const;

 private:
  int m_nZoom = kZoomDefault;
  bool m_bZoomSet = false;  // once the player has zoomed in this window
};

}  // namespace qv::game
