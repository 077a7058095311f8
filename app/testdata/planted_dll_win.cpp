// A DLL planted beside an exe under the name of a DLL the exe uses. When loaded it leaves a
// marker file named by QV_PLANTED_MARKER, so a test can tell whether it was ever loaded.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH];
    if (GetEnvironmentVariableW(L"QV_PLANTED_MARKER", path, MAX_PATH) > 0) {
      HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    }
  }
  return TRUE;
}
