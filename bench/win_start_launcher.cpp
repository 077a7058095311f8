// Figure 1: the launcher itself (the shipped start-up code, linked from the same libraries), with
// functions of its import table rerouted so that the phases of the start can be told apart. The
// toolkit pushes frames with UpdateLayeredWindowIndirect (found with GetProcAddress) where it
// exists and UpdateLayeredWindow elsewhere: GetProcAddress is rerouted too, so the first push of
// the login frame is caught whichever of the two makes it. Its size is reported with it (996 x 681
// at 96 DPI; the runner checks it against the size of the DPI it gave the prefix), and so is the
// DPI the process sees. The start goes on after that
// push until the web login pane (the window of class "游戏登陆器" owned by the login window) has
// been shown: a ShowWindow that leaves it visible, or its creation when it is created visible.
// Then the result file named by the argument is written and the process ends. A start counts only
// when the pane came too: a watchdog writes "INVALID ..." instead when no push comes in time, or
// when the pane is not shown within its own deadline after the push (a launcher that pushes its
// frame but never shows the login pane has not started). The shipped exe carries none of this.
//
// Result file: "ok" then one "name milliseconds" line per figure:
//   frame     process creation to the return of the first push
//   width, height  the size of that first login frame
//   dpi       GetDeviceCaps(LOGPIXELSX) of the screen: the DPI the platform gives the process
//   entry     process creation to wWinMain
//   prewindow wWinMain to the login window's CreateWindowExW (OLE, skin archive, classes)
//   create    the login window's CreateWindowExW (its WM_CREATE: layout, fonts, and whatever the
//             login window creates inside it)
//   pane      the pane's CreateWindowExW, wherever it happens (its layout, the WebBrowser control)
//   browser   inside CoCreateInstance of the WebBrowser control, before the pane is shown
//   shortcut  from CoCreateInstance of the shell link to the end of the login window's creation,
//             when it happens before the first frame
//   fonts     inside CreateFontIndirectW before the first frame (count in "fontcount")
//   topaint   the login window's creation to its first paint (centring, showing, messages): the
//             layered window's paint starts with GetUpdateRect, any other with BeginPaint
//   compose   first paint to the push
//   pictures  reading and decoding pictures on the user-interface thread before the first frame
//             (from the name lookup of a picture to the creation of its bitmap; count in
//             "picturecount"); the first frame's own are decoded on a thread beside it
//   push      inside the push call
//   afterpush the return of the first push to the pane shown (negative when the pane was shown
//             before the push)
//   paneshown process creation to the pane shown
#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "app/dll_search_win.h"
#include "app/launcher_win.h"
#include "bench/win_util.h"

namespace {

std::wstring g_resultPath;
double Now() { return qv::bench::MsSinceProcessStart(); }

struct Phases {
  double entry = 0, prewindowEnd = -1, createEnd = -1, paneStart = -1, paneEnd = -1, browser = 0, shortcutStart = -1,
         fonts = 0, firstPaint = -1, pictures = 0, pushStart = 0, frameEnd = -1, paneShown = -1;
  int fontCount = 0, pictureCount = 0;
  int frameWidth = 0, frameHeight = 0;
  double pictureSpan = -1;  // entry time of an open picture read, or -1
  HWND login = nullptr;
  HWND pane = nullptr;
  bool framed = false;
} g;

// Seconds the pane may take after the first push.
constexpr DWORD kPaneDeadlineSeconds = 20;

// The one result of this start: the first writer wins (the user-interface thread or a watchdog),
// so a late watchdog never overwrites a result, nor a late result a watchdog's reason.
volatile LONG g_lWritten = 0;

void WriteOnce(const std::string& text) {
  if (InterlockedExchange(&g_lWritten, 1) != 0) return;
  qv::bench::WriteTextFile(g_resultPath, text);
}

void Report(const char* reason) { WriteOnce(std::string(reason) + "\n"); }

// Ends the start with a reason instead of a result.
void Fail(const char* reason) {
  Report(reason);
  TerminateProcess(GetCurrentProcess(), 1);
}

void WriteResult() {
  std::string s = "ok\n";
  auto put = [&](const char* name, double v) { s += std::string(name) + " " + std::to_string(v) + "\n"; };
  put("frame", g.frameEnd);
  put("width", g.frameWidth);
  put("height", g.frameHeight);
  HDC screen = GetDC(nullptr);
  put("dpi", screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0);
  if (screen) ReleaseDC(nullptr, screen);
  put("entry", g.entry);
  put("prewindow", g.prewindowEnd - g.entry);
  put("create", g.createEnd - g.prewindowEnd);
  put("pane", g.paneEnd >= 0 ? g.paneEnd - g.paneStart : 0);
  put("browser", g.browser);
  put("shortcut", g.shortcutStart >= 0 ? g.createEnd - g.shortcutStart : 0);
  put("fonts", g.fonts);
  put("fontcount", g.fontCount);
  put("topaint", g.firstPaint - g.createEnd);
  put("compose", g.pushStart - g.firstPaint);
  put("pictures", g.pictures);
  put("picturecount", g.pictureCount);
  put("push", g.frameEnd - g.pushStart);
  put("afterpush", g.paneShown - g.frameEnd);
  put("paneshown", g.paneShown);
  WriteOnce(s);
}

DWORD WINAPI PaneDeadlineProc(LPVOID) {
  Sleep(kPaneDeadlineSeconds * 1000);
  Fail(("INVALID: the login pane was not shown within " + std::to_string(kPaneDeadlineSeconds) + " s of the first push")
           .c_str());
  return 0;
}

// The first push has returned: its checks, then the wait for the pane (which may have come
// already).
void FirstPushDone(BOOL ok) {
  g.frameEnd = Now();
  g.framed = true;
  if (!ok) Fail("INVALID: the first push of the login frame failed");
  if (g.firstPaint < 0) Fail("INVALID: the login frame was pushed before any paint of the window was seen");
  if (g.paneShown >= 0) {
    WriteResult();
    TerminateProcess(GetCurrentProcess(), 0);
  }
  if (HANDLE t = CreateThread(nullptr, 0, PaneDeadlineProc, nullptr, 0, nullptr)) CloseHandle(t);
}

// The pane is on the screen: the result, once the frame has been pushed too.
void PaneShown() {
  if (g.paneShown >= 0) return;
  g.paneShown = Now();
  if (!g.framed) return;
  WriteResult();
  TerminateProcess(GetCurrentProcess(), 0);
}

// The first push of the login window, whatever its size (which is recorded for the runner).
bool IsLoginFrame(HWND hwnd, const SIZE* size) {
  if (g.framed || hwnd != g.login || !size) return false;
  g.frameWidth = size->cx;
  g.frameHeight = size->cy;
  return true;
}

// ---- the two push functions

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
UpdateLayeredWindowFn g_realUlw = nullptr;

BOOL WINAPI UlwHook(HWND hwnd, HDC dst, POINT* ptDst, SIZE* size, HDC src, POINT* ptSrc, COLORREF key,
                    BLENDFUNCTION* blend, DWORD flags) {
  const bool first = IsLoginFrame(hwnd, size);
  if (first) g.pushStart = Now();
  const BOOL ok = g_realUlw(hwnd, dst, ptDst, size, src, ptSrc, key, blend, flags);
  if (first) FirstPushDone(ok);
  return ok;
}

using UlwIndirectFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
UlwIndirectFn g_realIndirect = nullptr;

BOOL WINAPI UlwIndirectHook(HWND hwnd, const UPDATELAYEREDWINDOWINFO* info) {
  const bool first = info && IsLoginFrame(hwnd, info->psize);
  if (first) g.pushStart = Now();
  const BOOL ok = g_realIndirect(hwnd, info);
  // A failed indirect push is followed by the plain one, which then counts.
  if (first && ok) FirstPushDone(ok);
  return ok;
}

using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressFn g_realGpa = nullptr;

FARPROC WINAPI GpaHook(HMODULE module, LPCSTR name) {
  FARPROC p = g_realGpa(module, name);
  // Names only (an ordinal is a small number in place of the pointer).
  if (p && reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && std::strcmp(name, "UpdateLayeredWindowIndirect") == 0) {
    g_realIndirect = reinterpret_cast<UlwIndirectFn>(reinterpret_cast<void*>(p));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&UlwIndirectHook));
  }
  return p;
}

// ---- the phases

using CreateWindowExWFn = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                        LPVOID);
CreateWindowExWFn g_realCreate = nullptr;

// The pane: a window of its class owned by the login window (the game window has the same class
// and no owner). The owner is told by its class, so that a pane created inside the login window's
// own creation (before its handle is known here) counts as well.
bool IsPaneCreation(LPCWSTR cls, HWND parent) {
  if (g.paneStart >= 0 || !parent || IS_INTRESOURCE(cls) || std::wcscmp(cls, L"游戏登陆器") != 0) return false;
  wchar_t owner[32] = {};
  GetClassNameW(parent, owner, 32);
  return std::wcscmp(owner, L"GameLoginWnd") == 0;
}

HWND WINAPI CreateHook(DWORD ex, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                       HMENU menu, HINSTANCE instance, LPVOID param) {
  g.pictureSpan = -1;
  const double start = Now();
  const bool login = g.prewindowEnd < 0;
  const bool pane = !login && IsPaneCreation(cls, parent);
  if (login) g.prewindowEnd = start;
  if (pane) g.paneStart = start;
  HWND hwnd = g_realCreate(ex, cls, title, style, x, y, w, h, parent, menu, instance, param);
  if (login) {
    g.login = hwnd;
    g.createEnd = Now();
  }
  if (pane) {
    g.paneEnd = Now();
    g.pane = hwnd;
    if (hwnd && IsWindowVisible(hwnd)) PaneShown();
  }
  return hwnd;
}

using ShowWindowFn = BOOL(WINAPI*)(HWND, int);
ShowWindowFn g_realShow = nullptr;

BOOL WINAPI ShowHook(HWND hwnd, int command) {
  const BOOL was = g_realShow(hwnd, command);
  if (hwnd && hwnd == g.pane && IsWindowVisible(hwnd)) PaneShown();
  return was;
}

using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
CoCreateInstanceFn g_realCoCreate = nullptr;
const CLSID kWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const CLSID kShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HRESULT WINAPI CoCreateHook(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
  g.pictureSpan = -1;
  const double start = Now();
  if (IsEqualCLSID(clsid, kShellLink) && g.shortcutStart < 0 && g.createEnd < 0) g.shortcutStart = start;
  const HRESULT hr = g_realCoCreate(clsid, outer, context, iid, out);
  if (IsEqualCLSID(clsid, kWebBrowser) && g.paneShown < 0) g.browser += Now() - start;
  return hr;
}

using CreateFontIndirectWFn = HFONT(WINAPI*)(const LOGFONTW*);
CreateFontIndirectWFn g_realFont = nullptr;

HFONT WINAPI FontHook(const LOGFONTW* lf) {
  const double start = Now();
  HFONT f = g_realFont(lf);
  if (!g.framed) {
    g.fonts += Now() - start;
    ++g.fontCount;
  }
  return f;
}

using BeginPaintFn = HDC(WINAPI*)(HWND, LPPAINTSTRUCT);
BeginPaintFn g_realBeginPaint = nullptr;

void MarkPaint(HWND hwnd) {
  g.pictureSpan = -1;
  if (hwnd == g.login && g.firstPaint < 0) g.firstPaint = Now();
}

HDC WINAPI BeginPaintHook(HWND hwnd, LPPAINTSTRUCT ps) {
  MarkPaint(hwnd);
  return g_realBeginPaint(hwnd, ps);
}

using GetUpdateRectFn = BOOL(WINAPI*)(HWND, LPRECT, BOOL);
GetUpdateRectFn g_realGetUpdateRect = nullptr;

BOOL WINAPI GetUpdateRectHook(HWND hwnd, LPRECT rect, BOOL erase) {
  MarkPaint(hwnd);
  return g_realGetUpdateRect(hwnd, rect, erase);
}

// A picture read starts with the ANSI conversion of its name for the archive lookup; its bitmap is
// created right after the decoding.
using WideCharToMultiByteFn = int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);
WideCharToMultiByteFn g_realW2M = nullptr;

DWORD g_uiThread = 0;

int WINAPI W2MHook(UINT cp, DWORD flags, LPCWCH w, int wn, LPSTR m, int mn, LPCCH def, LPBOOL used) {
  // Only the user-interface thread's reads: the first frame's pictures are read and decoded
  // beside it on a thread of their own.
  if (g.pictureSpan < 0 && GetCurrentThreadId() == g_uiThread) g.pictureSpan = Now();
  return g_realW2M(cp, flags, w, wn, m, mn, def, used);
}

using CreateDIBSectionFn = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
CreateDIBSectionFn g_realDib = nullptr;

HBITMAP WINAPI DibHook(HDC dc, const BITMAPINFO* bi, UINT usage, void** bits, HANDLE section, DWORD offset) {
  HBITMAP b = g_realDib(dc, bi, usage, bits, section, offset);
  if (GetCurrentThreadId() != g_uiThread) return b;
  if (g.pictureSpan >= 0 && !g.framed) {
    g.pictures += Now() - g.pictureSpan;
    ++g.pictureCount;
  }
  g.pictureSpan = -1;
  return b;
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
  g.entry = Now();
  g_uiThread = GetCurrentThreadId();
  const auto args = qv::bench::Arguments();
  if (args.size() > 1) g_resultPath = args[1];
  qv::bench::StartDeadline(60, Report);
  qv::app::RestrictDllSearchToSystemFolder();
  const char* missing = nullptr;
  if (!HookImport<UpdateLayeredWindowFn>(hInstance, L"user32.dll", "UpdateLayeredWindow", &UlwHook, &g_realUlw))
    missing = "UpdateLayeredWindow";
  else if (!HookImport<GetProcAddressFn>(hInstance, L"kernel32.dll", "GetProcAddress", &GpaHook, &g_realGpa))
    missing = "GetProcAddress";
  else if (!HookImport<CreateWindowExWFn>(hInstance, L"user32.dll", "CreateWindowExW", &CreateHook, &g_realCreate))
    missing = "CreateWindowExW";
  else if (!HookImport<ShowWindowFn>(hInstance, L"user32.dll", "ShowWindow", &ShowHook, &g_realShow))
    missing = "ShowWindow";
  else if (!HookImport<CoCreateInstanceFn>(hInstance, L"ole32.dll", "CoCreateInstance", &CoCreateHook, &g_realCoCreate))
    missing = "CoCreateInstance";
  else if (!HookImport<CreateFontIndirectWFn>(hInstance, L"gdi32.dll", "CreateFontIndirectW", &FontHook, &g_realFont))
    missing = "CreateFontIndirectW";
  else if (!HookImport<BeginPaintFn>(hInstance, L"user32.dll", "BeginPaint", &BeginPaintHook, &g_realBeginPaint))
    missing = "BeginPaint";
  else if (!HookImport<GetUpdateRectFn>(hInstance, L"user32.dll", "GetUpdateRect", &GetUpdateRectHook,
                                        &g_realGetUpdateRect))
    missing = "GetUpdateRect";
  else if (!HookImport<WideCharToMultiByteFn>(hInstance, L"kernel32.dll", "WideCharToMultiByte", &W2MHook, &g_realW2M))
    missing = "WideCharToMultiByte";
  else if (!HookImport<CreateDIBSectionFn>(hInstance, L"gdi32.dll", "CreateDIBSection", &DibHook, &g_realDib))
    missing = "CreateDIBSection";
  if (missing) {
    Report((std::string("INVALID: the import of ") + missing + " was not found").c_str());
    return 3;
  }
  const int code = qv::app::RunLauncher(hInstance);
  Report(("INVALID: the launcher ended (exit code " + std::to_string(code) + ") without " +
          (g.framed ? "showing the login pane" : "pushing the login frame"))
             .c_str());
  return code;
}
