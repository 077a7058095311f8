// The launcher's start-up and shut-down around the message loop, shared by the entry and the
// in-process tests.
#pragma once
#include <windows.h>

class CLoginWnd;

namespace qv::app {

// OLE on this thread, the instance handle, the toolkit's browser controls; then the login window
// created, centred, captioned "Quorvane" and shown. Null when the login window could not be
// created (OLE is uninitialised again then).
CLoginWnd* StartLauncher(HINSTANCE instance);

// After the message loop: closes the skin archive, destroys the login window's native window if
// it still exists, deletes the object and uninitialises OLE.
void ShutDownLauncher(CLoginWnd* login);

// The whole run: start-up, message loop, shut-down. The process exit code: 0, or 2 when the
// login window could not be created.
int RunLauncher(HINSTANCE instance);

}  // namespace qv::app
