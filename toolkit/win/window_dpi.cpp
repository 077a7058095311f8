#include "toolkit/win/window_dpi.h"

#include "toolkit/layout/scale.h"

namespace qv::win {
namespace {

int (*g_dpiSource)(HWND) = nullptr;

int PlatformWindowDpi(HWND hWnd) {
  // GetDpiForWindow: Windows 10 version 1607 and later.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const GetDpiForWindowFn get_dpi_for_window = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi_for_window && hWnd) {
    if (UINT dpi = get_dpi_for_window(hWnd)) return int(dpi);
  }
  int dpi = 0;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? dpi : 96;
}

}  // namespace

int WindowDpi(HWND hWnd) {
  const int dpi = g_dpiSource ? g_dpiSource(hWnd) : PlatformWindowDpi(hWnd);
  // Windows offers no scale below 100 %: a smaller LogPixels (set by hand) is taken as 1x.
  return dpi >= qv::layout::kBaseDpi ? dpi : qv::layout::kBaseDpi;
}

void SetWindowDpiSourceForTesting(int (*source)(HWND)) { g_dpiSource = source; }

}  // namespace qv::win
