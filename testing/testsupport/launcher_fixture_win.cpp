#include "testing/testsupport/launcher_fixture_win.h"

#include "app/launcher_win.h"
#include "game/game_wnd.h"
#include "login/login_wnd.h"
#include "site/messages.h"
#include "toolkit/base/wide.h"
#include "toolkit/win/ui_manager.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

namespace qv::test {

bool LauncherTest::StartLauncher() {
  m_pLogin = qv::app::StartLauncher(GetModuleHandleW(nullptr));
  return m_pLogin != nullptr;
}

bool LauncherTest::WaitForPane(unsigned timeout_ms) {
  return PumpUntil([&] { return m_pLogin->PaneWindow() && IsWindowVisible(m_pLogin->PaneWindow()); }, timeout_ms);
}

void LauncherTest::ShutDownLauncher() {
  CloseGameWindows(5000);
  PumpQueued();
  if (m_pLogin) qv::app::ShutDownLauncher(m_pLogin);
  m_pLogin = nullptr;
  PumpPending();
}

HWND LauncherTest::Login() const { return m_pLogin->GetHWND(); }

CGameWnd* LauncherTest::EnterGame(const std::u16string& address) {
  std::wstring copy = qv::ToWide(address);
  SendMessageW(Login(), WM_ENTER_GAME, reinterpret_cast<WPARAM>(copy.c_str()), 0);
  // SendMessage has returned, so the handler is done; overwriting the copy exposes a receiver that
  // kept the pointer instead of the text.
  copy.assign(copy.size(), L'x');
  return m_pLogin->GameWindow();
}

IDispatch* LauncherTest::GameBrowserSink(CGameWnd* game, unsigned timeout_ms) {
  if (!game) return nullptr;
  if (!PumpUntil([&] { return game->Browser() && game->Browser()->GetWebBrowser2(); }, timeout_ms)) return nullptr;
  return game->Browser()->GetEventSink();
}

bool PumpLikeTheLoop(const std::function<bool()>& done, unsigned timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!CPaintManagerUI::PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (done()) return true;
    if (GetTickCount() - start >= timeout_ms) return false;
    // Wakes on input or after 20 ms, so a condition that no message announces is still polled.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

}  // namespace qv::test
