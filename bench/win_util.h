// Helpers of the Windows benchmark programs.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/win/memory_dc.h"

namespace qv::bench {

// Milliseconds from the creation of this process (GetProcessTimes) to now, on the system clock.
inline double MsSinceProcessStart() {
  FILETIME now{}, created{}, exited{}, kernel{}, user{};
  // GetSystemTimePreciseAsFileTime: Windows 8 and later; the coarse clock elsewhere.
  using PreciseFn = VOID(WINAPI*)(LPFILETIME);
  static PreciseFn precise = reinterpret_cast<PreciseFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
  if (precise) {
    precise(&now);
  } else {
    GetSystemTimeAsFileTime(&now);
  }
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; };
  return double(int64_t(ticks(now) - ticks(created))) / 10000.0;
}

// A premultiplied 32-bit top-down DIB selected into a memory DC, filled with one colour.
struct Bitmap {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  uint32_t* bits = nullptr;
  bool Create(int w, int h, uint32_t argb) {
    bmp = qv::win::CreateTopDownDib(w, h, &bits);
    if (!bmp) return false;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) bits[i] = argb;
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    return true;
  }
};

// Registers a window class of the benchmark programs (the arrow cursor, no icon).
inline void RegisterBenchClass(HINSTANCE instance, LPCWSTR name, WNDPROC proc, HBRUSH background = nullptr) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = name;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = background;
  RegisterClassExW(&wc);
}

// The bare baseline window: a popup with WS_EX_LAYERED, no painting of its own.
inline HWND CreateBareLayeredWindow(HINSTANCE instance, int x, int y, int w, int h) {
  RegisterBenchClass(instance, L"QvBenchBare", DefWindowProcW);
  return CreateWindowExW(WS_EX_LAYERED, L"QvBenchBare", L"bare", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                         instance, nullptr);
}

// Pushes the whole bitmap to the layered window at its place.
inline BOOL PushBitmap(HWND hwnd, const Bitmap& b, int w, int h) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  POINT dst{rc.left, rc.top}, src{0, 0};
  SIZE sz{w, h};
  BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return UpdateLayeredWindow(hwnd, nullptr, &dst, &sz, b.dc, &src, 0, &bf, ULW_ALPHA);
}

inline void PumpFor(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  while (int(end - GetTickCount()) > 0) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// The program's arguments as UTF-16 strings (argv[0] included).
inline std::vector<std::wstring> Arguments() {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::wstring> out;
  for (int i = 0; i < n; ++i) out.emplace_back(argv[i]);
  LocalFree(argv);
  return out;
}

// A benchmark that hangs reports instead of holding up the run: past `seconds` the watchdog calls
// `report` (which prints the program's INVALID rows or writes its result file) and ends the process
// with exit code 3.
struct Deadline {
  DWORD ms;
  void (*report)(const char* reason);
};

inline DWORD WINAPI DeadlineThreadProc(LPVOID p) {
  const Deadline d = *static_cast<Deadline*>(p);
  Sleep(d.ms);
  char reason[96];
  std::snprintf(reason, sizeof reason, "INVALID: no result within the deadline of %lu s", d.ms / 1000ul);
  d.report(reason);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return 0;
}

inline void StartDeadline(DWORD seconds, void (*report)(const char* reason)) {
  static Deadline d;
  d = Deadline{seconds * 1000, report};
  if (HANDLE t = CreateThread(nullptr, 0, DeadlineThreadProc, &d, 0, nullptr)) CloseHandle(t);
}

inline void WriteTextFile(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace qv::bench
