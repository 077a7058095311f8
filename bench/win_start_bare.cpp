// Figure 1 baseline: a bare exe of the same toolchain that creates a 996 x 681 layered window
// and pushes one prefilled bitmap. Writes the milliseconds from process creation to the return
// of that UpdateLayeredWindow, and to the entry of wWinMain, into the file named by its argument
// ("INVALID ..." when a step fails or the deadline passes).
#include <windows.h>

#include <string>

#include "bench/win_util.h"

namespace {
std::wstring g_resultPath;
void Report(const char* reason) { qv::bench::WriteTextFile(g_resultPath, std::string(reason) + "\n"); }
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  const double entryMs = qv::bench::MsSinceProcessStart();
  const auto args = qv::bench::Arguments();
  if (args.size() > 1) g_resultPath = args[1];
  qv::bench::StartDeadline(60, Report);
  HWND hwnd = qv::bench::CreateBareLayeredWindow(instance, 100, 100, 996, 681);
  qv::bench::Bitmap b;
  if (!hwnd || !b.Create(996, 681, 0xff336699)) return Report("INVALID: the layered window failed"), 1;
  const BOOL ok = qv::bench::PushBitmap(hwnd, b, 996, 681);
  const double ms = qv::bench::MsSinceProcessStart();
  if (!ok) return Report("INVALID: the push failed"), 1;
  qv::bench::WriteTextFile(g_resultPath,
                           "ok\nframe " + std::to_string(ms) + "\nentry " + std::to_string(entryMs) + "\n");
  return 0;
}
