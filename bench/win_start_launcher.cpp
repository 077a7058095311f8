// Figure 1: the launcher itself (the shipped start-up code, linked from the same libraries),
// with UpdateLayeredWindow rerouted through this exe's import table. The first call that
// pushes the 996 x 681 login frame writes the milliseconds since process creation into the
// file named by the argument (with the times of the entry and of the first CreateWindowExW, for
// the breakdown) and ends the process. The shipped exe carries none of this.
#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <string>

#include "app/dll_search_win.h"
#include "app/launcher_win.h"
#include "bench/win_util.h"

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
UpdateLayeredWindowFn g_real = nullptr;
std::wstring g_resultPath;
double g_entryMs = 0;    // process creation to the entry of wWinMain
double g_createMs = -1;  // process creation to the first CreateWindowExW (the login window)
double g_coCreateMs = 0;  // time spent inside CoCreateInstance (browser control, shell link)

BOOL WINAPI FirstFrameHook(HWND hwnd, HDC dst, POINT* ptDst, SIZE* size, HDC src, POINT* ptSrc, COLORREF key,
                           BLENDFUNCTION* blend, DWORD flags) {
  const BOOL ok = g_real(hwnd, dst, ptDst, size, src, ptSrc, key, blend, flags);
  if (size && size->cx == 996 && size->cy == 681) {
    const double ms = qvbench::MsSinceProcessStart();
    qvbench::WriteTextFile(g_resultPath, std::to_string(ok ? ms : -1.0) + " " + std::to_string(g_entryMs) + " " +
                                               std::to_string(g_createMs) + " " + std::to_string(g_coCreateMs) + "\n");
    TerminateProcess(GetCurrentProcess(), ok ? 0 : 1);
  }
  return ok;
}

using CreateWindowExWFn = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                        LPVOID);
CreateWindowExWFn g_realCreate = nullptr;

HWND WINAPI FirstCreateHook(DWORD ex, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                            HMENU menu, HINSTANCE instance, LPVOID param) {
  if (g_createMs < 0) g_createMs = qvbench::MsSinceProcessStart();
  return g_realCreate(ex, cls, title, style, x, y, w, h, parent, menu, instance, param);
}

using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
CoCreateInstanceFn g_realCoCreate = nullptr;

HRESULT WINAPI CoCreateHook(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
  const double start = qvbench::MsSinceProcessStart();
  const HRESULT hr = g_realCoCreate(clsid, outer, context, iid, out);
  g_coCreateMs += qvbench::MsSinceProcessStart() - start;
  return hr;
}

// Replaces the exe's import-table slot of a function of `dll`. The exe is linked statically, so
// every caller in the program goes through this one slot.
template <typename Fn>
bool HookImport(HMODULE exe, const wchar_t* dll, const char* name, Fn hook, Fn* real) {
  auto* base = reinterpret_cast<BYTE*>(exe);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return false;
  *real = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(dll), name)));
  if (!*real) return false;
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
    auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; thunk->u1.Function; ++thunk) {
      if (reinterpret_cast<void*>(thunk->u1.Function) != reinterpret_cast<void*>(*real)) continue;
      DWORD old = 0;
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &old);
      thunk->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
  g_entryMs = qvbench::MsSinceProcessStart();
  const auto args = qvbench::Arguments();
  if (args.size() > 1) g_resultPath = args[1];
  RestrictDllSearchToSystemFolder();
  if (!HookImport<UpdateLayeredWindowFn>(hInstance, L"user32.dll", "UpdateLayeredWindow", &FirstFrameHook, &g_real) ||
      !HookImport<CreateWindowExWFn>(hInstance, L"user32.dll", "CreateWindowExW", &FirstCreateHook, &g_realCreate) ||
      !HookImport<CoCreateInstanceFn>(hInstance, L"ole32.dll", "CoCreateInstance", &CoCreateHook, &g_realCoCreate)) {
    qvbench::WriteTextFile(g_resultPath, "-2\n");
    return 3;
  }
  return RunLauncher(hInstance);
}
