// The probe's way into the launcher's user-interface thread: a WH_GETMESSAGE hook that the probe
// sets on the login window's thread (Windows loads this DLL into the launcher for it). The
// launcher acts on WM_ENTER_GAME only when it is sent from its own thread, as the pane's browser
// handler sends it; the probe therefore posts its request, kProbeEnterMessage, and this hook,
// running on that thread as the request is taken from the queue, sends WM_ENTER_GAME from there:
//   wParam  the game address, already written into the launcher's memory by the probe
//   lParam  an event handle of the launcher's process, set (and closed) once the send returned
// The request itself then reaches no window (it becomes WM_NULL).
#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK QvProbeEnterHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT request = RegisterWindowMessageW(L"QvProbeEnterGame");
  if (code == HC_ACTION && wParam == PM_REMOVE && lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (request && msg->message == request) {
      constexpr UINT kEnterGame = WM_USER + 1000;
      const HWND login = msg->hwnd;
      const WPARAM address = msg->wParam;
      const HANDLE done = reinterpret_cast<HANDLE>(msg->lParam);
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
      SendMessageW(login, kEnterGame, address, 0);
      if (done) {
        SetEvent(done);
        CloseHandle(done);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
