// The process entry of the launcher.
#include <windows.h>

#include "app/dll_search_win.h"
#include "app/launcher_win.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
  // The exe is started from download folders: later DLL loads come from the system folder only.
  qv::app::RestrictDllSearchToSystemFolder();
  return qv::app::RunLauncher(hInstance);
}
