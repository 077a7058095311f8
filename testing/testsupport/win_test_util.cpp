/*
 * Pumps messages, waits, lists threads, reads the screen and finds windows for tests. The timed
 * waits share one pattern: empty the queue, test the condition, then sleep until a message comes
 * or a short slice of the remaining time ends. WaitForDisplay is built from PumpQueued and
 * ScreenPixel, SaveScreenshot from CaptureScreen. Pumping serves the calling thread's queue only,
 * so it must run on the thread that owns the windows.
 */
#include "testing/testsupport/win_test_util.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/picture/picture.h"
#include "toolkit/win/memory_dc.h"

namespace qv::test {

// Also handles messages that the handlers post meanwhile, since it stops only at an empty queue.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& done, unsigned timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    if (done()) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms) return done();
    // With 100 ms allowed and 90 spent it waits 10, with 50 spent 20. The 20 ms limit gets `done`
    // asked again even when its condition changes without a message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms - spent < 20 ? timeout_ms - spent : 20, QS_ALLINPUT);
  }
}

bool PumpQueued(unsigned timeout_ms) {
  static const UINT marker = RegisterWindowMessageW(L"qv::test.PumpQueued");
  // Posted messages keep their order, so the marker arrives behind those already posted.
  if (!PostThreadMessageW(GetCurrentThreadId(), marker, 0, 0)) return false;
  bool seen = false;
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The marker has no window to go to, so it is noted and not dispatched.
      if (msg.hwnd == nullptr && msg.message == marker) {
        seen = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Timers keep coming while a window has one; they are not what the caller queued.
    if (seen && HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) == 0) return true;
    DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms - spent < 20 ? timeout_ms - spent : 20, QS_ALLINPUT);
  }
}

bool WaitForDisplay() {
  if (!PumpQueued()) return false;
  ScreenPixel(0, 0);
  ScreenPixel(0, 0);
  return PumpQueued();
}

std::set<DWORD> ThreadsRunning(LPTHREAD_START_ROUTINE start) {
  // NtQueryInformationThread's class 9, ThreadQuerySetWin32StartAddress: the routine the thread
  // was created with.
  using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  std::set<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  // Fails the test, because an empty set alone would read as "no such thread".
  if (!query || snap == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "the thread list cannot be read";
    if (snap != INVALID_HANDLE_VALUE) CloseHandle(snap);
    return out;
  }
  THREADENTRY32 t = {};
  // Thread32First fails unless the size is set.
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
    // A thread snapshot covers the whole system, whatever process id was given.
    if (t.th32OwnerProcessID != GetCurrentProcessId()) continue;
    HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, t.th32ThreadID);
    // The thread may have ended since the snapshot.
    if (!h) continue;
    void* routine = nullptr;
    if (query(h, 9, &routine, sizeof routine, nullptr) == 0 && routine == reinterpret_cast<void*>(start))
      out.insert(t.th32ThreadID);
    CloseHandle(h);
  }
  CloseHandle(snap);
  return out;
}

std::vector<uint32_t> CaptureScreen(const RECT& rc) {
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  std::vector<uint32_t> out;
  // An empty or inverted rectangle gives an empty result.
  if (w <= 0 || h <= 0) return out;
  HDC screen = GetDC(nullptr);
  qv::win::CMemoryDC mem;
  if (mem.CreateDib(w, h, screen)) {
    BitBlt(mem.GetDC(), 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    // GDI may batch the copy; it must be finished before the bits are read directly.
    GdiFlush();
    out.assign(mem.GetBits(), mem.GetBits() + size_t(w) * h);
    for (uint32_t& px : out) px &= 0x00FFFFFFu;
  }
  mem.Release();
  ReleaseDC(nullptr, screen);
  return out;
}

std::wstring SaveScreenshot(const std::string& name) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  std::vector<uint32_t> pixels = CaptureScreen(RECT{0, 0, w, h});
  if (pixels.empty()) return L"";
  // CaptureScreen clears the top byte, which as alpha would make the PNG fully transparent:
  // 0x00336699 becomes 0xFF336699.
  for (uint32_t& px : pixels) px |= 0xFF000000u;
  std::vector<uint8_t> png = qv::picture::EncodePng(pixels.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                    qv::picture::PixelForm::Straight);

  std::string dir = std::string(QV_BINARY_DIR) + "/screenshots";
  // The build tree is a Unix path; Wine maps it through drive Z:.
  std::wstring wdir = L"Z:";
  for (char c : dir) wdir += (c == '/') ? L'\\' : static_cast<wchar_t>(c);
  // The result is ignored, as the directory may exist already; a real failure shows when the file
  // is created.
  CreateDirectoryW(wdir.c_str(), nullptr);
  std::wstring path = wdir + L"\\";
  // Widens byte by byte, so names must be ASCII.
  for (char c : name) path += static_cast<wchar_t>(c);
  path += L".png";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return L"";
  DWORD written = 0;
  WriteFile(f, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
  CloseHandle(f);
  return written == png.size() ? path : L"";
}

unsigned ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  // COLORREF keeps red lowest, so 0x00332211 becomes 0x112233. A point off the screen reads as
  // 0xFFFFFF.
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

struct FindCtx {
  const wchar_t* cls;
  const wchar_t* caption;
  HWND found;
};

// TRUE goes on to the next window; FALSE ends the enumeration at the first match.
static BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp) {
  auto* ctx = reinterpret_cast<FindCtx*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  // Longer captions are cut to 255 characters before the comparison.
  wchar_t buf[256];
  if (ctx->cls) {
    GetClassNameW(hwnd, buf, 256);
    if (wcscmp(buf, ctx->cls) != 0) return TRUE;
  }
  if (ctx->caption) {
    GetWindowTextW(hwnd, buf, 256);
    if (wcscmp(buf, ctx->caption) != 0) return TRUE;
  }
  ctx->found = hwnd;
  return FALSE;
}

HWND FindOwnWindow(const wchar_t* cls, const wchar_t* caption) {
  FindCtx ctx{cls, caption, nullptr};
  EnumWindows(FindProc, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

}  // namespace qv::test
