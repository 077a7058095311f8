// Figure 2: painting the login frame. A full compose and UpdateLayeredWindow of the login window
// (InvalidateRect of the whole client area, then UpdateWindow: the toolkit's WM_PAINT) against a
// bare UpdateLayeredWindow of a prefilled bitmap of the same size; and the repaint after one
// button's hover state changes (a mouse move onto or off the button) against the bare window's
// push of that button's rectangle alone, with the login frame's own pixels.
//
//   bench_paint.exe                     both rows at 96 DPI (a login frame of 996 x 681)
//   bench_paint.exe full DPI W H        the full frame alone, in a prefix set to DPI, whose login
//                                       frame must be W x H: prints one line for the runner,
//                                         FRAME|dpi|w|h|ours ms|bare ms|reason
//                                       (reason empty when the measurement holds, else INVALID ...)
//                                       and the runner sets it beside the 96-DPI frame, per pixel.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "app/launcher_win.h"
#include "bench/bench_util.h"
#include "bench/win_util.h"
#include "login/login_wnd.h"

namespace {
const char kFullWhat[] = "paint: full compose + update of the login frame vs bare UpdateLayeredWindow (996x681)";
const char kHoverWhat[] =
    "paint: one button's hover repaint vs the bare window's push of that rectangle with the login frame's pixels";

bool g_fullOnly = false;
int g_dpi = 96, g_width = 996, g_height = 681;

void PrintFrame(double ours, double bare, const std::string& reason) {
  std::printf("FRAME|%d|%d|%d|%.4f|%.4f|%s\n", g_dpi, g_width, g_height, ours, bare, reason.c_str());
  std::fflush(stdout);
}

void ReportLate(const char* reason) {
  if (g_fullOnly) return PrintFrame(0, 0, reason);
  qv::bench::CheckedRow("2", kFullWhat, 0, 0, "ms/frame", 0, "<= 1.2", false, reason);
  qv::bench::CheckedRow("2", kHoverWhat, 0, 0, "ms/frame", 0, "<= 1.1", false, reason);
}

// The dots per inch the platform gives this process (the prefix's LogPixels under Wine).
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi;
}
}  // namespace

int main() {
  const auto args = qv::bench::Arguments();
  if (args.size() >= 5 && args[1] == L"full") {
    g_fullOnly = true;
    g_dpi = _wtoi(args[2].c_str());
    g_width = _wtoi(args[3].c_str());
    g_height = _wtoi(args[4].c_str());
    if (g_dpi <= 0 || g_width <= 0 || g_height <= 0) {
      PrintFrame(0, 0, "INVALID: bench_paint full needs DPI, width and height");
      return 0;
    }
  }
  const int w = g_width, h = g_height;
  const size_t pixels = size_t(w) * size_t(h);
  qv::bench::StartDeadline(150, ReportLate);
  const int seen = ScreenDpi();
  if (seen != g_dpi) {
    ReportLate(("INVALID: the process sees " + std::to_string(seen) + " DPI, not " + std::to_string(g_dpi) +
                " (the prefix's LogPixels did not take)")
                   .c_str());
    return 0;
  }
  // The frame must fit the screen's work area at that scale; otherwise the login window takes a
  // smaller fit scale, and no frame of W x H can come.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  if (work.right - work.left < w || work.bottom - work.top < h) {
    ReportLate(("INVALID: the work area is " + std::to_string(work.right - work.left) + " x " +
                std::to_string(work.bottom - work.top) + ", smaller than the " + std::to_string(w) + " x " +
                std::to_string(h) + " frame (the login window would take a fit scale)")
                   .c_str());
    return 0;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  CLoginWnd* login = qv::app::StartLauncher(instance);
  if (!login) {
    ReportLate("INVALID: the login window could not be created");
    return 0;
  }
  HWND hwnd = login->GetHWND();
  qv::bench::PumpFor(800);
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (rc.right != w || rc.bottom != h) {
    // At another DPI than 96 the window must have been laid out at that scale: a frame of any
    // other size is not the figure this row names.
    ReportLate(("INVALID: the login window at " + std::to_string(g_dpi) + " DPI is " + std::to_string(rc.right) +
                " x " + std::to_string(rc.bottom) + ", not " + std::to_string(w) + " x " + std::to_string(h) +
                (g_dpi != 96 ? " (not laid out at the scale)" : ""))
                   .c_str());
    return 0;
  }
  HWND bare = qv::bench::CreateBareLayeredWindow(instance, 20, 20, w, h);
  qv::bench::Bitmap bitmap;
  if (!bare || !bitmap.Create(w, h, 0xff336699)) {
    ReportLate("INVALID: the bare layered window failed");
    return 0;
  }
  qv::bench::PushBitmap(bare, bitmap, w, h);
  qv::bench::PumpFor(200);

  constexpr int kFrames = 20;  // frames per timed run
  auto full = [&] {
    return qv::bench::TimeMs(kFrames,
                             [&] {
                               // A frame exactly like the one on the screen would be neither composed nor pushed.
                               login->GetPaintManager().MarkScreenStale();
                               InvalidateRect(hwnd, nullptr, FALSE);
                               UpdateWindow(hwnd);
                             }) /
           kFrames;
  };
  auto bareFrame = [&] {
    return qv::bench::TimeMs(kFrames, [&] { qv::bench::PushBitmap(bare, bitmap, w, h); }) / kFrames;
  };
  full();
  bareFrame();
  // The timed paths must really paint. A full frame overwrites the whole bitmap (a marker
  // written into it must be gone everywhere); a hover move changes the button's pixels.
  uint32_t* bits = const_cast<uint32_t*>(login->GetPaintManager().GetLayeredBits());
  if (!bits) {
    ReportLate("INVALID: the login window has no layered bitmap");
    return 0;
  }
  for (size_t i = 0; i < pixels; ++i) bits[i] = 0x12345678;
  login->GetPaintManager().MarkScreenStale();
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  size_t stale = 0;
  for (size_t i = 0; i < pixels; ++i) stale += bits[i] == 0x12345678;
  const std::string fullNote = stale ? "INVALID: a full repaint left " + std::to_string(stale) + " of " +
                                           std::to_string(pixels) + " pixels unpainted"
                                     : "";
  if (g_fullOnly) {
    const qv::bench::Pair p = qv::bench::Alternate(9, full, bareFrame);
    PrintFrame(p.ours, p.baseline, fullNote);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
  }

  // "btn_gwsy" where the layout placed it: each move enters or leaves it, one hover change each.
  CControlUI* button = login->GetPaintManager().FindControl(L"btn_gwsy");
  if (!button) {
    ReportLate("INVALID: the login window has no \"btn_gwsy\"");
    return 0;
  }
  const UiRect br = button->GetRect();
  const int bw = int(br.Width()), bh = int(br.Height());
  const LPARAM onButton = MAKELPARAM(br.left + bw / 2, br.top + bh / 2), offButton = MAKELPARAM(120, 420);
  int moves = 0;
  auto hover = [&] {
    return qv::bench::TimeMs(kFrames,
                             [&] {
                               SendMessageW(hwnd, WM_MOUSEMOVE, 0, (moves++ % 2) ? offButton : onButton);
                               UpdateWindow(hwnd);
                             }) /
           kFrames;
  };
  auto buttonSum = [&] {
    uint64_t sum = 0;
    for (int y = br.top; y < br.bottom; ++y)
      for (int x = br.left; x < br.right; ++x) sum = sum * 31 + bits[size_t(y) * w + x];
    return sum;
  };
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, offButton);
  UpdateWindow(hwnd);
  const uint64_t normal = buttonSum();
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, onButton);
  UpdateWindow(hwnd);
  const bool hoverPaints = buttonSum() != normal;
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, offButton);
  UpdateWindow(hwnd);
  const std::string hoverNote = hoverPaints ? "" : "INVALID: the hover repaint does not change the button's pixels";
  hover();
  const qv::bench::Pair p = qv::bench::Alternate(15, full, bareFrame);
  qv::bench::CheckedRow("2", kFullWhat, p.ours, p.baseline, "ms/frame", p.ratio(), "<= 1.2", p.ratio() <= 1.2,
                        fullNote);
  const qv::bench::Pair hf = qv::bench::Alternate(15, hover, full);
  // What the platform asks for a change of one button's area, with nothing of ours: the bare
  // window's push with the button's rectangle as the changed part (UpdateLayeredWindowIndirect,
  // Windows Vista and later).
  using UpdateIndirectFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
  const auto indirect = reinterpret_cast<UpdateIndirectFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindowIndirect")));
  if (!indirect) {
    ReportLate("INVALID: user32 has no UpdateLayeredWindowIndirect for the bare partial push");
    return 0;
  }
  BOOL partPushed = TRUE;
  auto barePart = [&] {
    return qv::bench::TimeMs(kFrames,
                             [&] {
                               RECT wr;
                               GetWindowRect(bare, &wr);
                               POINT dst{wr.left, wr.top}, src{0, 0};
                               SIZE sz{w, h};
                               BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                               RECT dirty{br.left, br.top, br.right, br.bottom};
                               UPDATELAYEREDWINDOWINFO info = {};
                               info.cbSize = sizeof info;
                               info.pptDst = &dst;
                               info.psize = &sz;
                               info.hdcSrc = bitmap.dc;
                               info.pptSrc = &src;
                               info.pblend = &bf;
                               info.dwFlags = ULW_ALPHA;
                               info.prcDirty = &dirty;
                               if (!indirect(bare, &info)) partPushed = FALSE;
                             }) /
           kFrames;
  };
  const qv::bench::Pair part = qv::bench::Alternate(15, barePart, bareFrame);
  // The baseline of the row: the same push when the bare window shows the login frame's own
  // pixels (pushed whole once). Wine derives the window's shape from the alpha of the whole
  // bitmap on every push, so a frame with transparent parts costs more than the opaque one, and
  // that is what any window showing this frame pays for a change of the button. Alternated with
  // our hover repaint.
  std::memcpy(bitmap.bits, bits, pixels * sizeof(uint32_t));
  qv::bench::PushBitmap(bare, bitmap, w, h);
  const qv::bench::Pair same = qv::bench::Alternate(15, hover, barePart);
  char hoverInfo[400];
  std::snprintf(hoverInfo, sizeof hoverInfo,
                "button %dx%d; our hover repaint %.2f of our full frame; the bare push of that part of an opaque "
                "bitmap (UpdateLayeredWindowIndirect, dirty rectangle) %.2f ms = %.2f of a bare full push, %.2f of "
                "our full frame; of the login frame's pixels %.2f of our full frame",
                bw, bh, hf.ratio(), part.ours, part.ratio(), hf.baseline > 0 ? part.ours / hf.baseline : 0,
                hf.baseline > 0 ? same.baseline / hf.baseline : 0);
  const std::string partNote = partPushed ? hoverNote : "INVALID: the bare partial push failed";
  qv::bench::CheckedRow("2", kHoverWhat, same.ours, same.baseline, "ms/frame", same.ratio(), "<= 1.1",
                        same.ratio() <= 1.1, partNote, hoverInfo);
  // The run is measured; the launcher's own shut-down is not part of it.
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
