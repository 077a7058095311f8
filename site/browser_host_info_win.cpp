/*
 * Fills in the host settings on request; a null structure gives E_POINTER and nothing is written.
 */
#include "site/browser_host_info_win.h"

namespace qv::site {

// A 64-bit build stops here, because the structure's pointers are wider there.
static_assert(sizeof(DOCHOSTUIINFO) == 20, "the 32-bit host information structure");

HRESULT FillLauncherHostInfo(DOCHOSTUIINFO* pInfo) {
  if (!pInfo) return E_POINTER;
  pInfo->cbSize = sizeof(DOCHOSTUIINFO);
  pInfo->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_DPI_AWARE;
  pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

}  // namespace qv::site
