// The fixture of the in-process stage tests: the launcher started as the entry starts it (its
// resources linked into the test exe), and shut down as the entry does after its loop.
#pragma once
#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The login window's own header: the stage tests reach its game window through m_pLogin.
#include "login/login_wnd.h"

namespace qv::test {

// Pumps as the launcher's message loop does (each message offered to the toolkit's pre-translation
// first, where Tab and F6 from inside a page are taken), until `done` or the time is up.
bool PumpLikeTheLoop(const std::function<bool()>& done, unsigned timeout_ms);

class LauncherTest : public ::testing::Test {
 protected:
  // Starts the launcher with this exe's instance; false when no login window came of it.
  bool StartLauncher();
  // Waits until the login window shows its web login pane.
  bool WaitForPane(unsigned timeout_ms);
  // Closes the game windows the test left (confirmed), lets what is queued run, and shuts the
  // launcher down; nothing when it is not running.
  void ShutDownLauncher();

  HWND Login() const;
  // Sends WM_ENTER_GAME as the pane does, from a copy that dies right after the call; the game
  // window the login window created, or null.
  CGameWnd* EnterGame(const std::u16string& address);
  // The game browser's own DWebBrowserEvents2 sink (AddRef'ed) once its browser object exists,
  // pumping meanwhile; null when it does not come within the time.
  static IDispatch* GameBrowserSink(CGameWnd* game, unsigned timeout_ms);

  CLoginWnd* m_pLogin = nullptr;
};

}  // namespace qv::test
