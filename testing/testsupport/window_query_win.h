// Reading this process's windows in tests: class, caption, the launcher's game windows (and
// closing those).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace qv::test {

// UTF-8 of a wide string, for test messages.
std::string Narrow(const std::wstring& s);
std::wstring ClassOf(HWND h);
std::wstring TextOf(HWND h);
// This process's top-level windows of a class; `unowned`: only those without an owner.
std::vector<HWND> OwnWindowsOfClass(const wchar_t* cls, bool unowned);
// The first visible top-level window of class `cls` in process `pid` (0: this process), or null.
HWND VisibleWindowOfClass(DWORD pid, const wchar_t* cls);
// The launcher's game windows: class "游戏登陆器" without an owner (the login pane has one).
std::vector<HWND> GameWindows();
// Posts WM_CLOSE (wParam 1: closed from outside, no question asked) to every game window and
// pumps until they are gone or timeout_ms is up; true when they are gone.
bool CloseGameWindows(unsigned timeout_ms);
// Pumps until no game window shows the caption it starts with ("游戏登陆器", its page title not
// yet arrived) or timeout_ms is up; true when none does.
bool WaitForGameTitles(unsigned timeout_ms);

}  // namespace qv::test
