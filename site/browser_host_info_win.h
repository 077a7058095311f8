// The host information both launcher browsers give their documents.
#pragma once
#include <windows.h>
#include <mshtmhst.h>

namespace qv::site {

// cbSize 20 (the structure's size), no 3-D border, no scroll bars, DPI aware, the default
// double-click behaviour; the style sheet and namespace members stay as they are. S_OK.
//
// DPI aware (DOCHOSTUIFLAG_DPI_AWARE, read from Internet Explorer 8 on): the process declares
// per-monitor awareness in its manifest, so Windows no longer stretches its windows, and the
// browser has to scale the page itself: with the flag a page pixel is a 96-DPI pixel, drawn at the
// display's scale (1.5 screen pixels at 144 DPI), sharp. Without it the page would be drawn at one
// screen pixel per page pixel, small. At 96 DPI the two are the same.
HRESULT FillLauncherHostInfo(DOCHOSTUIINFO* pInfo);

}  // namespace qv::site
