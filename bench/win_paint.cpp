// Figure 2: painting the login frame. A full compose and UpdateLayeredWindow of the login window
// (InvalidateRect of the whole client area, then UpdateWindow: the toolkit's WM_PAINT) against a
// bare UpdateLayeredWindow of a prefilled bitmap of the same size; and the repaint after one
// button's hover state changes (a mouse move onto or off the button) against the full frame.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/launcher_win.h"
#include "bench/bench_util.h"
#include "bench/win_util.h"
#include "login/login_wnd.h"

namespace {
const char kFullWhat[] = "paint: full compose + update of the login frame vs bare UpdateLayeredWindow (996x681)";
const char kHoverWhat[] = "paint: one button's hover repaint vs full login frame";
void ReportLate(const char* reason) {
  qv::bench::CheckedRow("2", kFullWhat, 0, 0, "ms/frame", 0, "<= 1.2", false, reason);
  qv::bench::CheckedRow("2", kHoverWhat, 0, 0, "ms/frame", 0, "<= 0.3", false, reason);
}
}  // namespace

int main() {
  qv::bench::StartDeadline(150, ReportLate);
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
  if (rc.right != 996 || rc.bottom != 681) {
    ReportLate(("INVALID: login client area " + std::to_string(rc.right) + " x " + std::to_string(rc.bottom)).c_str());
    return 0;
  }
  HWND bare = qv::bench::CreateBareLayeredWindow(instance, 20, 20, 996, 681);
  qv::bench::Bitmap bitmap;
  if (!bare || !bitmap.Create(996, 681, 0xff336699)) {
    ReportLate("INVALID: the bare layered window failed");
    return 0;
  }
  qv::bench::PushBitmap(bare, bitmap, 996, 681);
  qv::bench::PumpFor(200);

  constexpr int kFrames = 20;  // frames per timed run
  auto full = [&] {
    return qv::bench::TimeMs(kFrames, [&] {
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
    }) / kFrames;
  };
  auto bareFrame = [&] {
    return qv::bench::TimeMs(kFrames, [&] { qv::bench::PushBitmap(bare, bitmap, 996, 681); }) / kFrames;
  };
  // "btn_gwsy" at 298,128 (130 x 43): each move enters or leaves it, one hover change each.
  const LPARAM onButton = MAKELPARAM(298 + 65, 128 + 21), offButton = MAKELPARAM(120, 420);
  int moves = 0;
  auto hover = [&] {
    return qv::bench::TimeMs(kFrames, [&] {
      SendMessageW(hwnd, WM_MOUSEMOVE, 0, (moves++ % 2) ? offButton : onButton);
      UpdateWindow(hwnd);
    }) / kFrames;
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
  for (size_t i = 0; i < size_t(996) * 681; ++i) bits[i] = 0x12345678;
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  size_t stale = 0;
  for (size_t i = 0; i < size_t(996) * 681; ++i) stale += bits[i] == 0x12345678;
  auto buttonSum = [&] {
    uint64_t sum = 0;
    for (int y = 128; y < 128 + 43; ++y)
      for (int x = 298; x < 298 + 130; ++x) sum = sum * 31 + bits[size_t(y) * 996 + x];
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
  const std::string fullNote =
      stale ? "INVALID: a full repaint left " + std::to_string(stale) + " of 678276 pixels unpainted" : "";
  const std::string hoverNote = hoverPaints ? "" : "INVALID: the hover repaint does not change the button's pixels";
  hover();
  const qv::bench::Pair p = qv::bench::Alternate(15, full, bareFrame);
  qv::bench::CheckedRow("2", kFullWhat, p.ours, p.baseline, "ms/frame", p.ratio(), "<= 1.2", p.ratio() <= 1.2,
                        fullNote);
  const qv::bench::Pair h = qv::bench::Alternate(15, hover, full);
  // What the platform asks for a change of one button's area, with nothing of ours: the bare
  // window's push with the button's rectangle as the changed part (UpdateLayeredWindowIndirect,
  // Windows Vista and later), and the same message and paint cycle on a bare window.
  using UpdateIndirectFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
  const auto indirect = reinterpret_cast<UpdateIndirectFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindowIndirect")));
  auto barePart = [&] {
    return qv::bench::TimeMs(kFrames, [&] {
      RECT wr;
      GetWindowRect(bare, &wr);
      POINT dst{wr.left, wr.top}, src{0, 0};
      SIZE sz{996, 681};
      BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      RECT dirty{298, 128, 298 + 130, 128 + 43};
      UPDATELAYEREDWINDOWINFO info = {};
      info.cbSize = sizeof info;
      info.pptDst = &dst;
      info.psize = &sz;
      info.hdcSrc = bitmap.dc;
      info.pptSrc = &src;
      info.pblend = &bf;
      info.dwFlags = ULW_ALPHA;
      info.prcDirty = &dirty;
      if (indirect) indirect(bare, &info);
    }) / kFrames;
  };
  const qv::bench::Pair part = qv::bench::Alternate(15, barePart, bareFrame);
  // The same push when the bare window shows the login frame's own pixels (pushed whole once):
  // Wine derives the window's shape from the alpha of the whole bitmap on every push, so a frame
  // with transparent parts costs more than the opaque one. Alternated with our hover repaint.
  std::memcpy(bitmap.bits, bits, size_t(996) * 681 * sizeof(uint32_t));
  qv::bench::PushBitmap(bare, bitmap, 996, 681);
  const qv::bench::Pair same = qv::bench::Alternate(15, hover, barePart);
  char hoverInfo[400];
  std::snprintf(hoverInfo, sizeof hoverInfo,
                "bare push of the button's 130x43 part (UpdateLayeredWindowIndirect, dirty rectangle): %.2f ms = %.2f of "
                "a bare full push, %.2f of our full frame; the same push of the login frame's own pixels %.2f ms = %.2f "
                "of our full frame, our hover repaint %.2f x that push",
                part.ours, part.ratio(), h.baseline > 0 ? part.ours / h.baseline : 0, same.baseline,
                h.baseline > 0 ? same.baseline / h.baseline : 0, same.ratio());
  qv::bench::CheckedRow("2", kHoverWhat, h.ours, h.baseline, "ms/frame", h.ratio(), "<= 0.3", h.ratio() <= 0.3,
                        hoverNote, hoverInfo);
  // The run is measured; the launcher's own shut-down is not part of it.
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
