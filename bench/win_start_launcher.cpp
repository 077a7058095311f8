// Figure 1: the launcher itself (the shipped start-up code, linked from the same libraries),
// with UpdateLayeredWindow rerouted through this exe's import table. The first call that
// pushes the 996 x 681 login frame writes the milliseconds since process creation into the
// file named by the argument and ends the process. The shipped exe carries none of this.
#include <windows.h>

#include <cstring>
#include <string>

#include "app/dll_search_win.h"
#include "app/launcher_win.h"
#include "bench/win_util.h"

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
UpdateLayeredWindowFn g_real = nullptr;
std::wstring g_resultPath;

BOOL WINAPI FirstFrameHook(HWND hwnd, HDC dst, POINT* ptDst, SIZE* size, HDC src, POINT* ptSrc, COLORREF key,
                           BLENDFUNCTION* blend, DWORD flags) {
  const BOOL ok = g_real(hwnd, dst, ptDst, size, src, ptSrc, key, blend, flags);
  if (size && size->cx == 996 && size->cy == 681) {
    const double ms = qvbench::MsSinceProcessStart();
    qvbench::WriteTextFile(g_resultPath, std::to_string(ok ? ms : -1.0) + "\n");
    TerminateProcess(GetCurrentProcess(), ok ? 0 : 1);
  }
  return ok;
}

// Replaces the exe's import-table slot of user32's UpdateLayeredWindow. The exe is linked
// statically, so every caller in the program goes through this one slot.
bool HookImport(HMODULE exe) {
  auto* base = reinterpret_cast<BYTE*>(exe);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return false;
  g_real = reinterpret_cast<UpdateLayeredWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindow")));
  if (!g_real) return false;
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
    auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; thunk->u1.Function; ++thunk) {
      if (reinterpret_cast<void*>(thunk->u1.Function) != reinterpret_cast<void*>(g_real)) continue;
      DWORD old = 0;
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &old);
      thunk->u1.Function = reinterpret_cast<ULONG_PTR>(&FirstFrameHook);
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
  const auto args = qvbench::Arguments();
  if (args.size() > 1) g_resultPath = args[1];
  RestrictDllSearchToSystemFolder();
  if (!HookImport(hInstance)) {
    qvbench::WriteTextFile(g_resultPath, "-2\n");
    return 3;
  }
  return RunLauncher(hInstance);
}
