// A stand-in around a browser control's real IWebBrowser2, for tests that count what the launcher
// asks of the browser object: the control hands it out from GetWebBrowser2 in place of the object
// itself, so the launcher's own calls run and reach the real browser. Refresh is told to an
// observer first (which may throw, as a failing browser call could reach the caller), then
// forwarded; GetTypeInfo fails while the stand-ins play a browser without readable type
// information; every other call is forwarded as it is.
#pragma once
#include <windows.h>

#include <exdisp.h>

class CWebBrowserUI;

namespace qv::test {

// Called with the control whose browser object is asked to refresh; null: nothing is told.
using RefreshObserverFn = void (*)(CWebBrowserUI* browser);

// Every browser control created from now on hands out a counting stand-in, which tells `observer`
// of each Refresh. Called again, it changes the observer of the stand-ins already handed out too.
void ObserveBrowserRefresh(RefreshObserverFn observer);
// Controls created from now on hand out their browser objects themselves again; the stand-ins
// handed out so far keep forwarding, without an observer.
void StopObservingBrowserRefresh();

// Every browser control created from now on hands out a stand-in whose GetTypeInfo fails
// (TYPE_E_ELEMENTNOTFOUND): a browser that cannot say which events it has. Until
// StopObservingBrowserRefresh.
void HideBrowserTypeInformation();

// How many refreshes reached a stand-in after its control had released it: each one a call
// through a stale pointer.
int RefreshesAfterRelease();

}  // namespace qv::test
