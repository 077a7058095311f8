// Figure 1 baseline: a bare exe of the same toolchain that creates a 996 x 681 layered window
// and pushes one prefilled bitmap. Writes the milliseconds from process creation to the return
// of that UpdateLayeredWindow, and to the entry of wWinMain, into the file named by its argument.
#include <windows.h>

#include <string>

#include "bench/win_util.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  const double entryMs = qvbench::MsSinceProcessStart();
  const auto args = qvbench::Arguments();
  HWND hwnd = qvbench::CreateBareLayeredWindow(instance, 100, 100, 996, 681);
  qvbench::Bitmap b;
  if (!hwnd || !b.Create(996, 681, 0xff336699)) return 1;
  const BOOL ok = qvbench::PushBitmap(hwnd, b, 996, 681);
  const double ms = qvbench::MsSinceProcessStart();
  if (args.size() > 1) qvbench::WriteTextFile(args[1], std::to_string(ok ? ms : -1.0) + " " + std::to_string(entryMs) + "\n");
  return ok ? 0 : 1;
}
