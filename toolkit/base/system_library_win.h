// A system DLL loaded from the system folder only, never from the program's folder, the current
// folder or the PATH, where a planted copy could stand.
#pragma once
#include <windows.h>

namespace qv {

// `fileName` is a bare file name such as L"wininet.dll". Null when it cannot be loaded.
inline HMODULE LoadSystemLibrary(const wchar_t* fileName) {
  // LOAD_LIBRARY_SEARCH_SYSTEM32 is understood where AddDllDirectory exists (Windows 8, and
  // Windows Vista and 7 with KB2533623); older systems get the full path of the system folder.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel && GetProcAddress(kernel, "AddDllDirectory"))
    return LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  wchar_t path[MAX_PATH];
  const UINT len = GetSystemDirectoryW(path, MAX_PATH);
  if (len == 0 || len + 1 + UINT(lstrlenW(fileName)) + 1 > MAX_PATH) return nullptr;
  lstrcatW(path, L"\\");
  lstrcatW(path, fileName);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace qv
