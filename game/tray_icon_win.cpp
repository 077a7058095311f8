#include "game/tray_icon_win.h"

#include <shlwapi.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "site/messages.h"
#include "skin/resource.h"
#include "toolkit/base/system_library_win.h"
#include "toolkit/win/instance.h"

// The portable sizes are those of this build's structure.
static_assert(NOTIFYICONDATAW_V2_SIZE == qv::game::kTrayIconDataSizeV2, "up to dwInfoFlags (Windows 2000)");
static_assert(offsetof(NOTIFYICONDATAW, guidItem) == qv::game::kTrayIconDataSizeV2, "up to dwInfoFlags");
static_assert(NOTIFYICONDATAW_V3_SIZE == qv::game::kTrayIconDataSizeV3, "up to guidItem (Windows XP)");
static_assert(offsetof(NOTIFYICONDATAW, hBalloonIcon) == qv::game::kTrayIconDataSizeV3, "up to guidItem");
static_assert(sizeof(NOTIFYICONDATAW) == qv::game::kTrayIconDataSizeFull, "up to hBalloonIcon (Windows Vista)");

namespace qv::game {

namespace {

ShellNotifyIconFn g_notifyForTest = nullptr;

BOOL Notify(DWORD message, NOTIFYICONDATAW* data) {
  return g_notifyForTest ? g_notifyForTest(message, data) : Shell_NotifyIconW(message, data);
}

// The size of the data for the shell of this run; its version does not change while it runs.
DWORD DataSize() {
  static const DWORD size = TrayIconDataSize(Shell32Version());
  return size;
}

// A launcher run as administrator is on a higher integrity level than the taskbar, and from Windows
// Vista on (User Interface Privilege Isolation) it receives no message from there that it has not
// let through; at the taskbar's own level the filter changes nothing.
void LetThroughFromTaskbar(UINT message) {
  // ChangeWindowMessageFilter: Windows Vista. MSGFLT_ADD (1): for the whole process.
  using ChangeFilterFn = BOOL(WINAPI*)(UINT, DWORD);
  static const auto change = reinterpret_cast<ChangeFilterFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilter")));
  if (change && message) change(message, 1);
}

}  // namespace

void SetShellNotifyIconForTest(ShellNotifyIconFn fn) { g_notifyForTest = fn; }

DllVersion Shell32Version() {
  DllVersion version;
  HMODULE shell32 = qv::LoadSystemLibrary(L"shell32.dll");
  if (!shell32) return version;
  // Not every DLL exports DllGetVersion, so it is looked up rather than imported.
  using GetVersionFn = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
  const auto get = reinterpret_cast<GetVersionFn>(reinterpret_cast<void*>(GetProcAddress(shell32, "DllGetVersion")));
  DLLVERSIONINFO info = {};
  info.cbSize = sizeof info;
  if (get && SUCCEEDED(get(&info))) version = {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
  FreeLibrary(shell32);
  return version;
}

CTrayIcon::CTrayIcon() {
  std::memset(&m_trayIconData, 0, sizeof m_trayIconData);
  m_hIcon = LoadIconW(g_hInstance, MAKEINTRESOURCEW(IDI_GAME));
  m_uTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  LetThroughFromTaskbar(m_uTaskbarCreated);
}

CTrayIcon::~CTrayIcon() {
  if (m_hIcon) {
    DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
  }
}

bool CTrayIcon::Add(HWND owner, const std::wstring& tip) {
  m_trayIconData.cbSize = DataSize();
  m_trayIconData.hWnd = owner;
  m_trayIconData.uID = IDI_GAME;
  m_trayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_trayIconData.uCallbackMessage = WM_TRAY_NOTIFY;
  m_trayIconData.hIcon = m_hIcon;
  const size_t room = sizeof m_trayIconData.szTip / sizeof m_trayIconData.szTip[0];  // 128
  size_t n = tip.size() < room - 1 ? tip.size() : room - 1;
  wmemcpy(m_trayIconData.szTip, tip.c_str(), n);
  m_trayIconData.szTip[n] = L'\0';
  m_bShown = Notify(NIM_ADD, &m_trayIconData) != FALSE;
  return m_bShown;
}

void CTrayIcon::Remove() {
  Notify(NIM_DELETE, &m_trayIconData);
  m_bShown = false;
}

bool CTrayIcon::AddAgain() {
  if (!m_bShown) return true;
  if (Notify(NIM_ADD, &m_trayIconData)) return true;
  // A taskbar that announces itself while it still has the icon refuses it as a second one; a
  // modification succeeds only for an icon the shell has.
  if (Notify(NIM_MODIFY, &m_trayIconData)) return true;
  m_bShown = false;
  return false;
}

}  // namespace qv::game
