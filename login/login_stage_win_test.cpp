// The road from start to game and back, in process: the launcher's own start-up path with the
// skin linked into this test exe, driven through messages and the browsers' programmatic
// navigation (pages do not render under Wine: there is no HTML engine).
#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "site/endpoints.h"
#include "app/launcher_win.h"
#include "site/messages.h"
#include "toolkit/base/wide.h"
#include "game/game_wnd.h"
#include "login/login_wnd.h"
#include "login/web_wnd.h"
#include "testing/testsupport/iexplore_standin_win.h"
#include "testing/testsupport/keyboard_input_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/message_box_win.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

namespace {

using qv::test::ClassOf;
using qv::test::GameWindows;
using qv::test::Narrow;
using qv::test::TextOf;

RECT WorkAreaOf(HWND h) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcWork;
}

std::string Target(const std::u16string& url) {
  // The request target the server sees for a loopback address: the text after the host.
  std::wstring w = qv::ToWide(url);
  size_t p = w.find(L'/', 7);
  return p == std::wstring::npos ? "/" : Narrow(w.substr(p));
}

const UINT kQueuedMarker = RegisterWindowMessageW(L"qv::test.login_stage.queued");
bool g_markerSeen = false;
bool g_quitSeen = false;  // set by PumpLikeTheLoop when it takes WM_QUIT

// Pumps like the launcher's message loop (pre-translation first, so Alt+F4 reaches the window's
// filter) until `done` holds (asked whenever the queue is empty) or timeout_ms passed; true when
// WM_QUIT was taken from the queue.
bool PumpLikeTheLoop(const std::function<bool()>& done, unsigned timeout_ms) {
  DWORD start = GetTickCount();
  bool quit = false;
  g_quitSeen = false;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = g_quitSeen = true;
        continue;
      }
      if (msg.hwnd == nullptr && msg.message == kQueuedMarker) {
        g_markerSeen = true;
        continue;
      }
      if (!CPaintManagerUI::PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (done()) return quit;
    DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms) return quit;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms - spent < 20 ? timeout_ms - spent : 20, QS_ALLINPUT);
  }
}

// Pumps like the loop until what is queued now (input included) has been handled.
bool PumpLikeTheLoopQueued() {
  g_markerSeen = false;
  PostThreadMessageW(GetCurrentThreadId(), kQueuedMarker, 0, 0);
  return PumpLikeTheLoop([] { return g_markerSeen && HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) == 0; }, 5000);
}

// Real keyboard input: Alt+F4 into the window that has the focus.
void SendAltF4() { qv::test::SendKeys({{VK_MENU, false}, {VK_F4, false}, {VK_F4, true}, {VK_MENU, true}}); }

// Gives a window of this thread the foreground and the keyboard focus.
void FocusWindow(HWND top, HWND focus) {
  SetForegroundWindow(top);
  SetActiveWindow(top);
  SetFocus(focus);
}

class LoginStage : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartLauncher());
    ASSERT_TRUE(WaitForPane(10000)) << "the login window with its pane";
    qv::test::PumpQueued();
  }
  void TearDown() override {
    // A game window's title fetcher outlives the window; once every window has its title, no
    // fetch of this test is left to store into the next one.
    qv::test::WaitForGameTitles(15000);
    ShutDownLauncher();
  }
  CWebWnd* Pane() const {
    HWND h = m_pLogin->PaneWindow();
    return h ? static_cast<CWebWnd*>(CWindowWnd::FromHandle(h)) : nullptr;
  }
};

// ---- The order of the start: the first frame, then the pane, then the login page.

struct StartWatch {
  HWND login = nullptr;
  HWND pane = nullptr;
  std::vector<std::string> events;  // first time each watched event happens
};
StartWatch g_start;
HHOOK g_startTakenHook = nullptr;
HHOOK g_startSentHook = nullptr;
HHOOK g_startCbtHook = nullptr;

void NoteOnce(const std::string& event) {
  for (const std::string& e : g_start.events)
    if (e == event) return;
  g_start.events.push_back(event);
}

// The login window's bitmap is made inside its first paint right before that frame's push; seen
// from a later message, it stands for the pushed frame.
std::string LoginFrameState(HWND login) {
  auto* window = static_cast<WindowImplBase*>(CWindowWnd::FromHandle(login));
  return window && window->GetPaintManager().GetLayeredBits() ? "login frame pushed" : "login frame not pushed";
}

LRESULT CALLBACK StartTakenProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    if (m->hwnd == g_start.login && m->message == WM_PAINT) NoteOnce("login WM_PAINT");
    // The notice follows Navigate2 at once.
    if (g_start.pane && m->hwnd == g_start.pane && m->message == WM_WEBBROWSER_NAVIGATED)
      NoteOnce("pane navigated, " + LoginFrameState(GetWindow(m->hwnd, GW_OWNER)));
  }
  return CallNextHookEx(g_startTakenHook, code, wp, lp);
}

// The pane's creation, wherever it happens (inside the login window's own creation too): a window
// of its class owned by the login window.
LRESULT CALLBACK StartCbtProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && !g_start.pane) {
    const CREATESTRUCTW* cs = reinterpret_cast<const CBT_CREATEWNDW*>(lp)->lpcs;
    const bool paneClass = !IS_INTRESOURCE(cs->lpszClass) && std::wstring(cs->lpszClass) == L"游戏登陆器";
    if (paneClass && cs->hwndParent && ClassOf(cs->hwndParent) == L"GameLoginWnd") {
      g_start.pane = reinterpret_cast<HWND>(wp);
      NoteOnce("pane created, " + LoginFrameState(cs->hwndParent));
    }
  }
  return CallNextHookEx(g_startCbtHook, code, wp, lp);
}

// Each showing of the pane, with its place relative to the login window at that moment.
LRESULT CALLBACK StartSentProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (g_start.pane && m->hwnd == g_start.pane && m->message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(m->lParam)->flags & SWP_SHOWWINDOW)) {
      RECT rl, rp;
      GetWindowRect(GetWindow(m->hwnd, GW_OWNER), &rl);
      GetWindowRect(m->hwnd, &rp);
      NoteOnce("pane shown at login + (" + std::to_string(rp.left - rl.left) + "," + std::to_string(rp.top - rl.top) +
               "), " + std::to_string(rp.right - rp.left) + " x " + std::to_string(rp.bottom - rp.top));
    }
  }
  return CallNextHookEx(g_startSentHook, code, wp, lp);
}

// The start-up itself creates no pane and starts no navigation: the first frame is pushed, then
// the pane is created and shown on its place, then it requests the login page.
TEST(LoginStart, TheFirstFrameIsPushedBeforeThePaneIsCreatedAndTheLoginPageRequested) {
  qv::test::ResetServer("/client_login.php");
  g_start = StartWatch();
  const DWORD thread = GetCurrentThreadId();
  g_startTakenHook = SetWindowsHookExW(WH_GETMESSAGE, StartTakenProc, nullptr, thread);
  g_startSentHook = SetWindowsHookExW(WH_CALLWNDPROC, StartSentProc, nullptr, thread);
  g_startCbtHook = SetWindowsHookExW(WH_CBT, StartCbtProc, nullptr, thread);
  ASSERT_NE(g_startTakenHook, nullptr);
  ASSERT_NE(g_startSentHook, nullptr);
  ASSERT_NE(g_startCbtHook, nullptr);
  CLoginWnd* login = qv::app::StartLauncher(GetModuleHandleW(nullptr));
  ASSERT_NE(login, nullptr);
  g_start.login = login->GetHWND();
  EXPECT_EQ(login->PaneWindow(), nullptr) << "no pane inside the start-up";
  EXPECT_EQ(login->GetPaintManager().GetLayeredBits(), nullptr) << "no frame inside the start-up";
  const bool requested =
      !PumpLikeTheLoop([] { return !qv::test::RecordedRequests("/client_login.php").empty(); }, 10000) &&
      !qv::test::RecordedRequests("/client_login.php").empty();
  UnhookWindowsHookEx(g_startTakenHook);
  UnhookWindowsHookEx(g_startSentHook);
  UnhookWindowsHookEx(g_startCbtHook);
  g_startTakenHook = g_startSentHook = g_startCbtHook = nullptr;
  EXPECT_TRUE(requested) << "the login page was requested";
  EXPECT_EQ(login->PaneWindow(), g_start.pane) << "the pane whose creation was seen";
  const std::vector<std::string> expected = {"login WM_PAINT", "pane created, login frame pushed",
                                             "pane shown at login + (290,172), 516 x 320",
                                             "pane navigated, login frame pushed"};
  std::string actual;
  for (const std::string& e : g_start.events) actual += "[" + e + "] ";
  EXPECT_EQ(g_start.events, expected) << "taken in this order: " << actual;
  qv::test::PumpQueued();
  qv::app::ShutDownLauncher(login);
  qv::test::PumpPending();
}

TEST_F(LoginStage, StartUpShowsTheShapedWindowWithThePaneGluedOnIt) {
  HWND login = Login();
  EXPECT_EQ(ClassOf(login), L"GameLoginWnd");
  EXPECT_EQ(TextOf(login), L"Quorvane");
  EXPECT_TRUE(IsWindowVisible(login));
  EXPECT_EQ(GetWindowLongW(login, GWL_STYLE) & WS_MAXIMIZEBOX, 0) << "no maximise from the drag area";
  RECT rc;
  GetWindowRect(login, &rc);
  EXPECT_EQ(rc.right - rc.left, 996);
  EXPECT_EQ(rc.bottom - rc.top, 681);
  RECT work = WorkAreaOf(login);
  EXPECT_EQ(rc.left, (work.left + work.right) / 2 - 996 / 2);
  EXPECT_EQ(rc.top, std::max<LONG>(work.top, (work.top + work.bottom) / 2 - 681 / 2));

  HWND pane = m_pLogin->PaneWindow();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(ClassOf(pane), L"游戏登陆器");
  EXPECT_EQ(GetWindow(pane, GW_OWNER), login);
  EXPECT_TRUE(IsWindowVisible(pane)) << "shown by the first move";
  RECT rp;
  GetWindowRect(pane, &rp);
  EXPECT_EQ(rp.left - rc.left, 290);
  EXPECT_EQ(rp.top - rc.top, 172);
  EXPECT_EQ(rp.right - rp.left, 516);
  EXPECT_EQ(rp.bottom - rp.top, 320);

  // Later moves carry the pane along.
  MoveWindow(login, rc.left - 37, rc.top + 11, 996, 681, TRUE);
  qv::test::PumpQueued();
  GetWindowRect(login, &rc);
  GetWindowRect(pane, &rp);
  EXPECT_EQ(rp.left - rc.left, 290);
  EXPECT_EQ(rp.top - rc.top, 172);
  qv::test::SaveScreenshot("login_stage_start");
}

TEST_F(LoginStage, PaneLoadsTheLoginPageAndHandsGameNavigationsOver) {
  ASSERT_TRUE(qv::test::WaitForRequest("/client_login.php", 10000)) << "the login page was requested";
  CWebWnd* pane = Pane();
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->m_pBrowser, nullptr);
  ASSERT_NE(pane->m_pBrowser->GetWebBrowser2(), nullptr);

  const std::u16string prefix = qv::site::URL_GAME_PREFIX;
  const std::u16string host = u"http://" + std::u16string(prefix.substr(7, prefix.find(u'/', 7) - 7));
  struct Case {
    const char* label;
    std::u16string address;
    bool entersGame;
  };
  std::u16string upper = prefix;
  for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  const Case cases[] = {
      {"prefix in the path", prefix + u"/ls7/path?id=1", true},
      {"prefix in the query", host + u"/ls7/query?next=" + prefix + u"/x", true},
      {"prefix at position 0", prefix, true},
      {"prefix in capitals", upper + u"/ls7/upper", false},
      {"percent-encoded prefix", host + u"/%67ame/ls7/encoded", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qv::test::ResetServer(Target(c.address));
    size_t before = GameWindows().size();
    pane->m_pBrowser->Navigate(qv::AsWide(c.address.c_str()));
    if (c.entersGame) {
      // BeforeNavigate2 comes through the browser's own machinery; the game window follows it.
      qv::test::PumpUntil([&] { return GameWindows().size() > before; }, 10000);
      qv::test::PumpQueued();
      EXPECT_EQ(GameWindows().size(), before + 1) << "exactly one game window per navigation";
      // The pane's own browser never made the request; the game window's browser and the title
      // fetcher make theirs for the game address.
      EXPECT_FALSE(IsWindowVisible(Login()));
      EXPECT_FALSE(IsWindowVisible(m_pLogin->PaneWindow()));
      ASSERT_TRUE(qv::test::CloseGameWindows(5000));
      EXPECT_TRUE(qv::test::PumpUntil([&] { return IsWindowVisible(Login()) != FALSE; }, 5000))
          << "back after the game window went";
    } else {
      // The browser may send "%67" as it is or decoded; either way the request reaches the server.
      std::string target = Target(c.address);
      size_t tail = target.find("/ls7/");
      std::string decoded = "/game" + target.substr(tail);
      EXPECT_TRUE(qv::test::PumpUntil(
          [&] { return !qv::test::RecordedRequests(target).empty() || !qv::test::RecordedRequests(decoded).empty(); },
          10000))
          << "the navigation went through";
      EXPECT_EQ(GameWindows().size(), before);
    }
  }
}

TEST_F(LoginStage, CancelledGameNavigationNeverReachesTheServerFromThePane) {
  // The query form: the cancelled address itself names a path the game window does not load.
  const std::u16string prefix = qv::site::URL_GAME_PREFIX;
  const std::u16string host = u"http://" + std::u16string(prefix.substr(7, prefix.find(u'/', 7) - 7));
  const std::u16string address = host + u"/ls7/never?to=" + prefix;
  qv::test::ResetServer("/ls7/never");
  CWebWnd* pane = Pane();
  ASSERT_NE(pane, nullptr);
  pane->m_pBrowser->Navigate(qv::AsWide(address.c_str()));
  ASSERT_TRUE(qv::test::PumpUntil([] { return GameWindows().size() == 1; }, 10000));
  // The game window's browser loads the address and its title fetcher ("Http-connect") fetches it:
  // one browser request. A pane that let the navigation through would have made a second one.
  int browserRequests = 0, fetches = 0;
  auto count = [&] {
    browserRequests = fetches = 0;
    for (const auto& r : qv::test::RecordedRequests("/ls7/never")) {
      if (r.raw.find("User-Agent: Http-connect") != std::string::npos) {
        ++fetches;
      } else {
        ++browserRequests;
      }
    }
    return browserRequests >= 1 && fetches >= 1;
  };
  EXPECT_TRUE(qv::test::PumpUntil(count, 10000)) << "the game window's two requests";
  // The pane's navigation, had it gone through, started before the game window's.
  qv::test::PumpQueued();
  count();
  EXPECT_EQ(browserRequests, 1);
  EXPECT_EQ(fetches, 1);
  CGameWnd* game = m_pLogin->GameWindow();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GameUrl(), qv::ToWide(address)) << "the game window got the whole address";
}

TEST_F(LoginStage, GameWindowOpensCentredThenMaximisedAndLoadsTheGame) {
  const std::u16string address = std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/open?x=1";
  qv::test::ResetServer("/game/ls7/open");
  CGameWnd* game = EnterGame(address);
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(IsWindow(g));
  EXPECT_EQ(ClassOf(g), L"游戏登陆器");
  EXPECT_EQ(TextOf(g), L"游戏登陆器") << "the caption until the title arrives";
  EXPECT_EQ(game->GameUrl(), qv::ToWide(address)) << "copied before the send returned";
  RECT rc;
  GetWindowRect(g, &rc);
  EXPECT_EQ(rc.right - rc.left, 900);
  EXPECT_EQ(rc.bottom - rc.top, 600);
  RECT work = WorkAreaOf(g);
  EXPECT_EQ(rc.left, (work.left + work.right) / 2 - 450);
  EXPECT_EQ(rc.top, (work.top + work.bottom) / 2 - 300);
  EXPECT_FALSE(IsWindowVisible(Login()));
  EXPECT_FALSE(IsWindowVisible(m_pLogin->PaneWindow()));

  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000)) << "maximised right afterwards";
  CControlUI* restore = game->FindControl(L"btn_sys_restore");
  CControlUI* maximise = game->FindControl(L"btn_sys_max");
  ASSERT_NE(restore, nullptr);
  ASSERT_NE(maximise, nullptr);
  EXPECT_TRUE(restore->IsVisible());
  EXPECT_FALSE(maximise->IsVisible());
  EXPECT_TRUE(qv::test::WaitForRequest("/game/ls7/open?x=1", 10000)) << "the game address was requested";
  qv::test::SaveScreenshot("login_stage_game_window");
}

// WM_ENTER_GAME carries a pointer that is valid only for a send from the pane's handler on this
// thread. Posted (by anyone, with any value) or sent from another thread, it is not acted on: no
// game window, the login stage as it was. The pane's own kind of send still opens the game.
TEST_F(LoginStage, EnterGameIsActedOnOnlyWhenSentFromTheLaunchersThread) {
  const std::wstring address = qv::ToWide(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/elsewhere");
  // A send from another thread, taken while this thread pumps; true when it returned.
  auto sendFromAnotherThread = [&](WPARAM wParam) {
    std::atomic<bool> returned{false};
    LRESULT sent = 0;
    std::thread sender([&] {
      DWORD_PTR result = 0;
      sent = SendMessageTimeoutW(Login(), WM_ENTER_GAME, wParam, 0, SMTO_NORMAL, 5000, &result);
      returned = true;
    });
    qv::test::PumpUntil([&] { return returned.load(); }, 10000);
    sender.join();
    return sent != 0;
  };
  struct Row {
    const char* label;
    bool posted;
    WPARAM wParam;
  } rows[] = {
      {"posted with a bogus pointer", true, 0x10},
      {"posted with a null pointer", true, 0},
      {"posted with a valid address", true, reinterpret_cast<WPARAM>(address.c_str())},
      {"sent from another thread with a bogus pointer", false, 0x10},
      {"sent from another thread with a valid address", false, reinterpret_cast<WPARAM>(address.c_str())},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    if (r.posted) {
      ASSERT_TRUE(PostMessageW(Login(), WM_ENTER_GAME, r.wParam, 0));
      qv::test::PumpQueued();
    } else {
      EXPECT_TRUE(sendFromAnotherThread(r.wParam)) << "the send returned";
    }
    qv::test::PumpQueued();
    EXPECT_EQ(m_pLogin->GameWindow(), nullptr) << "no game window";
    EXPECT_TRUE(IsWindowVisible(Login())) << "the login window stays";
    EXPECT_TRUE(IsWindowVisible(m_pLogin->PaneWindow())) << "and its pane";
  }
  CGameWnd* game = EnterGame(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/here");
  EXPECT_NE(game, nullptr) << "the pane's send from this thread opens the game";
}

// The filter of posted pointer messages holds in every loop of the thread: here the exit
// confirmation's message box takes the bogus posts from the queue (they were posted before the
// box opened), and neither the login window nor the game window acts on them. The pointers point
// at a real game address and a real 1.5x rectangle, so that a window that acted on a post shows
// it (a second game window, a moved window, a new scale) rather than only faulting.
TEST_F(LoginStage, PostedPointerMessagesReachNoWindowInsideTheConfirmationsLoop) {
  static const std::wstring postedAddress = qv::ToWide(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/posted");
  static RECT postedRect{40, 0, 40 + 1494, 1022};
  CGameWnd* game = EnterGame(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/modal");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 5000));
  qv::test::PumpQueued();
  RECT before;
  GetWindowRect(g, &before);
  ASSERT_TRUE(PostMessageW(Login(), WM_ENTER_GAME, reinterpret_cast<WPARAM>(postedAddress.c_str()), 0));
  ASSERT_TRUE(PostMessageW(g, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&postedRect)));
  ASSERT_TRUE(
      PostMessageW(Login(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&postedRect)));
  qv::test::MessageBoxAnswerer no(IDNO);
  SendMessageW(g, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(no.Join().seen) << "the confirmation was open";
  qv::test::PumpQueued();
  EXPECT_EQ(m_pLogin->GameWindow(), game) << "no other game window";
  ASSERT_TRUE(IsWindow(g));
  RECT after;
  GetWindowRect(g, &after);
  EXPECT_TRUE(EqualRect(&before, &after)) << "the game window keeps its place";
  EXPECT_EQ(game->GetPaintManager().GetScale().dpi, 96);
  EXPECT_EQ(m_pLogin->GetPaintManager().GetScale().dpi, 96);
}

TEST_F(LoginStage, LinkButtonsOpenInternetExplorer) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  struct Link {
    const wchar_t* name;
    const char16_t* url;
  };
  const Link loginLinks[] = {{L"btn_gwsy", qv::site::URL_HOME},
                             {L"btn_zhcz", qv::site::URL_RECHARGE},
                             {L"btn_kfzx", qv::site::URL_SERVICE},
                             {L"btn_wjlt", qv::site::URL_FORUM}};
  size_t n = 0;
  for (const Link& l : loginLinks) {
    TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = m_pLogin->FindControl(l.name);
    ASSERT_NE(msg.pSender, nullptr) << Narrow(l.name);
    m_pLogin->OnControlClick(msg);
    auto starts = standin.WaitForStarts(++n, 10000);
    ASSERT_EQ(starts.size(), n) << Narrow(l.name);
    EXPECT_EQ(starts.back().show, SW_SHOWMAXIMIZED) << Narrow(l.name);
    ASSERT_EQ(starts.back().args.size(), 1u) << Narrow(l.name);
    EXPECT_EQ(starts.back().args[0], Narrow(qv::ToWide(l.url))) << Narrow(l.name);
  }

  CGameWnd* game = EnterGame(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/links");
  ASSERT_NE(game, nullptr);
  const Link gameLinks[] = {{L"option_gw", qv::site::URL_HOME},
                            {L"option_cz", qv::site::URL_RECHARGE},
                            {L"option_kf", qv::site::URL_SERVICE},
                            {L"option_lt", qv::site::URL_FORUM}};
  for (const Link& l : gameLinks) {
    TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = game->FindControl(l.name);
    ASSERT_NE(msg.pSender, nullptr) << Narrow(l.name);
    game->OnControlClick(msg);
    auto starts = standin.WaitForStarts(++n, 10000);
    ASSERT_EQ(starts.size(), n) << Narrow(l.name);
    EXPECT_EQ(starts.back().show, SW_SHOWNORMAL) << Narrow(l.name);
    ASSERT_EQ(starts.back().args.size(), 1u) << Narrow(l.name);
    EXPECT_EQ(starts.back().args[0], Narrow(qv::ToWide(l.url))) << Narrow(l.name);
  }
}

// Fires NewWindow3 at a browser's event sink as the browser does when a page asks for a new
// window; returns the cancel flag the handler left.
VARIANT_BOOL FireNewWindow(IDispatch* sink, const std::wstring& url) {
  IDispatch* newDisp = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  BSTR context = SysAllocString(L"http://127.0.0.1/t/ls7/from");
  BSTR target = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  VARIANTARG args[5];
  for (VARIANTARG& a : args) VariantInit(&a);
  args[4].vt = VT_BYREF | VT_DISPATCH;
  args[4].ppdispVal = &newDisp;
  args[3].vt = VT_BYREF | VT_BOOL;
  args[3].pboolVal = &cancel;
  args[2].vt = VT_UI4;
  args[2].ulVal = 0x6;
  args[1].vt = VT_BSTR;
  args[1].bstrVal = context;
  args[0].vt = VT_BSTR;
  args[0].bstrVal = target;
  DISPPARAMS params = {args, nullptr, 5, 0};
  EXPECT_EQ(sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                         nullptr),
            S_OK);
  SysFreeString(context);
  SysFreeString(target);
  return cancel;
}

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.rfind(L'\\'));
}

TEST_F(LoginStage, PagesNewWindowStartsTheRegisteredInternetExplorerNeverAPlantedOne) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok()) << "App Paths does not name the stand-in";
  CWebWnd* pane = Pane();
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->m_pBrowser, nullptr);
  IDispatch* sink = pane->m_pBrowser->GetEventSink();
  ASSERT_NE(sink, nullptr);

  // Copies of the start recorder as IEXPLORE.EXE and IEXPLORE.COM in the current folder and
  // beside the exe, each start logged; all removed at the end.
  const std::wstring log = ExeFolder() + L"\\planted-starts.log";
  DeleteFileW(log.c_str());
  SetEnvironmentVariableW(L"QV_START_LOG", log.c_str());
  const std::wstring cwd = ExeFolder() + L"\\planted-cwd";
  CreateDirectoryW(cwd.c_str(), nullptr);
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  SetCurrentDirectoryW(cwd.c_str());
  std::vector<std::wstring> planted;
  const std::wstring recorder = qv::test::BuildTreePath("site/testdata/start_recorder.exe");
  for (const std::wstring& folder : {cwd, ExeFolder()})
    for (const wchar_t* name : {L"\\IEXPLORE.EXE", L"\\IEXPLORE.COM"}) {
      planted.push_back(folder + name);
      EXPECT_TRUE(CopyFileW(recorder.c_str(), planted.back().c_str(), FALSE)) << Narrow(planted.back());
    }

  struct Row {
    const char* label;
    std::wstring url;
    bool starts;
  } rows[] = {
      {"a page's popup", L"http://127.0.0.1/t/ls7/popup.html", true},
      {"a game address is dropped", qv::ToWide(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/popup"), false},
      {"an address with CR LF opens nothing", L"http://127.0.0.1/t/ls7/a\r\nb", false},
      {"an address with a TAB opens nothing", L"http://127.0.0.1/t/ls7/a\tb", false},
      {"the next popup", L"http://127.0.0.1/t/ls7/next.html", true},
  };
  std::vector<std::string> expected;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(FireNewWindow(sink, r.url), VARIANT_TRUE) << "the request is cancelled";
    if (!r.starts) continue;
    expected.push_back(Narrow(r.url));
    const auto starts = standin.WaitForStarts(expected.size(), 10000);
    ASSERT_EQ(starts.size(), expected.size()) << "the registered Internet Explorer was not started";
    EXPECT_EQ(starts.back().show, SW_SHOWMAXIMIZED);
    ASSERT_EQ(starts.back().args.size(), 1u);
    EXPECT_EQ(starts.back().args[0], expected.back());
  }
  // Every start in order: the dropped and refused requests started nothing in between.
  std::vector<std::string> got;
  for (const auto& s : standin.WaitForStarts(expected.size(), 1000)) got.push_back(s.args.empty() ? "" : s.args[0]);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES) << "a planted copy ran";

  sink->Release();
  for (const std::wstring& f : planted) DeleteFileW(f.c_str());
  SetCurrentDirectoryW(previous);
  RemoveDirectoryW(cwd.c_str());
  DeleteFileW(log.c_str());
  SetEnvironmentVariableW(L"QV_START_LOG", nullptr);
}

TEST_F(LoginStage, EveryWayOfClosingTheGameWindowAsksFirst) {
  CGameWnd* game = EnterGame(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/close");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 5000)) << "maximised right afterwards";
  qv::test::PumpQueued();

  struct Way {
    const char* label;
    void (*close)(CGameWnd* game);
  };
  const Way ways[] = {
      {"close button",
       [](CGameWnd* w) {
         TNotifyUI msg;
         msg.sType = L"click";
         msg.pSender = w->FindControl(L"btn_sys_close");
         w->OnControlClick(msg);
       }},
      {"SC_CLOSE", [](CGameWnd* w) { SendMessageW(w->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"tray menu exit", [](CGameWnd* w) { SendMessageW(w->GetHWND(), WM_COMMAND, MAKEWPARAM(32775, 0), 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    qv::test::MessageBoxAnswerer no(IDNO);
    way.close(game);
    qv::test::SeenMessageBox box = no.Join();
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, L"确定要退出《Quorvane》吗？");
    EXPECT_EQ(box.caption, L"提示：");
    EXPECT_EQ(box.owner, g);
    EXPECT_TRUE(box.hasYes && box.hasNo);
    qv::test::PumpQueued();
    EXPECT_TRUE(IsWindow(g)) << "No leaves everything as it was";
    EXPECT_FALSE(IsWindowVisible(Login()));
  }

  qv::test::MessageBoxAnswerer yes(IDYES);
  SendMessageW(g, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(yes.Join().seen);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(g); }, 5000)) << "Yes destroys the game window";
  EXPECT_TRUE(qv::test::PumpUntil([&] { return IsWindowVisible(Login()) != FALSE; }, 5000));
  EXPECT_TRUE(IsWindowVisible(m_pLogin->PaneWindow()));
  EXPECT_EQ(m_pLogin->GameWindow(), nullptr);
}

TEST_F(LoginStage, GameWindowClosedFromOutsideBringsTheLoginWindowBack) {
  CGameWnd* game = EnterGame(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/outside");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 5000));
  qv::test::PumpQueued();
  PostMessageW(g, WM_CLOSE, 0, 0);  // not through the confirmation
  ASSERT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(g); }, 5000));
  EXPECT_TRUE(qv::test::PumpUntil([&] { return IsWindowVisible(Login()) != FALSE; }, 5000))
      << "the player is never left with an invisible process";
}

// The three ways of closing the login window, each with its own order of events. In every one the
// pane gets WM_CLOSE and the loop ends; only SC_CLOSE destroys the login window before the quit.
TEST_F(LoginStage, ClosingTheLoginWindowEndsTheLoop) {
  struct Way {
    const char* label;
    void (*close)(CLoginWnd* login);
    bool loginDestroyed;
  };
  const Way ways[] = {
      {"close button",
       [](CLoginWnd* l) {
         TNotifyUI msg;
         msg.sType = L"click";
         msg.pSender = l->FindControl(L"btn_sys_close");
         l->OnControlClick(msg);
       },
       false},
      {"Alt+F4",
       [](CLoginWnd* l) {
         FocusWindow(l->GetHWND(), l->GetHWND());
         SendAltF4();
       },
       false},
      {"SC_CLOSE", [](CLoginWnd* l) { PostMessageW(l->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    if (!m_pLogin) {
      m_pLogin = qv::app::StartLauncher(GetModuleHandleW(nullptr));
      ASSERT_NE(m_pLogin, nullptr);
      PumpLikeTheLoop([&] { return m_pLogin->PaneWindow() && IsWindowVisible(m_pLogin->PaneWindow()); }, 10000);
      PumpLikeTheLoopQueued();
    }
    HWND login = Login();
    HWND pane = m_pLogin->PaneWindow();
    ASSERT_NE(pane, nullptr);
    way.close(m_pLogin);
    bool quit = PumpLikeTheLoop([] { return g_quitSeen; }, 10000);
    EXPECT_TRUE(quit) << "PostQuitMessage(0)";
    EXPECT_FALSE(IsWindow(pane)) << "the pane got WM_CLOSE";
    EXPECT_EQ(IsWindow(login) != FALSE, !way.loginDestroyed) << "the login window's own fate";
    qv::app::ShutDownLauncher(m_pLogin);
    m_pLogin = nullptr;
  }
}

TEST_F(LoginStage, AltF4InsideThePaneDoesNothing) {
  HWND pane = m_pLogin->PaneWindow();
  ASSERT_NE(pane, nullptr);
  FocusWindow(pane, pane);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return GetForegroundWindow() == pane && GetFocus() == pane; }, 2000))
      << "the pane in front with the focus, or the keys go elsewhere";
  SendAltF4();
  EXPECT_FALSE(PumpLikeTheLoopQueued()) << "the pane's layout has no close button: swallowed";
  EXPECT_TRUE(IsWindow(pane));
  EXPECT_TRUE(IsWindowVisible(Login()));
}

TEST_F(LoginStage, AltF4InTheGameBrowserAsksForConfirmation) {
  CGameWnd* game = EnterGame(std::u16string(qv::site::URL_GAME_PREFIX) + u"/ls7/altf4");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_NE(game->Browser(), nullptr);
  PumpLikeTheLoop([&] { return IsZoomed(g) && game->Browser()->GetControlWindow(); }, 10000);
  PumpLikeTheLoopQueued();
  HWND inner = game->Browser()->GetControlWindow();
  ASSERT_NE(inner, nullptr) << "the browser's own window";
  // The deepest child of the browser window takes the focus, as a click into the page would.
  HWND focus = inner;
  while (HWND child = GetWindow(focus, GW_CHILD)) focus = child;
  FocusWindow(g, focus);
  qv::test::MessageBoxAnswerer no(IDNO);
  SendAltF4();
  // The confirmation runs its own loop inside this one, until the answerer has answered it.
  PumpLikeTheLoop([&] { return no.Done(); }, 15000);
  qv::test::SeenMessageBox box = no.Join();
  EXPECT_TRUE(box.seen) << "Alt+F4 from inside the browser reached the window's filter";
  EXPECT_EQ(box.text, L"确定要退出《Quorvane》吗？");
  EXPECT_TRUE(IsWindow(g));
}

}  // namespace
