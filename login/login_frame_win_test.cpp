// The login window's frame and its close paths with real input and a loop that stops at WM_QUIT
// as the launcher's own loop does: the drag area's double-click, the window menu, and the order
// in which the pane is closed, the windows are destroyed and the quit message is taken.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher_win.h"
#include "login/login_wnd.h"
#include "toolkit/win/ui_manager.h"
#include "testing/testsupport/keyboard_input_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

namespace {

// ---- What reached the login window and the pane, in order.

struct Watched {
  HWND login = nullptr;
  HWND pane = nullptr;
  std::vector<std::string> events;
  bool dblclk = false;        // a WM_NCLBUTTONDBLCLK for the login window was taken from the queue
  bool maximiseSent = false;  // a WM_SYSCOMMAND SC_MAXIMIZE reached the login window
};
Watched g_watch;
HHOOK g_sentHook = nullptr;
HHOOK g_takenHook = nullptr;

const char* NameOf(HWND h) { return h == g_watch.login ? "login" : h == g_watch.pane ? "pane" : nullptr; }

// Sent messages (SendMessage, DestroyWindow's own).
LRESULT CALLBACK SentProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (const char* who = NameOf(m->hwnd)) {
      if (m->message == WM_CLOSE)
        g_watch.events.push_back(std::string(who) + " WM_CLOSE " + std::to_string(m->wParam) + " sent");
      if (m->message == WM_DESTROY) g_watch.events.push_back(std::string(who) + " WM_DESTROY");
      if (m->message == WM_SYSCOMMAND && (m->wParam & 0xFFF0) == SC_MAXIMIZE && m->hwnd == g_watch.login)
        g_watch.maximiseSent = true;
    }
  }
  return CallNextHookEx(g_sentHook, code, wp, lp);
}

// Messages taken from the queue, also inside modal loops (moving, menus).
LRESULT CALLBACK TakenProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    if (m->message == WM_NCLBUTTONDBLCLK && m->hwnd == g_watch.login) g_watch.dblclk = true;
    if (m->message == WM_SYSCOMMAND && (m->wParam & 0xFFF0) == SC_MAXIMIZE && m->hwnd == g_watch.login)
      g_watch.maximiseSent = true;
  }
  return CallNextHookEx(g_takenHook, code, wp, lp);
}

// The launcher's loop: pre-translation, then translate and dispatch; it ends at WM_QUIT, which is
// recorded. Posted WM_CLOSE for the two windows is recorded before it is dispatched. True when
// WM_QUIT came before the deadline.
bool RunLoopUntilQuit(unsigned timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        g_watch.events.push_back("WM_QUIT " + std::to_string(msg.wParam));
        return true;
      }
      if (msg.message == WM_CLOSE)
        if (const char* who = NameOf(msg.hwnd))
          g_watch.events.push_back(std::string(who) + " WM_CLOSE " + std::to_string(msg.wParam) + " posted");
      if (!CPaintManagerUI::PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms - spent, QS_ALLINPUT);
  }
}

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " | ") + s;
  return out;
}

// Two real clicks of the left button at a screen point, quickly one after the other.
void DoubleClickAt(POINT p) {
  SetCursorPos(p.x, p.y);
  INPUT in[4] = {};
  const DWORD flags[4] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 4; ++i) {
    in[i].type = INPUT_MOUSE;
    in[i].mi.dwFlags = flags[i];
  }
  SendInput(4, in, sizeof(INPUT));
}

// Waits in a second thread for the next visible popup menu of this process, reads the state of
// one command in it and closes the menu.
class PopupWatcher {
 public:
  // `owner`: the window whose menu loop runs; it gets the keys that end the loop when no popup
  // shows (the loop may be in its menu-bar state without one).
  PopupWatcher(UINT command, HWND owner) : m_uCommand(command), m_hOwner(owner) {
    m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~PopupWatcher() { Join(); }
  // Ends the wait also when no menu has appeared.
  void Join() {
    InterlockedExchange(&m_lStop, 1);
    if (m_hThread) {
      WaitForSingleObject(m_hThread, INFINITE);
      CloseHandle(m_hThread);
      m_hThread = nullptr;
    }
  }
  volatile bool seen = false;  // read by the UI thread's wait while the watcher runs
  UINT state = 0xFFFFFFFFu;    // GetMenuState of the command; 0xFFFFFFFF: no such item (read after Join)

 private:
  // Real Escape presses end a menu loop in any of its states (the menu-bar state has no popup).
  static void EndLoop(HWND owner) {
    for (int i = 0; i < 2; ++i) {
      INPUT esc[2] = {};
      esc[0].type = esc[1].type = INPUT_KEYBOARD;
      esc[0].ki.wVk = esc[1].ki.wVk = VK_ESCAPE;
      esc[1].ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(2, esc, sizeof(INPUT));
    }
    PostMessageW(owner, WM_CANCELMODE, 0, 0);
  }
  static DWORD WINAPI Run(LPVOID p) {
    auto* self = static_cast<PopupWatcher*>(p);
    const DWORD start = GetTickCount();
    HWND popup = nullptr;
    while (!popup && !self->m_lStop && GetTickCount() - start < 3000) {
      for (HWND h : qv::test::OwnWindowsOfClass(L"#32768", false))
        if (IsWindowVisible(h)) popup = h;
      if (!popup) Sleep(20);
    }
    if (!popup) {
      EndLoop(self->m_hOwner);
      return 0;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutW(popup, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
    HMENU menu = reinterpret_cast<HMENU>(result);
    if (menu) self->state = GetMenuState(menu, self->m_uCommand, MF_BYCOMMAND);
    self->seen = true;
    PostMessageW(popup, WM_CANCELMODE, 0, 0);
    const DWORD closing = GetTickCount();
    while (IsWindowVisible(popup) && GetTickCount() - closing < 3000) Sleep(20);
    EndLoop(self->m_hOwner);
    return 0;
  }
  UINT m_uCommand;
  HWND m_hOwner;
  volatile LONG m_lStop = 0;
  HANDLE m_hThread = nullptr;
};

class LoginFrame : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    Start();
    g_sentHook = SetWindowsHookExW(WH_CALLWNDPROC, SentProc, nullptr, GetCurrentThreadId());
    g_takenHook = SetWindowsHookExW(WH_GETMESSAGE, TakenProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_sentHook, nullptr);
    ASSERT_NE(g_takenHook, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(g_sentHook);
    UnhookWindowsHookEx(g_takenHook);
    ShutDownLauncher();
    g_watch = Watched();
  }
  void Start() {
    ASSERT_TRUE(StartLauncher());
    ASSERT_TRUE(qv::test::PumpUntil([&] { return IsWindowVisible(m_pLogin->PaneWindow()) != FALSE; }, 5000));
    g_watch = Watched();
    g_watch.login = m_pLogin->GetHWND();
    g_watch.pane = m_pLogin->PaneWindow();
  }

 public:
  bool Focus(HWND h) {
    SetForegroundWindow(h);
    SetActiveWindow(h);
    SetFocus(h);
    return qv::test::PumpUntil([&] { return GetForegroundWindow() == h && GetFocus() == h; }, 2000);
  }
};

TEST_F(LoginFrame, DoubleClickOnTheDragAreaDoesNotMaximise) {
  HWND login = m_pLogin->GetHWND();
  ASSERT_TRUE(Focus(login));
  RECT before;
  GetWindowRect(login, &before);
  // Left of the pane, on the background picture: the caption area of the layout.
  const POINT p{before.left + 150, before.top + 400};
  ASSERT_EQ(SendMessageW(login, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCAPTION) << "the drag area";
  DoubleClickAt(p);
  ASSERT_TRUE(qv::test::PumpUntil([] { return g_watch.dblclk; }, 5000)) << "the double-click reached the window";
  qv::test::PumpPending();
  EXPECT_FALSE(g_watch.maximiseSent) << "no SC_MAXIMIZE";
  EXPECT_FALSE(IsZoomed(login));
  RECT after;
  GetWindowRect(login, &after);
  EXPECT_TRUE(EqualRect(&before, &after))
      << "at " << after.left << "," << after.top << " " << after.right - after.left << "x" << after.bottom - after.top;
}

TEST_F(LoginFrame, WindowMenuOffersNoMaximize) {
  HWND login = m_pLogin->GetHWND();
  ASSERT_TRUE(Focus(login));
  PopupWatcher watcher(SC_MAXIMIZE, login);
  // Alt+Space's command: the window menu at the window.
  PostMessageW(login, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
  // The menu's loop runs inside the dispatch of the posted command; the watcher ends it.
  qv::test::PumpUntil([&] { return watcher.seen; }, 5000);
  watcher.Join();
  qv::test::PumpPending();
  ASSERT_TRUE(watcher.seen) << "the window menu opened";
  const bool absent = watcher.state == 0xFFFFFFFFu;
  const bool disabled = !absent && (watcher.state & (MF_GRAYED | MF_DISABLED)) != 0;
  EXPECT_TRUE(absent || disabled) << "Maximize offered: state 0x" << std::hex << watcher.state;
}

// The three ways of closing the login window, each with its expected sequence up to WM_QUIT.
TEST_F(LoginFrame, ClosePathsCloseThePaneBeforeTheQuitMessage) {
  struct Way {
    const char* label;
    void (*close)(LoginFrame* t, CLoginWnd* login);
    std::vector<std::string> expected;
    bool loginStays;
  };
  const Way ways[] = {
      {"close button",
       [](LoginFrame*, CLoginWnd* l) {
         TNotifyUI msg;
         msg.sType = L"click";
         msg.pSender = l->FindControl(L"btn_sys_close");
         ASSERT_NE(msg.pSender, nullptr);
         l->OnControlClick(msg);
       },
       {"pane WM_CLOSE 1 posted", "pane WM_DESTROY", "WM_QUIT 0"},
       true},
      {"Alt+F4",
       [](LoginFrame* t, CLoginWnd* l) {
         ASSERT_TRUE(t->Focus(l->GetHWND())) << "the login window in the foreground with the focus";
         qv::test::SendKeys({{VK_MENU, false}, {VK_F4, false}, {VK_F4, true}, {VK_MENU, true}});
       },
       {"pane WM_CLOSE 1 posted", "pane WM_DESTROY", "WM_QUIT 0"},
       true},
      {"SC_CLOSE (taskbar, window menu)",
       [](LoginFrame*, CLoginWnd* l) { PostMessageW(l->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); },
       {"login WM_CLOSE 0 sent", "pane WM_DESTROY", "login WM_DESTROY", "WM_QUIT 0"},
       false},
  };
  bool first = true;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    if (!first) {
      qv::app::ShutDownLauncher(m_pLogin);
      m_pLogin = nullptr;
      Start();
      ASSERT_NE(m_pLogin, nullptr);
    }
    first = false;
    HWND login = m_pLogin->GetHWND();
    way.close(this, m_pLogin);
    ASSERT_TRUE(RunLoopUntilQuit(5000)) << "the loop ended; seen: " << Join(g_watch.events);
    EXPECT_EQ(Join(g_watch.events), Join(way.expected));
    EXPECT_EQ(IsWindow(login) != FALSE, way.loginStays) << "the login window's own fate";
  }
}

}  // namespace
