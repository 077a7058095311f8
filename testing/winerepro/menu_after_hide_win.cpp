// Shows, outside the launcher, how Wine closes a popup menu opened for a window that was hidden
// a moment before and then made the foreground window again (what a tray menu does).
//
//   menu_after_hide.exe [ROUNDS]
//
// Each round shows a window and gives it the keyboard focus, then twice hides it, makes it the
// foreground window and opens a one-item popup menu for it: once at once after the hide, once
// after the hide's X events have been taken. A watcher thread leaves an open menu up for half a
// second and then closes it; a menu that went earlier was closed by something else. Both kinds
// are meant to stay open (the tray-menu pattern of Windows). Under Wine the first kind is closed
// within milliseconds whenever the X server's focus-out of the hide arrives while the menu is
// open: the display driver sends WM_CANCELMODE to the window that is the foreground window by
// then, which ends the menu (with
// WINEDEBUG=+event,+menu: "FocusOut ... NotifyAncestor" and "focus_out lost focus" between
// TrackPopupMenuEx and exit_tracking). Prints the counts; exit code 0 if every menu stayed open.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

HWND g_window = nullptr;
volatile LONG g_closedByWatcher = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A request that waits for the X server's answer, so the server has handled what came before.
void ServerRoundTrip() {
  HDC screen = GetDC(nullptr);
  GetPixel(screen, 0, 0);
  ReleaseDC(nullptr, screen);
}

void PumpQueued() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

void Settle() {
  for (int i = 0; i < 5; ++i) {
    ServerRoundTrip();
    PumpQueued();
  }
}

DWORD WINAPI WatchMenu(void*) {
  HWND menu = nullptr;
  for (DWORD end = GetTickCount() + 2000; !menu && GetTickCount() < end; Sleep(5)) {
    HWND found = FindWindowW(L"#32768", nullptr);
    if (found && IsWindowVisible(found)) menu = found;
  }
  if (!menu) return 0;
  for (DWORD end = GetTickCount() + 500; GetTickCount() < end; Sleep(5))
    if (!IsWindowVisible(menu)) return 0;
  g_closedByWatcher = 1;
  PostMessageW(g_window, WM_CANCELMODE, 0, 0);
  return 0;
}

// Opens the menu for the window; true if it stayed open until the watcher closed it.
bool MenuStaysOpen() {
  g_closedByWatcher = 0;
  HANDLE watcher = CreateThread(nullptr, 0, WatchMenu, nullptr, 0, nullptr);
  if (!watcher) return false;
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, L"Exit");
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, 400, 300, 0, g_window, nullptr);
  DestroyMenu(menu);
  WaitForSingleObject(watcher, INFINITE);
  CloseHandle(watcher);
  return g_closedByWatcher != 0;
}

void ShowWithFocus() {
  ShowWindow(g_window, SW_SHOW);
  SetForegroundWindow(g_window);
  Settle();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 10;
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"MenuAfterHide";
  RegisterClassW(&wc);
  g_window = CreateWindowExW(0, wc.lpszClassName, L"menu after hide", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr,
                             wc.hInstance, nullptr);
  if (!g_window) return 2;
  int openAtOnce = 0, openSettled = 0;
  for (int i = 0; i < rounds; ++i) {
    ShowWithFocus();
    ShowWindow(g_window, SW_HIDE);
    SetForegroundWindow(g_window);
    openAtOnce += MenuStaysOpen();

    ShowWithFocus();
    ShowWindow(g_window, SW_HIDE);
    Settle();
    SetForegroundWindow(g_window);
    openSettled += MenuStaysOpen();
  }
  printf("menu stayed open: opened at once after the hide %d/%d, after the hide's events %d/%d\n", openAtOnce, rounds,
         openSettled, rounds);
  DestroyWindow(g_window);
  return openAtOnce == rounds && openSettled == rounds ? 0 : 1;
}
