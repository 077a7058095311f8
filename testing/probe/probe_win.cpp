// The launcher's probe: a console program run in the same Wine prefix as the launcher that looks
// at the launcher's windows from outside and talks to them the way the launcher's own parts do.
//
//   qvprobe COMMAND ARGS...     runs one command and exits (0: done, 1: failed, 2: usage)
//   qvprobe serve               reads one command per line from stdin and answers each with its
//                               output lines followed by a line "." (keeps one process for a
//                               whole scenario, so polling costs no process starts)
//
// Output: one JSON object per line (UTF-8). Window handles and process ids are decimal numbers;
// arguments take decimal or 0x-prefixed hexadecimal. A process selector is a process id, an exe
// name such as "Quorvane.exe" (compared without letter case), or "all".
//
// Commands:
//   list SEL                top-level windows of the selected processes, in z-order
//   tree SEL                every window of the selected processes, children included: handle,
//                           parent, class
//   win HWND                one window (or {"exists":false})
//   enter HWND URL [MS]     WM_ENTER_GAME with URL placed in the window's own process, sent from
//                           the window's own thread as the login pane sends it (through the
//                           hook of qvprobe_enter.dll, beside the probe); waits up to MS (10000)
//                           for the send to return
//   msgbox SEL              the visible message box of the selected processes: caption, text,
//                           owner, buttons with their screen rectangles, the icon it shows
//   press HWND ID           presses button ID of dialog HWND (BN_CLICKED as a click sends it)
//   post HWND MSG WP LP     PostMessageW
//   send HWND MSG WP LP [MS]  SendMessageTimeoutW; prints the result
//   move HWND X Y           SetWindowPos to (X, Y), size and z-order kept
//   counts SEL              GDI and USER object counts (GetGuiResources), handle count
//                           (GetProcessHandleCount) and window count of each selected process;
//                           where Wine lacks the first two, the fallbacks in Counts() say which
//                           source each number came from
//   procs SEL               processes: pid and exe name
//   threads PID             the process's threads whose start routine lies in its exe's own
//                           image (threads its own code started): thread id and start address
//   terminate PID           ends a process (exit code 99)
//   backdrop on|off         a patterned window over the screen, below every other window (serve
//                           mode: it stays until "backdrop off" or the end of the probe)
//   screen                  the screen size, the work area, the cursor position and the system
//                           DPI (GetDeviceCaps LOGPIXELSX)
//   acc HWND                the children of the window's client object as oleacc gives them to
//                           another process (AccessibleObjectFromWindow, OBJID_CLIENT): one line
//                           per child id 1..get_accChildCount with role, name, state, default
//                           action (get_accDefaultAction; "" for none), description and screen
//                           rectangle (accLocation: left, top, right, bottom)
//   accdo HWND CHILD        accDoDefaultAction on child CHILD of the window's client object
//   acctry HWND CHILD       the same, but its HRESULT is reported whatever it is (a refused press
//                           is no error of the probe), with the object's own state afterwards
//   accchild HWND CHILD     get_accChild of child CHILD: whether an object came (a grafted
//                           child), the window it belongs to (WindowFromAccessibleObject) with its
//                           class, and its role and name
//   accfocus HWND           get_accFocus of the window's client object: a child id, or the object
//                           it gives with its window and class
//   accselect HWND CHILD    accSelect(SELFLAG_TAKEFOCUS) on child CHILD
//   hook SEL                (serve mode) a WinEvent hook, out of context, for the selected
//                           process's events on client objects, in place of the one before
//   events                  (serve mode) takes this thread's messages for a moment, then prints
//                           the events the hook recorded since the last time: event, window,
//                           child, window class
//   msgid NAME              the number of the registered window message NAME
//                           (RegisterWindowMessageW), the same in every process of the session
//   tray HWND ID            whether the shell has the notification-area icon ID of window HWND: a
//                           modification that changes nothing succeeds only for an icon it has
//   traydrop HWND ID        removes that icon from the shell, as a shell that ends takes it away
#include <windows.h>
#include <oleacc.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"
#include "toolkit/win/memory_dc.h"

namespace {

// ---------------------------------------------------------------- output

std::string Utf8(const std::wstring& s) { return qv::Utf16ToUtf8(qv::ToUtf16(s)); }

std::wstring Wide(const std::string& s) { return qv::ToWide(qv::Utf8ToUtf16(s)); }

std::string JsonString(const std::wstring& w) {
  std::string s = Utf8(w), out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Collects one JSON object.
class Json {
 public:
  Json& Num(const char* key, long long v) { return Raw(key, std::to_string(v)); }
  Json& Bool(const char* key, bool v) { return Raw(key, v ? "true" : "false"); }
  Json& Str(const char* key, const std::wstring& v) { return Raw(key, JsonString(v)); }
  Json& Rect(const char* key, const RECT& r) {
    return Raw(key, "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                        std::to_string(r.bottom) + "]");
  }
  Json& Raw(const char* key, const std::string& v) {
    if (!m_strBody.empty()) m_strBody += ",";
    m_strBody += "\"";
    m_strBody += key;
    m_strBody += "\":";
    m_strBody += v;
    return *this;
  }
  std::string Text() const { return "{" + m_strBody + "}"; }

 private:
  std::string m_strBody;
};

void Emit(const std::string& line) {
  fputs(line.c_str(), stdout);
  fputc('\n', stdout);
}

void Error(const std::string& what) { Emit("{\"error\":" + JsonString(Wide(what)) + "}"); }

unsigned long long Number(const std::wstring& s, bool* ok = nullptr) {
  wchar_t* end = nullptr;
  unsigned long long v = wcstoull(s.c_str(), &end, 0);
  if (ok) *ok = !s.empty() && end && *end == 0;
  return v;
}

HWND Handle(const std::wstring& s) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(Number(s))); }

long long HandleNumber(HWND h) { return static_cast<long long>(reinterpret_cast<UINT_PTR>(h)); }

// ---------------------------------------------------------------- processes

struct Process {
  DWORD pid;
  std::wstring exe;
};

std::vector<Process> Processes() {
  std::vector<Process> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W pe = {};
  pe.dwSize = sizeof pe;
  for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
    out.push_back({pe.th32ProcessID, pe.szExeFile});
  CloseHandle(snap);
  return out;
}

// The threads of process pid that were started at a routine inside the process's exe image.
bool OwnThreads(DWORD pid) {
  using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  // The first module of the process's module list is its exe.
  HANDLE mods = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (!query || mods == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32W me = {};
  me.dwSize = sizeof me;
  const bool found = Module32FirstW(mods, &me) != FALSE;
  CloseHandle(mods);
  if (!found) return false;
  const uintptr_t base = reinterpret_cast<uintptr_t>(me.modBaseAddr), end = base + me.modBaseSize;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  THREADENTRY32 t = {};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
    if (t.th32OwnerProcessID != pid) continue;
    HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, t.th32ThreadID);
    if (!h) continue;
    void* routine = nullptr;
    // Class 9, ThreadQuerySetWin32StartAddress: the routine the thread was created with.
    const bool ok = query(h, 9, &routine, sizeof routine, nullptr) == 0;
    CloseHandle(h);
    const uintptr_t at = reinterpret_cast<uintptr_t>(routine);
    if (ok && at >= base && at < end)
      Emit(Json().Num("tid", t.th32ThreadID).Num("start", static_cast<long long>(at)).Text());
  }
  CloseHandle(snap);
  return true;
}

std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A process selector: "all", a process id, or an exe name.
class Selector {
 public:
  explicit Selector(const std::wstring& text) {
    bool numeric = false;
    unsigned long long v = Number(text, &numeric);
    if (text == L"all" || text.empty()) {
      m_bAll = true;
    } else if (numeric) {
      m_pids.push_back(static_cast<DWORD>(v));
    } else {
      for (const Process& p : Processes())
        if (lstrcmpiW(BaseName(p.exe).c_str(), BaseName(text).c_str()) == 0) m_pids.push_back(p.pid);
    }
  }
  bool Has(DWORD pid) const {
    if (m_bAll) return true;
    for (DWORD p : m_pids)
      if (p == pid) return true;
    return false;
  }
  const std::vector<DWORD>& Pids() const { return m_pids; }
  bool All() const { return m_bAll; }

 private:
  bool m_bAll = false;
  std::vector<DWORD> m_pids;
};

// ---------------------------------------------------------------- windows

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

std::wstring TextOf(HWND h) {
  // WM_GETTEXT to another process's window is answered by its thread; InternalGetWindowText
  // would not need the thread, but the caption is all that is read and the thread is pumping.
  wchar_t buf[1024] = {};
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, &got))
    GetWindowTextW(h, buf, 1024);
  buf[1023] = 0;
  return buf;
}

Json WindowJson(HWND h) {
  Json j;
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(h, &pid);
  RECT rc = {};
  GetWindowRect(h, &rc);
  LONG style = GetWindowLongW(h, GWL_STYLE);
  LONG exstyle = GetWindowLongW(h, GWL_EXSTYLE);
  j.Num("hwnd", HandleNumber(h)).Num("pid", pid).Num("tid", tid);
  j.Str("class", ClassOf(h)).Str("caption", TextOf(h)).Rect("rect", rc);
  j.Bool("visible", IsWindowVisible(h) != FALSE).Bool("iconic", IsIconic(h) != FALSE);
  j.Bool("zoomed", IsZoomed(h) != FALSE).Bool("enabled", IsWindowEnabled(h) != FALSE);
  j.Num("owner", HandleNumber(GetWindow(h, GW_OWNER)));
  // The X11 window Wine's display driver made for a top-level window (its window property), 0
  // without one: the scenarios ask the X server about it.
  j.Num("xwindow", static_cast<long long>(reinterpret_cast<uintptr_t>(GetPropW(h, L"__wine_x11_whole_window"))));
  j.Num("style", static_cast<DWORD>(style)).Num("exstyle", static_cast<DWORD>(exstyle));
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof wp;
  if (GetWindowPlacement(h, &wp)) j.Num("showcmd", wp.showCmd).Rect("normal", wp.rcNormalPosition);
  if (exstyle & WS_EX_LAYERED) {
    // Windows drawn with UpdateLayeredWindow have no attributes to read: ok is false for them.
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    BOOL ok = GetLayeredWindowAttributes(h, &key, &alpha, &flags);
    Json l;
    l.Bool("ok", ok != FALSE).Num("key", key).Num("alpha", alpha).Num("flags", flags);
    j.Raw("layered", l.Text());
  }
  return j;
}

struct Collect {
  const Selector* sel;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND h, LPARAM lp) {
  auto* c = reinterpret_cast<Collect*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (c->sel->Has(pid)) c->found.push_back(h);
  return TRUE;
}

std::vector<HWND> TopLevel(const Selector& sel) {
  Collect c{&sel, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&c));
  return c.found;
}

BOOL CALLBACK CountChild(HWND, LPARAM lp) {
  ++*reinterpret_cast<long*>(lp);
  return TRUE;
}

long WindowCount(DWORD pid) {
  long n = 0;
  Selector sel(std::to_wstring(pid));
  for (HWND h : TopLevel(sel)) {
    ++n;
    EnumChildWindows(h, CountChild, reinterpret_cast<LPARAM>(&n));
  }
  return n;
}

// ---------------------------------------------------------------- message boxes

struct Children {
  std::vector<HWND> all;
};

BOOL CALLBACK CollectChild(HWND h, LPARAM lp) {
  reinterpret_cast<Children*>(lp)->all.push_back(h);
  return TRUE;
}

// The pixels, as 0x00RRGGBB row by row, of a w × h 32-bit bitmap after `draw` painted into it.
template <typename Draw>
std::vector<DWORD> DrawnPixels(int w, int h, Draw draw) {
  std::vector<DWORD> px;
  if (w <= 0 || h <= 0) return px;
  HDC screen = GetDC(nullptr);
  qv::win::CMemoryDC mem;
  if (mem.CreateDib(w, h, screen)) {
    DWORD* p = reinterpret_cast<DWORD*>(mem.GetBits());
    draw(mem.GetDC(), screen, p);
    GdiFlush();
    px.assign(p, p + static_cast<size_t>(w) * h);
    for (DWORD& v : px) v &= 0xFFFFFF;
  }
  mem.Release();
  ReleaseDC(nullptr, screen);
  return px;
}

// Screen pixels of a rectangle as 0x00RRGGBB, row by row.
std::vector<DWORD> Capture(const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  return DrawnPixels(w, h,
                     [&](HDC mem, HDC screen, DWORD*) { BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY); });
}

// The candidate icon drawn at its own size on the given background, as Capture returns pixels.
std::vector<DWORD> RenderIcon(HICON icon, int w, int h, DWORD background) {
  return DrawnPixels(w, h, [&](HDC mem, HDC, DWORD* p) {
    for (int i = 0; i < w * h; ++i) p[i] = background;
    DrawIconEx(mem, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  });
}

long long Difference(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  long long d = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int s = 0; s < 24; s += 8)
      d += std::abs(static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((b[i] >> s) & 0xFF));
  return d;
}

// Which of the system's message-box icons the icon static shows. The box's HICON belongs to the
// other process and cannot be used here, so the static's pixels on the screen are compared with
// this process's copies of the four icons.
std::string IconOf(HWND iconStatic) {
  RECT r;
  GetWindowRect(iconStatic, &r);
  std::vector<DWORD> shown = Capture(r);
  if (shown.empty()) return "\"none\"";
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The background: the dialog's pixel just left of the static.
  RECT bgr{r.left - 2, r.top, r.left - 1, r.top + 1};
  std::vector<DWORD> bg = Capture(bgr);
  DWORD background = bg.empty() ? shown[0] : bg[0];
  // The RGB order of a DIB pixel is the same in both captures, so the comparison needs no swap.
  struct Candidate {
    const char* name;
    LPCWSTR id;
  };
  const Candidate candidates[] = {
      {"error", IDI_HAND}, {"question", IDI_QUESTION}, {"warning", IDI_EXCLAMATION}, {"information", IDI_ASTERISK}};
  const char* best = "none";
  long long bestScore = -1;
  std::string scores;
  bool allBlank = true;
  for (DWORD v : shown)
    if (v != shown[0]) allBlank = false;
  for (const Candidate& c : candidates) {
    long long d = Difference(shown, RenderIcon(LoadIconW(nullptr, c.id), w, h, background));
    if (!scores.empty()) scores += ",";
    scores += "\"" + std::string(c.name) + "\":" + std::to_string(d);
    if (d >= 0 && (bestScore < 0 || d < bestScore)) {
      bestScore = d;
      best = c.name;
    }
  }
  if (allBlank) best = "none";
  return "\"" + std::string(best) + "\",\"icon_scores\":{" + scores + "}";
}

HWND FindMessageBox(const Selector& sel) {
  for (HWND h : TopLevel(sel))
    if (IsWindowVisible(h) && ClassOf(h) == L"#32770") return h;
  return nullptr;
}

void MessageBoxJson(HWND box) {
  Json j = WindowJson(box);
  wchar_t buf[2048] = {};
  GetDlgItemTextW(box, 0xFFFF, buf, 2048);  // the text static of a message box
  j.Str("text", buf);
  Children ch;
  EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&ch));
  std::string buttons;
  std::string icon = "\"none\"";
  for (HWND c : ch.all) {
    std::wstring cls = ClassOf(c);
    LONG style = GetWindowLongW(c, GWL_STYLE);
    if (lstrcmpiW(cls.c_str(), L"Button") == 0 && IsWindowVisible(c)) {
      RECT r;
      GetWindowRect(c, &r);
      Json b;
      b.Num("id", GetDlgCtrlID(c)).Str("text", TextOf(c)).Rect("rect", r).Num("hwnd", HandleNumber(c));
      if (!buttons.empty()) buttons += ",";
      buttons += b.Text();
    } else if (lstrcmpiW(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(c)) {
      icon = IconOf(c);
    }
  }
  j.Raw("buttons", "[" + buttons + "]");
  j.Raw("icon", icon);
  Emit(j.Text());
}

// ---------------------------------------------------------------- backdrop

// A patterned window over the whole screen at the bottom of the z-order, so that what shows
// through another window's transparent parts can be told from that window's own black pixels.
// It lives on a thread of its own (the serve loop blocks reading commands).
HWND g_backdrop = nullptr;
HANDLE g_backdropThread = nullptr;

// WM_PAINT (client coordinates): the checkerboard of 16-pixel squares; WM_MOUSEACTIVATE: never
// activated.
LRESULT CALLBACK BackdropProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH a = CreateSolidBrush(RGB(58, 110, 165)), b = CreateSolidBrush(RGB(200, 120, 40));
    for (int y = ps.rcPaint.top / 16 * 16; y < ps.rcPaint.bottom; y += 16)
      for (int x = ps.rcPaint.left / 16 * 16; x < ps.rcPaint.right; x += 16) {
        RECT r{x, y, x + 16, y + 16};
        FillRect(dc, &r, ((x / 16 + y / 16) % 2) ? a : b);
      }
    DeleteObject(a);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, msg, wp, lp);
}

DWORD WINAPI BackdropThread(LPVOID ready) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = BackdropProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvProbeBackdrop";
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&wc);
  g_backdrop = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"backdrop", WS_POPUP, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                               wc.hInstance, nullptr);
  if (g_backdrop) {
    ShowWindow(g_backdrop, SW_SHOWNOACTIVATE);
    SetWindowPos(g_backdrop, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateWindow(g_backdrop);
  }
  SetEvent(static_cast<HANDLE>(ready));
  MSG m;
  while (g_backdrop && GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

bool Backdrop(bool on) {
  if (on && !g_backdropThread) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_backdropThread = CreateThread(nullptr, 0, BackdropThread, ready, 0, nullptr);
    if (g_backdropThread) WaitForSingleObject(ready, 5000);
    CloseHandle(ready);
  } else if (!on && g_backdropThread) {
    if (g_backdrop) PostMessageW(g_backdrop, WM_CLOSE, 0, 0);
    WaitForSingleObject(g_backdropThread, 5000);
    CloseHandle(g_backdropThread);
    g_backdropThread = nullptr;
    g_backdrop = nullptr;
  }
  Emit(Json().Bool("backdrop", g_backdrop != nullptr).Num("hwnd", HandleNumber(g_backdrop)).Text());
  return true;
}

// ---------------------------------------------------------------- commands

struct EnterSend {
  HWND login;
  void* remote;
  DWORD timeoutMs;
  HANDLE remoteDone;  // the event's handle in the launcher's process, closed there by the hook
  HANDLE done;        // the same event here
  LRESULT sent = 0;
  DWORD_PTR result = 0;
};

// Posts the request that the hook on the login window's thread turns into WM_ENTER_GAME sent from
// there, and waits for the hook to tell that the send has returned.
DWORD WINAPI EnterSendThread(LPVOID param) {
  static const UINT request = RegisterWindowMessageW(L"QvProbeEnterGame");
  auto* e = static_cast<EnterSend*>(param);
  if (PostMessageW(e->login, request, reinterpret_cast<WPARAM>(e->remote), reinterpret_cast<LPARAM>(e->remoteDone)))
    e->sent = WaitForSingleObject(e->done, e->timeoutMs) == WAIT_OBJECT_0;
  return 0;
}

// The hook procedure of qvprobe_enter.dll (beside the probe), set on `thread`; null when either
// cannot be had.
HHOOK SetEnterHook(DWORD thread) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring dll(path, n);
  dll = dll.substr(0, dll.rfind(L'\\') + 1) + L"qvprobe_enter.dll";
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) return nullptr;
  auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "QvProbeEnterHook")));
  if (!proc) proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "QvProbeEnterHook@12")));
  return proc ? SetWindowsHookExW(WH_GETMESSAGE, proc, module, thread) : nullptr;
}

// Places the address in the login window's process and sends WM_ENTER_GAME (2024) with it, as
// the pane's browser handler does from inside that process. While the send runs, and for a while
// after it, the new top-level windows of that process are watched closely, so the game window's
// first placement (before it maximises itself) is seen: "states" lists each distinct
// (window, rectangle, visible, maximised) in the order seen.
bool EnterGame(HWND login, const std::wstring& url, DWORD timeoutMs) {
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(login, &pid);
  if (!pid) {
    Error("no such window");
    return false;
  }
  HANDLE proc =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE, FALSE, pid);
  if (!proc) {
    Error("OpenProcess failed");
    return false;
  }
  const SIZE_T bytes = (url.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(proc, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  SIZE_T written = 0;
  if (!remote || !WriteProcessMemory(proc, remote, url.c_str(), bytes, &written) || written != bytes) {
    if (remote) VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
    CloseHandle(proc);
    Error("writing the address into the process failed");
    return false;
  }
  Selector sel(std::to_wstring(pid));
  std::vector<HWND> before = TopLevel(sel);
  auto known = [&](HWND h) {
    for (HWND b : before)
      if (b == h) return true;
    return false;
  };
  HHOOK hook = SetEnterHook(thread);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE remoteDone = nullptr;
  if (!hook || !done ||
      !DuplicateHandle(GetCurrentProcess(), done, proc, &remoteDone, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    if (hook) UnhookWindowsHookEx(hook);
    if (done) CloseHandle(done);
    VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
    CloseHandle(proc);
    Error("the hook on the login window's thread (qvprobe_enter.dll) cannot be set");
    return false;
  }
  EnterSend send{login, remote, timeoutMs, remoteDone, done};
  const DWORD start = GetTickCount();
  HANDLE sender = CreateThread(nullptr, 0, EnterSendThread, &send, 0, nullptr);
  if (!sender) {
    UnhookWindowsHookEx(hook);
    CloseHandle(done);
    VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
    CloseHandle(proc);
    Error("CreateThread failed");
    return false;
  }
  struct State {
    HWND h;
    RECT rc;
    bool visible, zoomed;
    DWORD ms;
  };
  std::vector<State> states;
  DWORD doneAt = 0;
  bool zoomedSeen = false;
  for (;;) {
    const bool returned = WaitForSingleObject(sender, 0) == WAIT_OBJECT_0;
    const DWORD now = GetTickCount();
    if (returned && !doneAt) doneAt = now;
    for (HWND h : TopLevel(sel)) {
      if (known(h) || ClassOf(h) == L"IME" || ClassOf(h) == L"#32770") continue;
      State st{h, {}, IsWindowVisible(h) != FALSE, IsZoomed(h) != FALSE, now - start};
      GetWindowRect(h, &st.rc);
      bool same = false;
      for (auto it = states.rbegin(); it != states.rend(); ++it) {
        if (it->h != h) continue;
        same = EqualRect(&it->rc, &st.rc) && it->visible == st.visible && it->zoomed == st.zoomed;
        break;
      }
      if (!same) states.push_back(st);
      if (st.zoomed) zoomedSeen = true;
    }
    if (doneAt && (zoomedSeen || now - doneAt > 3000 || !send.sent)) break;
  }
  WaitForSingleObject(sender, INFINITE);
  CloseHandle(sender);
  UnhookWindowsHookEx(hook);
  CloseHandle(done);
  Json j;
  j.Bool("sent", send.sent != 0).Num("result", static_cast<long long>(send.result)).Num("ms", doneAt - start);
  std::string list;
  for (const State& st : states) {
    Json s;
    s.Num("hwnd", HandleNumber(st.h)).Rect("rect", st.rc).Bool("visible", st.visible).Bool("zoomed", st.zoomed);
    s.Num("ms", st.ms);
    if (!list.empty()) list += ",";
    list += s.Text();
  }
  j.Raw("states", "[" + list + "]");
  // A send that did not return may still be read by the window later: the address stays.
  if (send.sent) VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
  CloseHandle(proc);
  Emit(j.Text());
  return send.sent != 0;
}

// ntdll's query functions, found at run time (both exist on every Windows NT and under Wine).
using NtQueryInformationProcessFn = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

FARPROC NtdllFunction(const char* name) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? GetProcAddress(ntdll, name) : nullptr;
}

bool UnderWine() { return NtdllFunction("wine_get_version") != nullptr; }

// Handles of a process, for where GetProcessHandleCount answers 0 (Wine): every handle value of
// its table is tried with DuplicateHandle into this process (the copy is closed at once; the
// process's own handles are left as they are). Handle values are multiples of 4; the search ends
// after 1024 values in a row that are not in use. The system's handle list
// (NtQuerySystemInformation SystemHandleInformation) is not used: under Wine 8 that query, made
// while other processes start and end, brought the wineserver down, and with it every Wine
// process of the prefix (they ended at once with code 0 and lost their output).
long long HandlesByDuplication(HANDLE proc) {
  long long count = 0;
  unsigned misses = 0;
  for (UINT_PTR value = 4; misses < 1024; value += 4) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(proc, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      CloseHandle(copy);
      ++count;
      misses = 0;
    } else {
      ++misses;
    }
  }
  return count;
}

// Live GDI objects of a process under Wine, where GetGuiResources is not implemented: Wine keeps
// each process's GDI handle table in that process's memory and names it in the PEB
// (GdiSharedHandleTable, offset 0x94 of the 32-bit PEB). Its entries are 24 bytes: UINT64
// object, ULONG owner, USHORT generation, UCHAR type (0 for a free entry), UCHAR flags, UINT64
// user pointer; 65536 of them.
// byType, when given, receives the live entries per type byte ("type:count ...", types in hex).
long long WineGdiObjects(HANDLE proc, std::wstring* byType = nullptr) {
  auto query = reinterpret_cast<NtQueryInformationProcessFn>(
      reinterpret_cast<void*>(NtdllFunction("NtQueryInformationProcess")));
  if (!query || sizeof(void*) != 4) return -1;
  struct BasicInformation {
    LONG exitStatus;
    void* peb;
    ULONG_PTR affinity;
    LONG basePriority;
    ULONG_PTR pid;
    ULONG_PTR parentPid;
  } info = {};
  ULONG got = 0;
  if (query(proc, 0, &info, sizeof info, &got) != 0 || !info.peb) return -1;
  ULONG table = 0;
  SIZE_T read = 0;
  if (!ReadProcessMemory(proc, static_cast<char*>(info.peb) + 0x94, &table, sizeof table, &read) || !table) return -1;
  constexpr size_t kEntry = 24, kEntries = 65536, kBlock = 65536;
  std::vector<unsigned char> buf(kEntry * kEntries);
  size_t have = 0;
  while (have < buf.size()) {
    if (!ReadProcessMemory(proc, reinterpret_cast<const void*>(static_cast<UINT_PTR>(table) + have), buf.data() + have,
                           kBlock, &read) ||
        read != kBlock)
      break;
    have += kBlock;
  }
  if (have == 0) return -1;
  long long live = 0;
  long long perType[256] = {};
  for (size_t i = 0; i + kEntry <= have; i += kEntry) {
    if (buf[i + 14] != 0) {
      ++live;
      ++perType[buf[i + 14]];
    }
  }
  if (byType) {
    byType->clear();
    for (int t = 1; t < 256; ++t) {
      if (!perType[t]) continue;
      wchar_t item[32];
      wsprintfW(item, L"%s%02x:%d", byType->empty() ? L"" : L" ", t, static_cast<int>(perType[t]));
      *byType += item;
    }
  }
  return live;
}

bool Counts(const Selector& sel) {
  std::vector<DWORD> pids = sel.Pids();
  if (sel.All())
    for (const Process& p : Processes()) pids.push_back(p.pid);
  for (DWORD pid : pids) {
    Json j;
    j.Num("pid", pid);
    HANDLE proc = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!proc) {
      j.Str("error", L"OpenProcess failed");
      Emit(j.Text());
      continue;
    }
    // GetGuiResources answers 0 with ERROR_CALL_NOT_IMPLEMENTED under Wine; then the GDI count
    // comes from Wine's handle table and the USER count stays unknown (-1): the process's
    // windows are counted instead.
    SetLastError(0);
    long long gdi = GetGuiResources(proc, GR_GDIOBJECTS);
    DWORD gdiError = gdi ? 0 : GetLastError();
    std::wstring gdiSource = L"GetGuiResources";
    if (gdi == 0 && gdiError == ERROR_CALL_NOT_IMPLEMENTED) {
      std::wstring byType;
      gdi = UnderWine() ? WineGdiObjects(proc, &byType) : -1;
      gdiSource = gdi >= 0 ? L"wine-gdi-table" : L"none";
      if (gdi >= 0) j.Str("gdi_types", byType);
    }
    SetLastError(0);
    long long user = GetGuiResources(proc, GR_USEROBJECTS);
    DWORD userError = user ? 0 : GetLastError();
    std::wstring userSource = L"GetGuiResources";
    if (user == 0 && userError == ERROR_CALL_NOT_IMPLEMENTED) {
      user = -1;
      userSource = L"none";
    }
    DWORD count = 0;
    long long handles = GetProcessHandleCount(proc, &count) ? static_cast<long long>(count) : -1;
    std::wstring handleSource = L"GetProcessHandleCount";
    if (handles <= 0) {
      HANDLE dup = OpenProcess(PROCESS_DUP_HANDLE, FALSE, pid);
      handles = dup ? HandlesByDuplication(dup) : -1;
      if (dup) CloseHandle(dup);
      handleSource = L"DuplicateHandle";
    }
    j.Num("gdi", gdi).Str("gdi_source", gdiSource).Num("user", user).Str("user_source", userSource);
    j.Num("handles", handles).Str("handle_source", handleSource);
    j.Num("windows", WindowCount(pid));
    CloseHandle(proc);
    Emit(j.Text());
  }
  return true;
}

// ---------------------------------------------------------------- accessibility

// The window's client object through oleacc, as a screen reader in another process gets it.
// COM stays initialised (single-threaded apartment) for the rest of the probe's life.
IAccessible* ClientObject(HWND h, HRESULT* hr) {
  static HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(init)) {
    *hr = init;
    return nullptr;
  }
  IAccessible* acc = nullptr;
  *hr =
      AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&acc));
  if (FAILED(*hr)) acc = nullptr;
  return acc;
}

std::string Hresult(const char* what, HRESULT hr) {
  char buf[96];
  snprintf(buf, sizeof buf, "%s failed: 0x%08lx", what, static_cast<unsigned long>(hr));
  return buf;
}

// The client object, or null with the error printed.
IAccessible* ClientObjectOrError(HWND h) {
  HRESULT hr = S_OK;
  IAccessible* acc = ClientObject(h, &hr);
  if (!acc) Error(Hresult("AccessibleObjectFromWindow", hr));
  return acc;
}

VARIANT ChildVariant(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

bool AccChildren(HWND h) {
  IAccessible* acc = ClientObjectOrError(h);
  if (!acc) return false;
  HRESULT hr = S_OK;
  long count = 0;
  hr = acc->get_accChildCount(&count);
  if (FAILED(hr)) {
    acc->Release();
    Error(Hresult("get_accChildCount", hr));
    return false;
  }
  bool ok = true;
  // The other process's count is not trusted to be small.
  for (long id = 1; id <= count && id <= 1000; ++id) {
    VARIANT child = ChildVariant(id);
    Json j;
    j.Num("child", id);
    VARIANT role;
    VariantInit(&role);
    hr = acc->get_accRole(child, &role);
    j.Num("role", SUCCEEDED(hr) && role.vt == VT_I4 ? role.lVal : -1);
    VariantClear(&role);
    BSTR name = nullptr;
    hr = acc->get_accName(child, &name);
    j.Str("name", SUCCEEDED(hr) && name ? std::wstring(name, SysStringLen(name)) : std::wstring());
    j.Bool("has_name", SUCCEEDED(hr) && name);
    if (name) SysFreeString(name);
    BSTR text = nullptr;
    hr = acc->get_accDescription(child, &text);
    j.Str("description", hr == S_OK && text ? std::wstring(text, SysStringLen(text)) : std::wstring());
    if (text) SysFreeString(text);
    text = nullptr;
    hr = acc->get_accDefaultAction(child, &text);
    j.Str("action", hr == S_OK && text ? std::wstring(text, SysStringLen(text)) : std::wstring());
    if (text) SysFreeString(text);
    VARIANT state;
    VariantInit(&state);
    hr = acc->get_accState(child, &state);
    j.Num("state", SUCCEEDED(hr) && state.vt == VT_I4 ? state.lVal : -1);
    VariantClear(&state);
    long x = 0, y = 0, w = 0, ht = 0;
    hr = acc->accLocation(&x, &y, &w, &ht, child);
    if (SUCCEEDED(hr)) {
      j.Rect("rect", RECT{x, y, x + w, y + ht});
    } else {
      j.Str("location_error", Wide(Hresult("accLocation", hr)));
      ok = false;
    }
    Emit(j.Text());
  }
  acc->Release();
  return ok;
}

// The window of an accessible object and its own role and name, into j.
void DescribeObject(IDispatch* disp, Json& j) {
  IAccessible* object = nullptr;
  if (!disp || FAILED(disp->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object))) || !object) {
    j.Bool("accessible", false);
    return;
  }
  HWND window = nullptr;
  if (FAILED(WindowFromAccessibleObject(object, &window))) window = nullptr;
  j.Bool("accessible", true).Num("window", HandleNumber(window)).Str("class", window ? ClassOf(window) : L"");
  VARIANT self = ChildVariant(CHILDID_SELF), role;
  VariantInit(&role);
  HRESULT hr = object->get_accRole(self, &role);
  j.Num("role", SUCCEEDED(hr) && role.vt == VT_I4 ? role.lVal : -1);
  VariantClear(&role);
  BSTR name = nullptr;
  hr = object->get_accName(self, &name);
  j.Str("name", SUCCEEDED(hr) && name ? std::wstring(name, SysStringLen(name)) : std::wstring());
  if (name) SysFreeString(name);
  object->Release();
}

bool AccChild(HWND h, long id) {
  IAccessible* acc = ClientObjectOrError(h);
  if (!acc) return false;
  HRESULT hr = S_OK;
  IDispatch* child = nullptr;
  hr = acc->get_accChild(ChildVariant(id), &child);
  acc->Release();
  if (FAILED(hr)) {
    Error(Hresult("get_accChild", hr));
    return false;
  }
  Json j;
  j.Num("hr", static_cast<long long>(hr)).Bool("object", child != nullptr);
  if (child) {
    DescribeObject(child, j);
    child->Release();
  }
  Emit(j.Text());
  return true;
}

bool AccFocus(HWND h) {
  IAccessible* acc = ClientObjectOrError(h);
  if (!acc) return false;
  HRESULT hr = S_OK;
  VARIANT focus;
  VariantInit(&focus);
  hr = acc->get_accFocus(&focus);
  acc->Release();
  if (FAILED(hr)) {
    Error(Hresult("get_accFocus", hr));
    return false;
  }
  Json j;
  j.Num("hr", static_cast<long long>(hr)).Num("vt", focus.vt);
  if (focus.vt == VT_I4) j.Num("child", focus.lVal);
  if (focus.vt == VT_DISPATCH) DescribeObject(focus.pdispVal, j);
  VariantClear(&focus);
  Emit(j.Text());
  return true;
}

bool AccSelect(HWND h, long id) {
  IAccessible* acc = ClientObjectOrError(h);
  if (!acc) return false;
  HRESULT hr = S_OK;
  hr = acc->accSelect(SELFLAG_TAKEFOCUS, ChildVariant(id));
  acc->Release();
  Emit(Json().Num("hr", static_cast<long long>(hr)).Text());
  return SUCCEEDED(hr);
}

// ---------------------------------------------------------------- WinEvents

struct RecordedEvent {
  DWORD event;
  HWND hwnd;
  LONG child;
};
std::vector<RecordedEvent> g_events;
HWINEVENTHOOK g_hook = nullptr;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_CLIENT && g_events.size() < 10000) g_events.push_back(RecordedEvent{event, hwnd, child});
}

bool HookEvents(const Selector& sel) {
  if (g_hook) UnhookWinEvent(g_hook);
  g_hook = nullptr;
  g_events.clear();
  DWORD pid = 0;
  for (const Process& p : Processes())
    if (sel.Has(p.pid)) pid = p.pid;
  if (!pid) {
    Error("no such process");
    return false;
  }
  // Out of context: the events are posted to this thread and taken by "events".
  g_hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &RecordEvent, pid, 0, WINEVENT_OUTOFCONTEXT);
  Emit(Json().Bool("hooked", g_hook != nullptr).Num("pid", pid).Text());
  return g_hook != nullptr;
}

bool RecordedEvents() {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    const DWORD spent = GetTickCount() - start;
    if (spent >= 200) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200 - spent, QS_ALLINPUT);
  }
  for (const RecordedEvent& e : g_events)
    Emit(Json()
             .Num("event", e.event)
             .Num("hwnd", HandleNumber(e.hwnd))
             .Num("child", e.child)
             .Str("class", ClassOf(e.hwnd))
             .Text());
  g_events.clear();
  return true;
}

// accDoDefaultAction on a child. Judged (accdo): a failed answer is the probe's error. Otherwise
// (acctry) the answer is reported whatever it is, with the object's own state after it.
bool AccDefaultAction(HWND h, long id, bool judged) {
  IAccessible* acc = ClientObjectOrError(h);
  if (!acc) return false;
  HRESULT hr = S_OK;
  hr = acc->accDoDefaultAction(ChildVariant(id));
  VARIANT state;
  VariantInit(&state);
  const HRESULT shr = judged ? E_FAIL : acc->get_accState(ChildVariant(CHILDID_SELF), &state);
  acc->Release();
  if (!judged) {
    Emit(Json()
             .Num("hr", static_cast<long long>(static_cast<unsigned long>(hr)))
             .Num("self_state", SUCCEEDED(shr) && state.vt == VT_I4 ? state.lVal : -1)
             .Text());
    return true;
  }
  if (FAILED(hr)) {
    Error(Hresult("accDoDefaultAction", hr));
    return false;
  }
  Emit(Json().Bool("done", true).Num("hr", static_cast<long long>(hr)).Text());
  return true;
}

// ---------------------------------------------------------------- the notification area

// The data that names another process's icon: its window and identifier, no member to change.
NOTIFYICONDATAW TrayIconOf(HWND owner, UINT id) {
  NOTIFYICONDATAW nid = {};
  nid.cbSize = NOTIFYICONDATAW_V2_SIZE;
  nid.hWnd = owner;
  nid.uID = id;
  return nid;
}

int Run(const std::vector<std::wstring>& a) {
  if (a.empty()) return 2;
  const std::wstring& cmd = a[0];
  auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::wstring(); };
  if (cmd == L"list") {
    Selector sel(arg(1));
    for (HWND h : TopLevel(sel)) Emit(WindowJson(h).Text());
    return 0;
  }
  if (cmd == L"tree") {
    Selector sel(arg(1));
    for (HWND h : TopLevel(sel)) {
      Emit(Json().Num("hwnd", HandleNumber(h)).Num("parent", 0).Str("class", ClassOf(h)).Text());
      Children ch;
      EnumChildWindows(h, CollectChild, reinterpret_cast<LPARAM>(&ch));
      for (HWND c : ch.all)
        Emit(Json()
                 .Num("hwnd", HandleNumber(c))
                 .Num("parent", HandleNumber(GetParent(c)))
                 .Str("class", ClassOf(c))
                 .Text());
    }
    return 0;
  }
  if (cmd == L"win") {
    HWND h = Handle(arg(1));
    if (!IsWindow(h)) {
      Emit("{\"exists\":false}");
      return 0;
    }
    Emit(WindowJson(h).Raw("exists", "true").Text());
    return 0;
  }
  if (cmd == L"enter" && a.size() >= 3) {
    return EnterGame(Handle(arg(1)), arg(2), a.size() > 3 ? static_cast<DWORD>(Number(arg(3))) : 10000) ? 0 : 1;
  }
  if (cmd == L"msgbox") {
    HWND box = FindMessageBox(Selector(arg(1)));
    if (!box) {
      Emit("{\"found\":false}");
      return 0;
    }
    MessageBoxJson(box);
    return 0;
  }
  if (cmd == L"press" && a.size() >= 3) {
    HWND box = Handle(arg(1));
    int id = static_cast<int>(Number(arg(2)));
    HWND button = GetDlgItem(box, id);
    BOOL ok = PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    Emit(Json().Bool("posted", ok != FALSE).Bool("button", button != nullptr).Text());
    return ok ? 0 : 1;
  }
  if (cmd == L"post" && a.size() >= 5) {
    BOOL ok = PostMessageW(Handle(arg(1)), static_cast<UINT>(Number(arg(2))), static_cast<WPARAM>(Number(arg(3))),
                           static_cast<LPARAM>(Number(arg(4))));
    Emit(Json().Bool("posted", ok != FALSE).Text());
    return ok ? 0 : 1;
  }
  if (cmd == L"send" && a.size() >= 5) {
    DWORD_PTR result = 0;
    LRESULT ok = SendMessageTimeoutW(Handle(arg(1)), static_cast<UINT>(Number(arg(2))),
                                     static_cast<WPARAM>(Number(arg(3))), static_cast<LPARAM>(Number(arg(4))),
                                     SMTO_NORMAL, a.size() > 5 ? static_cast<UINT>(Number(arg(5))) : 5000, &result);
    Emit(Json().Bool("sent", ok != 0).Num("result", static_cast<long long>(result)).Text());
    return ok ? 0 : 1;
  }
  if (cmd == L"move" && a.size() >= 4) {
    BOOL ok = SetWindowPos(Handle(arg(1)), nullptr, static_cast<int>(Number(arg(2))), static_cast<int>(Number(arg(3))),
                           0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Emit(Json().Bool("moved", ok != FALSE).Text());
    return ok ? 0 : 1;
  }
  if (cmd == L"acc" && a.size() >= 2) return AccChildren(Handle(arg(1))) ? 0 : 1;
  if (cmd == L"accdo" && a.size() >= 3)
    return AccDefaultAction(Handle(arg(1)), static_cast<long>(Number(arg(2))), true) ? 0 : 1;
  if (cmd == L"acctry" && a.size() >= 3)
    return AccDefaultAction(Handle(arg(1)), static_cast<long>(Number(arg(2))), false) ? 0 : 1;
  if (cmd == L"msgid" && a.size() >= 2) {
    UINT message = RegisterWindowMessageW(arg(1).c_str());
    Emit(Json().Num("message", message).Text());
    return message ? 0 : 1;
  }
  if ((cmd == L"tray" || cmd == L"traydrop") && a.size() >= 3) {
    NOTIFYICONDATAW nid = TrayIconOf(Handle(arg(1)), static_cast<UINT>(Number(arg(2))));
    if (cmd == L"tray") {
      Emit(Json().Bool("shown", Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE).Text());
    } else {
      Emit(Json().Bool("dropped", Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE).Text());
    }
    return 0;
  }
  if (cmd == L"accchild" && a.size() >= 3) return AccChild(Handle(arg(1)), static_cast<long>(Number(arg(2)))) ? 0 : 1;
  if (cmd == L"accfocus" && a.size() >= 2) return AccFocus(Handle(arg(1))) ? 0 : 1;
  if (cmd == L"accselect" && a.size() >= 3) return AccSelect(Handle(arg(1)), static_cast<long>(Number(arg(2)))) ? 0 : 1;
  if (cmd == L"hook" && a.size() >= 2) return HookEvents(Selector(arg(1))) ? 0 : 1;
  if (cmd == L"events") return RecordedEvents() ? 0 : 1;
  if (cmd == L"backdrop") return Backdrop(arg(1) != L"off") ? 0 : 1;
  if (cmd == L"counts") return Counts(Selector(arg(1))) ? 0 : 1;
  if (cmd == L"procs") {
    Selector sel(arg(1));
    for (const Process& p : Processes())
      if (sel.Has(p.pid)) Emit(Json().Num("pid", p.pid).Str("exe", p.exe).Text());
    return 0;
  }
  if (cmd == L"threads" && a.size() >= 2) return OwnThreads(static_cast<DWORD>(Number(arg(1)))) ? 0 : 1;
  if (cmd == L"terminate" && a.size() >= 2) {
    HANDLE proc = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(Number(arg(1))));
    BOOL ok = proc && TerminateProcess(proc, 99);
    if (proc) CloseHandle(proc);
    Emit(Json().Bool("terminated", ok != FALSE).Text());
    return ok ? 0 : 1;
  }
  if (cmd == L"screen") {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    POINT pt = {};
    GetCursorPos(&pt);
    Json j;
    // The system DPI, the display scale the prefix gives every process (LogPixels under Wine).
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    j.Num("width", GetSystemMetrics(SM_CXSCREEN)).Num("height", GetSystemMetrics(SM_CYSCREEN)).Rect("work", work);
    j.Num("dpi", dpi);
    j.Num("cursor_x", pt.x).Num("cursor_y", pt.y).Num("foreground", HandleNumber(GetForegroundWindow()));
    Emit(j.Text());
    return 0;
  }
  return 2;
}

// Splits a command line into words; double quotes group words with spaces.
std::vector<std::wstring> Words(const std::wstring& line) {
  std::vector<std::wstring> out;
  std::wstring cur;
  bool quoted = false, have = false;
  for (wchar_t c : line) {
    if (c == L'"') {
      quoted = !quoted;
      have = true;
    } else if ((c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') && !quoted) {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

// One line of stdin without its line end; false at the end of the input. The input is read with
// ReadFile: a failed or empty read is retried for a while before it counts as the end, and each is
// reported on stderr (the runner logs it), because a pipe read under a loaded Wine was seen to end
// the C library's fgets early.
bool ReadLine(std::string* line) {
  static std::string pending;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  int failures = 0;
  for (;;) {
    size_t nl = pending.find('\n');
    if (nl != std::string::npos) {
      *line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    char buf[4096];
    DWORD got = 0;
    BOOL ok = ReadFile(in, buf, sizeof buf, &got, nullptr);
    if (ok && got > 0) {
      pending.append(buf, got);
      failures = 0;
      continue;
    }
    DWORD error = ok ? 0 : GetLastError();
    fprintf(stderr, "qvprobe: stdin read %s (error %lu)\n", ok ? "returned nothing" : "failed", error);
    fflush(stderr);
    if (error == ERROR_BROKEN_PIPE || ++failures > 50) {
      if (pending.empty()) return false;
      line->swap(pending);
      pending.clear();
      return true;
    }
    Sleep(20);
  }
}

int Serve() {
  std::string line;
  while (ReadLine(&line)) {
    std::vector<std::wstring> words = Words(Wide(line));
    if (!words.empty()) {
      if (words[0] == L"quit") break;
      int rc = Run(words);
      if (rc == 2) Error("usage");
    }
    Emit(".");
    fflush(stdout);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == L"serve") return Serve();
  int rc = Run(args);
  if (rc == 2) {
    fputs(
        "usage: qvprobe list|win|enter|msgbox|press|post|send|counts|procs|terminate|screen|acc|accdo|acctry|"
        "accchild|accfocus|accselect|msgid|tray|traydrop ... | serve (also hook, events)\n",
        stderr);
  }
  fflush(stdout);
  return rc;
}
