#include "app/launcher_win.h"

#include <ole2.h>

#include "login/login_wnd.h"
#include "toolkit/activex/activex.h"
#include "toolkit/win/skin_source.h"
#include "toolkit/win/ui_manager.h"

namespace qv::app {

CLoginWnd* StartLauncher(HINSTANCE instance) {
  OleInitialize(nullptr);
  g_hInstance = instance;
  qv::activex::RegisterActiveXControls();

  CLoginWnd* login = new CLoginWnd();
  HWND hwnd = login->Create(nullptr, login->WindowClassName(), WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  if (!hwnd) {
    delete login;
    OleUninitialize();
    return nullptr;
  }
  login->CenterWindow();
  SetWindowTextW(hwnd, L"Quorvane");
  login->ShowWindow(true);
  return login;
}

void ShutDownLauncher(CLoginWnd* login) {
  qv::win::CSkinSource::CloseResourceZip();
  // After a close request the login window still exists: it goes before its object, so no
  // message can reach a deleted object (during OleUninitialize, say).
  HWND hwnd = login->GetHWND();
  if (hwnd && IsWindow(hwnd) && CWindowWnd::FromHandle(hwnd) == login) DestroyWindow(hwnd);
  delete login;
  OleUninitialize();
}

int RunLauncher(HINSTANCE instance) {
  CLoginWnd* login = StartLauncher(instance);
  // Without its main window the launcher has nothing to wait for.
  if (!login) return 2;
  CPaintManagerUI::MessageLoop();
  ShutDownLauncher(login);
  return 0;
}

}  // namespace qv::app
