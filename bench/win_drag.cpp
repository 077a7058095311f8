// Figure 9: dragging the login window. The launcher's processor time per move of its login window
// against a bare layered window of the same size moved the same way: another process (this program
// started again with "move") moves the window as a player's drag does, one SetWindowPos a frame at
// 60 moves a second, while this process handles the moves (and, for the login window, its repaint
// and the pane carried along). The processor time is the process's own (GetProcessTimes), so what
// the mover and the display server spend is not counted. The login window is dragged as the
// player drags it, with its login page shown in the pane: the page comes from the build's test
// port, where the benchmark runner's test server answers (without it the launcher would show the
// offline notice in the pane's place and carry that along too).
//
//   bench_drag.exe                 the row
//   bench_drag.exe move HWND N     (internal) moves the window N times and exits
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "app/launcher_win.h"
#include "bench/bench_util.h"
#include "bench/win_util.h"
#include "login/login_wnd.h"

namespace {
const char kWhat[] = "drag: the launcher's CPU per move of the login window vs a bare layered window (996x681)";
constexpr int kMoves = 240;  // moves per timed run (the process times tick every 10 ms under Wine: 0.04 ms a move)
constexpr int kStep = 24;    // pixels between the two places a move alternates

void ReportLate(const char* reason) { qv::bench::CheckedRow("9", kWhat, 0, 0, "ms/move", 0, "<= 1.2", false, reason); }

// This process's processor time so far, in ms.
double CpuMs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) / 10000.0;
}

// The bare pair: a bare layered window that carries a popup of the pane's size and place along on
// every move, as the login window carries its pane (MoveWindow with repaint, then shown).
HWND g_barePopup = nullptr;
LRESULT CALLBACK BarePairProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOVE && g_barePopup) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    MoveWindow(g_barePopup, rc.left + 290, rc.top + 172, 516, 320, TRUE);
    ShowWindow(g_barePopup, SW_SHOWNORMAL);
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND CreateBarePair(HINSTANCE instance, int w, int h) {
  qv::bench::RegisterBenchClass(instance, L"QvBenchBarePair", BarePairProc);
  HWND owner = CreateWindowExW(WS_EX_LAYERED, L"QvBenchBarePair", L"pair", WS_POPUP | WS_VISIBLE, 60, 60, w, h, nullptr,
                               nullptr, instance, nullptr);
  if (!owner) return nullptr;
  qv::bench::RegisterBenchClass(instance, L"QvBenchBarePopup", DefWindowProcW,
                                static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  g_barePopup = CreateWindowExW(0, L"QvBenchBarePopup", L"popup", WS_POPUP | WS_VISIBLE, 350, 232, 516, 320, owner,
                                nullptr, instance, nullptr);
  return owner;
}

// The mover: `moves` moves of `hwnd`, back and forth by kStep pixels, one a frame.
int Move(HWND hwnd, int moves) {
  RECT rc;
  if (!GetWindowRect(hwnd, &rc)) return 1;
  for (int i = 0; i < moves; ++i) {
    SetWindowPos(hwnd, nullptr, rc.left + (i % 2 ? 0 : kStep), rc.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Sleep(16);
  }
  SetWindowPos(hwnd, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// The windows of one timed run: the dragged window and the one it carries along (or null).
struct Scene {
  HWND dragged;
  HWND carried;
};

// Only `shown`'s windows are on the screen, each of the others hidden: a window moved over or under
// another would have the display server expose one of them on every move, and this process would
// repaint what the other run put there.
void ShowOnly(const Scene& shown, std::initializer_list<Scene> others) {
  for (const Scene& s : others)
    for (HWND w : {s.carried, s.dragged})
      if (w) ShowWindow(w, SW_HIDE);
  for (HWND w : {shown.dragged, shown.carried})
    if (w) ShowWindow(w, SW_SHOWNOACTIVATE);
}

// One timed run: the mover moves `hwnd` kMoves times while this process handles the moves; the
// processor time this process spent per move.
double TimedDrag(HWND hwnd, bool& ok) {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(exe) + L"\" move " + std::to_wstring(reinterpret_cast<uintptr_t>(hwnd)) +
                     L" " + std::to_wstring(kMoves);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  qv::bench::PumpFor(100);
  const double before = CpuMs();
  if (!CreateProcessW(exe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ok = false;
    return 0;
  }
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 30000, QS_ALLINPUT) != WAIT_OBJECT_0 + 1) break;
  }
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code != 0) ok = false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The repaint of the last move.
  qv::bench::PumpFor(100);
  return (CpuMs() - before) / kMoves;
}
}  // namespace

int main() {
  const auto args = qv::bench::Arguments();
  if (args.size() >= 4 && args[1] == L"move")
    return Move(reinterpret_cast<HWND>(uintptr_t(_wcstoui64(args[2].c_str(), nullptr, 10))), _wtoi(args[3].c_str()));
  qv::bench::StartDeadline(170, ReportLate);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  CLoginWnd* login = qv::app::StartLauncher(instance);
  if (!login) {
    ReportLate("INVALID: the login window could not be created");
    return 0;
  }
  HWND hwnd = login->GetHWND();
  qv::bench::PumpFor(1500);  // the first frame, the pane, the login page's load
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int w = rc.right, h = rc.bottom;
  if (w != 996 || h != 681 || !login->GetPaintManager().GetLayeredBits()) {
    ReportLate(("INVALID: the login window is " + std::to_string(w) + " x " + std::to_string(h) +
                " without its frame, not 996 x 681 with it")
                   .c_str());
    return 0;
  }
  if (!IsWindowVisible(login->PaneWindow()) || login->NoticeWindow()) {
    ReportLate(
        "INVALID: the login page did not load (the pane is not shown, or the offline notice is): no test "
        "server answers on the build's test port");
    return 0;
  }
  HWND bare = qv::bench::CreateBareLayeredWindow(instance, 40, 40, w, h);
  qv::bench::Bitmap bitmap;
  if (!bare || !bitmap.Create(w, h, 0xff336699)) {
    ReportLate("INVALID: the bare layered window failed");
    return 0;
  }
  std::memcpy(bitmap.bits, login->GetPaintManager().GetLayeredBits(), size_t(w) * size_t(h) * sizeof(uint32_t));
  qv::bench::PushBitmap(bare, bitmap, w, h);
  HWND pair = CreateBarePair(instance, w, h);
  qv::bench::Bitmap pairBitmap;
  if (!pair || !pairBitmap.Create(w, h, 0xff336699)) {
    ReportLate("INVALID: the bare pair of windows failed");
    return 0;
  }
  std::memcpy(pairBitmap.bits, bitmap.bits, size_t(w) * size_t(h) * sizeof(uint32_t));
  qv::bench::PushBitmap(pair, pairBitmap, w, h);
  // The pointer rests outside every window, as in a player's drag (it holds the window by its drag
  // area and moves with it): where a window moves under a pointer at rest, Wine (10) sends the
  // window under it a mouse move, a hit test and a cursor query on every move.
  SetCursorPos(0, GetSystemMetrics(SM_CYSCREEN) - 1);
  bool ok = true;
  const Scene launcher{hwnd, login->PaneWindow()}, alone{bare, nullptr}, carrying{pair, g_barePopup};
  auto drag = [&](const Scene& scene, std::initializer_list<Scene> others) {
    ShowOnly(scene, others);
    return TimedDrag(scene.dragged, ok);
  };
  auto ours = [&] { return drag(launcher, {alone, carrying}); };
  const qv::bench::Pair p = qv::bench::Alternate(6, ours, [&] { return drag(alone, {launcher, carrying}); });
  const qv::bench::Pair withPane = qv::bench::Alternate(6, ours, [&] { return drag(carrying, {launcher, alone}); });
  char info[300];
  std::snprintf(info, sizeof info,
                "median of 6 alternated runs of %d moves at 60 a second; %.3f ms a move against %.3f; against a bare "
                "layered window that carries a popup of the pane's size along (%.3f ms): %.2f",
                kMoves, p.ours, p.baseline, withPane.baseline, withPane.ratio());
  qv::bench::CheckedRow("9", kWhat, p.ours, p.baseline, "ms/move", p.ratio(), "<= 1.2", p.ratio() <= 1.2,
                        ok ? "" : "INVALID: a mover failed", info);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
