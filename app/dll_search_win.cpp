/*
 * Looks both functions up in kernel32 at run time instead of importing them, since Windows refuses
 * to start an exe whose imports it cannot find.
 */
#include "app/dll_search_win.h"

namespace qv::app {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
// For SDK headers that do not define the flag.
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

void RestrictDllSearchToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  // Where this function exists, the fallback below is not reached.
  if (set_default) {
    set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return;
  }
  // SetDllDirectoryW: Windows XP SP1 and later.
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  auto set_dir = reinterpret_cast<SetDllDirectoryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDllDirectoryW")));
  if (set_dir) set_dir(L"");
}

}  // namespace qv::app
