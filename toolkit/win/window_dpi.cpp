#include "toolkit/win/window_dpi.h"

#include "toolkit/layout/scale.h"
#include "toolkit/base/system_library_win.h"

namespace qv::win {
namespace {

int (*g_dpiSource)(HWND) = nullptr;

constexpr int kMdtEffectiveDpi = 0;  // MONITOR_DPI_TYPE's MDT_EFFECTIVE_DPI

int ScreenDpi() {
  int dpi = 0;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
  }
  return dpi;
}

// The system's functions, looked up once for the process.
const DpiFunctions& PlatformFunctions() {
  static const DpiFunctions functions = [] {
    DpiFunctions f;
    // GetDpiForWindow: Windows 10 version 1607 and later.
    f.forWindow = reinterpret_cast<decltype(f.forWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // GetDpiForMonitor: shcore.dll of Windows 8.1 and later, loaded only where GetDpiForWindow is
    // missing (a system that has that one never needs it); the library is kept for the process.
    if (HMODULE shcore = f.forWindow ? nullptr : qv::LoadSystemLibrary(L"shcore.dll"))
      f.forMonitor =
          reinterpret_cast<decltype(f.forMonitor)>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    f.system = &ScreenDpi;
    return f;
  }();
  return functions;
}

}  // namespace

int WindowDpiFrom(const DpiFunctions& functions, HWND hWnd) {
  if (functions.forWindow && hWnd) {
    if (UINT dpi = functions.forWindow(hWnd); dpi > 0 && dpi <= 0x7fffffffu) return int(dpi);
  }
  if (functions.forMonitor && hWnd) {
    UINT x = 0, y = 0;
    HMONITOR monitor = MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST);
    if (monitor && SUCCEEDED(functions.forMonitor(monitor, kMdtEffectiveDpi, &x, &y)) && x > 0 && x <= 0x7fffffffu)
      return int(x);
  }
  const int dpi = functions.system ? functions.system() : 0;
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND hWnd) {
  const int dpi = g_dpiSource ? g_dpiSource(hWnd) : WindowDpiFrom(PlatformFunctions(), hWnd);
  // Windows offers no scale below 100 %: a smaller LogPixels (set by hand) is taken as 1x.
  return dpi >= qv::layout::kBaseDpi ? dpi : qv::layout::kBaseDpi;
}

void SetWindowDpiSourceForTesting(int (*source)(HWND)) { g_dpiSource = source; }

}  // namespace qv::win
