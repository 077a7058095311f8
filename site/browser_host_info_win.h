// The host information both launcher browsers give their documents.
#pragma once
#include <windows.h>
#include <mshtmhst.h>

namespace qv::site {

// cbSize 20 (the structure's size), no 3-D border, no scroll bars, the default double-click
// behaviour; the style sheet and namespace members stay as they are. S_OK.
HRESULT FillLauncherHostInfo(DOCHOSTUIINFO* pInfo);

}  // namespace qv::site
