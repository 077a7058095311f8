// The game stage in process: the launcher's own start-up path with the skin linked into this test
// exe, the game window entered through the login window, and then its title, fading tip, tray
// icon, menus and refresh key driven through messages and real keyboard input. Pages do not
// render under Wine (there is no HTML engine), so IWebBrowser2::Refresh has no document to
// reload: the refresh test double stands in for that one call, and the rest of the refresh path
// is the launcher's own.
//
// g_strGameTitle is process-wide and its title fetchers outlive their windows, so each test leaves
// no fetch running behind it (the fixture waits for every game window's title before closing it)
// and sets the stored title it starts from.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "site/endpoints.h"
#include "app/launcher_win.h"
#include "site/messages.h"
#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"
#include "game/alpha_tip_wnd.h"
#include "game/game_wnd.h"
#include "game/keyboard_hook_win.h"
#include "game/title_fetch_win.h"
#include "login/login_wnd.h"
#include "skin/resource.h"
#include "testing/testsupport/message_box_win.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"
#include "testing/testsupport/wine_differs.h"

using namespace qv::game;

namespace {

using qv::test::ClassOf;
using qv::test::GameWindows;
using qv::test::Narrow;
using qv::test::TextOf;

std::vector<HWND> TipWindows() { return qv::test::OwnWindowsOfClass(L"TipWnd", false); }

CLabelUI* LabelOf(WindowImplBase* wnd, const wchar_t* name) {
  CControlUI* c = wnd ? wnd->FindControl(name) : nullptr;
  return qv::layout::InterfaceOf<CLabelUI>(c, u"Label");
}

std::wstring LabelText(WindowImplBase* wnd, const wchar_t* name) {
  CLabelUI* label = LabelOf(wnd, name);
  return label ? qv::ToWide(label->GetText()) : L"<no label>";
}

int LayeredAlpha(HWND h) {
  BYTE alpha = 0;
  COLORREF key = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(h, &key, &alpha, &flags)) return -1;
  return (flags & LWA_ALPHA) ? alpha : -2;
}

bool IsLayered(HWND h) { return (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

POINT CentreOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The game address under the game prefix with this test file's own path part.
std::u16string GameAddress(const std::string& tail) {
  std::u16string a = qv::site::URL_GAME_PREFIX;
  a += u"/gs8/";
  for (char c : tail) a += static_cast<char16_t>(c);
  return a;
}

std::string GameTarget(const std::string& tail) { return "/game/gs8/" + tail; }

std::string PageWithTitle(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body>game</body></html>";
}

// A loopback port on which nothing listens (it was free a moment ago).
int FreePort() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 0;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    int len = sizeof addr;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port = ntohs(addr.sin_port);
  }
  closesocket(s);
  return port;
}

// ---- The refresh test double: counts refreshes and checks each reaches a live game browser.

struct RefreshLog {
  int count = 0;
  int stale = 0;  // refreshes of a browser that no live game window has
  std::vector<CWebBrowserUI*> browsers;
};
RefreshLog g_refreshes;

// The refreshes of one browser in the log.
int RefreshesOf(CWebBrowserUI* browser) {
  return static_cast<int>(std::count(g_refreshes.browsers.begin(), g_refreshes.browsers.end(), browser));
}

void RecordRefresh(CWebBrowserUI* browser) {
  ++g_refreshes.count;
  g_refreshes.browsers.push_back(browser);
  bool live = false;
  for (HWND g : GameWindows()) {
    auto* game = dynamic_cast<CGameWnd*>(CWindowWnd::FromHandle(g));
    if (game && game->Browser() == browser) live = true;
  }
  if (!live) ++g_refreshes.stale;
}

// Whether a WM_COMMAND for the window waits in this thread's queue (a menu posts its command).
bool CommandPending(HWND h) {
  MSG m;
  return PeekMessageW(&m, h, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) != FALSE;
}

// The requests of the page-title fetcher (its own user agent) for exactly this target.
size_t TitleFetches(const std::string& target) {
  size_t n = 0;
  for (const auto& r : qv::test::RecordedRequests(target))
    if (r.target == target && r.raw.find("User-Agent: Http-connect") != std::string::npos) ++n;
  return n;
}

// ---- Title fetches that must not start.
//
// A page-title fetch runs on a fetcher thread of its own, so no later event of the test's thread
// or of the server follows its request for certain. The thread itself does: it is listed from the
// moment it is started, and once the game page answers only after a long delay it cannot have
// ended when it is listed right after the action. So an action that starts no fetcher thread has
// started no fetch, and the server's count of title requests is final at once.

// From now on the game page answers 8 s after a request: a fetcher started by the test's action
// is still waiting for its answer when the test lists the fetchers.
void AnswerSlowly(const std::string& target, const std::string& title) {
  EXPECT_TRUE(qv::test::ScriptResponse(
      target, "\"delay_ms\": 8000, \"body\": \"" + qv::test::JsonEscape(PageWithTitle(title)) + "\""));
}

// The fetcher threads running now that were not running at `before`.
std::set<DWORD> FetchersStartedSince(const std::set<DWORD>& before) {
  std::set<DWORD> now = qv::test::ThreadsRunning(&qv::game::TitleThreadProc), started;
  for (DWORD id : now)
    if (!before.count(id)) started.insert(id);
  return started;
}

// ---- Watching a popup menu of this process from a second thread.

struct SeenMenu {
  bool seen = false;
  std::vector<std::wstring> items;
  std::vector<UINT> ids;
  RECT rect{};
  bool closed = false;  // the popup went away after the watcher asked it to
};

// Waits for a visible popup menu window ("#32768") of this process, reads its items and then
// either cancels it (EndMenu's way: WM_CANCELMODE to the popup) or chooses its first item with
// the keyboard (down, return). The UI thread stays inside TrackPopupMenu meanwhile.
class MenuWatcher {
 public:
  enum Action { kCancel, kChooseFirst };
  explicit MenuWatcher(Action action) : m_action(action) {
    m_hThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~MenuWatcher() { Join(); }
  // Also ends the wait when no menu has appeared (the UI thread's TrackPopupMenu has returned).
  SeenMenu Join() {
    InterlockedExchange(&m_lStop, 1);
    if (m_hThread) {
      WaitForSingleObject(m_hThread, INFINITE);
      CloseHandle(m_hThread);
      m_hThread = nullptr;
    }
    return m_seen;
  }

 private:
  static HWND FindPopup() {
    for (HWND h : qv::test::OwnWindowsOfClass(L"#32768", false))
      if (IsWindowVisible(h)) return h;
    return nullptr;
  }
  static DWORD WINAPI Run(LPVOID p) {
    auto* self = static_cast<MenuWatcher*>(p);
    DWORD start = GetTickCount();
    HWND popup = nullptr;
    HMENU menu = nullptr;
    int n = 0;
    // A popup window counts once it answers with its menu: one caught while it is made or while
    // it goes (Wine 10 shows and ends the popup of a hidden owner at once) is passed over.
    while (!self->m_lStop && GetTickCount() - start < 10000) {
      popup = FindPopup();
      if (popup) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(popup, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
        menu = reinterpret_cast<HMENU>(result);
        n = menu ? GetMenuItemCount(menu) : 0;
        if (n > 0 && IsWindowVisible(popup)) break;
      }
      popup = nullptr;
      Sleep(20);
    }
    if (!popup) return 0;
    self->m_seen.seen = true;
    GetWindowRect(popup, &self->m_seen.rect);
    for (int i = 0; i < n; ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      self->m_seen.items.push_back(text);
      self->m_seen.ids.push_back(GetMenuItemID(menu, i));
    }
    if (self->m_action == kChooseFirst) {
      PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    } else {
      PostMessageW(popup, WM_CANCELMODE, 0, 0);
    }
    start = GetTickCount();
    while (IsWindowVisible(popup) && GetTickCount() - start < 3000) Sleep(20);
    if (IsWindowVisible(popup)) PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);  // last resort
    self->m_seen.closed = !IsWindowVisible(popup) || !IsWindow(popup);
    return 0;
  }

  Action m_action;
  volatile LONG m_lStop = 0;
  HANDLE m_hThread = nullptr;
  SeenMenu m_seen;
};

// ---- Real keyboard input.

void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys) {
  std::vector<INPUT> in;
  for (auto [vk, up] : keys) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, 0));
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

void PressF5() { SendKeys({{VK_F5, false}, {VK_F5, true}}); }

// A plain top-level window of the test with an edit control that records the F5 messages it gets.
struct KeySink {
  HWND frame = nullptr;
  HWND edit = nullptr;
  static int downs, ups;
  static WNDPROC editProc;

  static LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN && w == VK_F5) ++downs;
    if (m == WM_KEYUP && w == VK_F5) ++ups;
    return CallWindowProcW(editProc, h, m, w, l);
  }
  KeySink() {
    frame = CreateWindowExW(0, L"STATIC", L"gs8 key sink", WS_POPUP | WS_VISIBLE, 20, 20, 200, 60, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 5, 5, 190, 24, frame, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeySink::EditProc)));
    downs = ups = 0;
  }
  ~KeySink() {
    if (IsWindow(frame)) DestroyWindow(frame);
  }
  bool Focus() const {
    SetForegroundWindow(frame);
    SetFocus(edit);
    return qv::test::PumpUntil([&] { return GetFocus() == edit; }, 3000);
  }
};
int KeySink::downs = 0;
int KeySink::ups = 0;
WNDPROC KeySink::editProc = nullptr;

// ---- The fixture: the launcher started as the entry starts it.

class GameStage : public ::testing::Test {
 protected:
  void SetUp() override {
    g_refreshes = RefreshLog();
    qv::game::SetBrowserRefreshForTest(&RecordRefresh);
    m_pLogin = qv::app::StartLauncher(GetModuleHandleW(nullptr));
    ASSERT_NE(m_pLogin, nullptr);
    ASSERT_TRUE(
        qv::test::PumpUntil([&] { return m_pLogin->PaneWindow() && IsWindowVisible(m_pLogin->PaneWindow()); }, 10000))
        << "the login window with its pane";
    qv::test::PumpQueued();
  }
  void TearDown() override {
    // A window's fetcher stores the title and then reports; once every window has its title, no
    // fetch of this test can store into the next one.
    EXPECT_TRUE(qv::test::WaitForGameTitles(15000)) << "every game window's title arrived";
    qv::test::CloseGameWindows(5000);
    qv::test::PumpUntil([] { return TipWindows().empty(); }, 5000);
    qv::test::PumpQueued();
    if (m_pLogin) qv::app::ShutDownLauncher(m_pLogin);
    qv::test::PumpPending();
    qv::game::SetBrowserRefreshForTest(nullptr);
  }
  HWND Login() const { return m_pLogin->GetHWND(); }

  // Sends WM_ENTER_GAME as the pane does, from a copy that dies right after the call.
  CGameWnd* EnterGame(const std::u16string& address) {
    std::wstring copy = qv::ToWide(address);
    SendMessageW(Login(), WM_ENTER_GAME, reinterpret_cast<WPARAM>(copy.c_str()), 0);
    copy.assign(copy.size(), L'x');
    return m_pLogin->GameWindow();
  }
  // Serves a page with this title at the window's address, enters the game and waits for the
  // title to arrive in the caption (the window's own fetch has stored then).
  CGameWnd* EnterGameWithTitle(const std::string& tail, const std::string& title) {
    EXPECT_TRUE(qv::test::ServePage(GameTarget(tail), PageWithTitle(title)));
    CGameWnd* game = EnterGame(GameAddress(tail));
    if (!game) return nullptr;
    HWND g = game->GetHWND();
    std::wstring want = qv::ToWide(std::u16string(U8(title)));
    EXPECT_TRUE(qv::test::PumpUntil([&] { return TextOf(g) == want; }, 10000))
        << "caption " << Narrow(TextOf(g)) << ", expected " << title;
    return game;
  }
  static std::u16string U8(const std::string& s) { return qv::Utf8ToUtf16(s); }
  // Closes a game window through the confirmation, answered Yes.
  static void ConfirmClose(HWND g) {
    qv::test::MessageBoxAnswerer yes(IDYES);
    SendMessageW(g, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(yes.Join().seen);
    EXPECT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(g); }, 5000)) << "Yes destroys the game window";
  }
  static void HideToTray(CGameWnd* game) {
    TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = game->FindControl(L"btn_hide");
    ASSERT_NE(msg.pSender, nullptr);
    game->OnControlClick(msg);
  }
  // Whether the shell still has the window's icon: a modification succeeds only for an icon that
  // exists.
  static bool TrayIconShown(CGameWnd* game) {
    NOTIFYICONDATAW probe = game->TrayIconData();
    probe.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
  }

  CLoginWnd* m_pLogin = nullptr;
};

// ---- The title.

TEST_F(GameStage, FirstGameWindowShowsNoTitleUntilThePageTitleArrives) {
  // The stored title of a process that has not fetched one yet.
  qv::game::StoreGameTitle(L"");
  // The title arrives late, so the window's state before it can be seen.
  const std::string target = GameTarget("first");
  const std::string title = "第一个 gs8 窗口";
  ASSERT_TRUE(qv::test::ScriptResponse(
      target, "\"delay_ms\": 1500, \"body\": \"" + qv::test::JsonEscape(PageWithTitle(title)) + "\""));
  CGameWnd* game = EnterGame(GameAddress("first"));
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  EXPECT_EQ(TextOf(g), L"游戏登陆器") << "the caption until the title arrives";
  EXPECT_EQ(LabelText(game, L"label_title"), L"") << "the layout's \"Quorvane\" is replaced by the empty title";

  const std::wstring want = qv::ToWide(U8(title));
  ASSERT_TRUE(qv::test::PumpUntil([&] { return TextOf(g) == want; }, 10000))
      << "caption " << Narrow(TextOf(g)) << ", expected " << title;
  EXPECT_EQ(LabelText(game, L"label_title"), want);
  EXPECT_EQ(qv::game::CopyGameTitle(), want);
}

TEST_F(GameStage, LabelAndCaptionShowThePageTitleAndLaterWindowsStartWithIt) {
  const std::string title = "Quorvane gs8 – 龙之谷";
  CGameWnd* game = EnterGameWithTitle("title", title);
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  const std::wstring want = qv::ToWide(U8(title));
  EXPECT_EQ(LabelText(game, L"label_title"), want);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000));
  qv::test::PumpQueued();
  qv::test::SaveScreenshot("game_stage_title");

  // A later game window starts with the title stored by the previous fetch; the caption keeps
  // the class name until its own fetch reports.
  ConfirmClose(g);
  qv::test::PumpQueued();
  ASSERT_TRUE(qv::test::ScriptResponse(
      GameTarget("second"),
      "\"delay_ms\": 1500, \"body\": \"" + qv::test::JsonEscape(PageWithTitle("second gs8")) + "\""));
  CGameWnd* second = EnterGame(GameAddress("second"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(LabelText(second, L"label_title"), want);
  EXPECT_EQ(TextOf(second->GetHWND()), L"游戏登陆器");
  EXPECT_TRUE(qv::test::PumpUntil([&] { return TextOf(second->GetHWND()) == L"second gs8"; }, 10000))
      << Narrow(TextOf(second->GetHWND()));
  EXPECT_EQ(LabelText(second, L"label_title"), L"second gs8");
}

TEST_F(GameStage, FailedTitleRequestShowsQuorvane) {
  const int port = FreePort();
  ASSERT_NE(port, 0);
  qv::game::StoreGameTitle(L"gs8 marker");
  std::u16string address = u"http://127.0.0.1:" + qv::ToUtf16(std::to_wstring(port)) + u"/game/gs8/nobody";
  CGameWnd* game = EnterGame(address);
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  // The window starts its fetcher before it copies the stored title into the label, and a refused
  // connection fails at once: the label shows the stored title, or already the fetcher's fallback.
  const std::wstring first = LabelText(game, L"label_title");
  EXPECT_TRUE(first == L"gs8 marker" || first == L"Quorvane") << Narrow(first);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return TextOf(g) != L"游戏登陆器"; }, 10000));
  EXPECT_EQ(TextOf(g), L"Quorvane");
  EXPECT_EQ(LabelText(game, L"label_title"), L"Quorvane");
}

TEST_F(GameStage, PageWithoutTitleKeepsTheStoredOne) {
  // A page without a complete title pair stores nothing; the window still shows the stored value.
  qv::game::StoreGameTitle(L"gs8 kept");
  ASSERT_TRUE(qv::test::ServePage(GameTarget("untitled"), "<html><head><title>open only</head></html>"));
  CGameWnd* game = EnterGame(GameAddress("untitled"));
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return TextOf(g) != L"游戏登陆器"; }, 10000));
  EXPECT_EQ(TextOf(g), L"gs8 kept");
  EXPECT_EQ(LabelText(game, L"label_title"), L"gs8 kept");
}

// ---- The fading tip.

TEST_F(GameStage, CacheClearedOpensTheTipCentredOverTheGameWindowAndItFadesByTheTable) {
  CGameWnd* game = EnterGameWithTitle("tip", "gs8 tip");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000));
  // Off the work area's centre, so "centred over the game window" is told apart.
  SendMessageW(g, WM_SYSCOMMAND, SC_RESTORE, 0);
  MoveWindow(g, 40, 30, 900, 600, TRUE);
  qv::test::PumpQueued();
  ASSERT_TRUE(TipWindows().empty());

  SendMessageW(g, WM_CACHE_CLEARED, 0, 0);
  std::vector<HWND> tips = TipWindows();
  ASSERT_EQ(tips.size(), 1u);
  HWND tip = tips[0];
  EXPECT_EQ(GetWindow(tip, GW_OWNER), g);
  EXPECT_EQ(TextOf(tip), L"TipWnd");
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_FALSE(IsLayered(tip)) << "an ordinary opaque window until its first paint";
  POINT tc = CentreOf(tip), gc = CentreOf(g);
  EXPECT_LE(std::abs(tc.x - gc.x), 1) << "tip centre x " << tc.x << ", game window centre x " << gc.x;
  EXPECT_LE(std::abs(tc.y - gc.y), 1) << "tip centre y " << tc.y << ", game window centre y " << gc.y;
  auto* tipWnd = dynamic_cast<CAlphaTipWnd*>(CWindowWnd::FromHandle(tip));
  ASSERT_NE(tipWnd, nullptr);
  EXPECT_EQ(LabelText(tipWnd, L"label_text"), L"IE缓存清理完毕");
  CLabelUI* label = LabelOf(tipWnd, L"label_text");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetTextColor(), 0xFFFFFFFFu);
  CControlUI* bk = tipWnd->FindControl(L"bk");
  ASSERT_NE(bk, nullptr);
  EXPECT_EQ(bk->GetBkColor(), 0xFF606060u);

  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsLayered(tip); }, 3000)) << "layered by the first paint";
  EXPECT_EQ(LayeredAlpha(tip), 255);
  qv::test::SaveScreenshot("game_stage_tip");

  // The fade steps driven one by one: the timer is stopped and its ticks are sent by hand.
  KillTimer(tip, CAlphaTipWnd::kFadeTimer);
  ASSERT_EQ(LayeredAlpha(tip), 255) << "no tick slipped in before the timer was stopped";
  SendMessageW(tip, WM_TIMER, 7, 0);
  EXPECT_EQ(LayeredAlpha(tip), 255) << "another timer's tick changes nothing";
  const int table[] = {245, 235, 225, 215, 205, 195, 185, 175, 165, 155, 125, 95, 65, 35, 5};
  int tick = 0;
  for (int expected : table) {
    ++tick;
    SendMessageW(tip, WM_TIMER, CAlphaTipWnd::kFadeTimer, 0);
    ASSERT_TRUE(IsWindow(tip)) << "tick " << tick;
    EXPECT_EQ(LayeredAlpha(tip), expected) << "tick " << tick;
    EXPECT_EQ(tipWnd->Alpha(), expected) << "tick " << tick;
  }
  SendMessageW(tip, WM_TIMER, CAlphaTipWnd::kFadeTimer, 0);
  EXPECT_FALSE(IsWindow(tip)) << "the 16th tick destroys the tip";
  EXPECT_TRUE(TipWindows().empty());
  EXPECT_TRUE(IsWindow(g));
  EXPECT_EQ(game->CacheThread(), nullptr);
}

TEST_F(GameStage, TipFadesOnItsOwnTimerAndTwoTipsEachGoAway) {
  CGameWnd* game = EnterGameWithTitle("fade", "gs8 fade");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  PostMessageW(g, WM_CACHE_CLEARED, 0, 0);
  ASSERT_TRUE(qv::test::PumpUntil([] { return TipWindows().size() == 1; }, 3000));
  HWND tip = TipWindows()[0];
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsLayered(tip); }, 3000));
  const DWORD start = GetTickCount();

  // Sample the opacity while it fades: every value is one of the table's, never rising.
  const std::set<int> allowed = {255, 245, 235, 225, 215, 205, 195, 185, 175, 165, 155, 125, 95, 65, 35, 5};
  std::vector<int> samples;
  bool gone = qv::test::PumpUntil(
      [&] {
        if (!IsWindow(tip)) return true;
        int a = LayeredAlpha(tip);
        if (samples.empty() || samples.back() != a) samples.push_back(a);
        return false;
      },
      5000);
  const DWORD lifetime = GetTickCount() - start;
  ASSERT_TRUE(gone) << "the tip closes itself";
  std::string seen;
  for (int a : samples) seen += std::to_string(a) + " ";
  std::printf("[ note     ] tip gone %lu ms after its first paint; opacities seen: %s\n",
              static_cast<unsigned long>(lifetime), seen.c_str());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_TRUE(allowed.count(samples[i])) << "opacity " << samples[i] << " is not in the table";
    if (i) {
      EXPECT_LT(samples[i], samples[i - 1]) << "the opacity never rises";
    }
  }
  EXPECT_GE(samples.size(), 8u) << "most steps are seen: " << seen;
  EXPECT_GE(lifetime, 1100u) << "16 ticks of 80 ms";
  EXPECT_LE(lifetime, 4000u) << "about 1.3 s";

  // Two tips at once: each fades and destroys itself.
  PostMessageW(g, WM_CACHE_CLEARED, 0, 0);
  PostMessageW(g, WM_CACHE_CLEARED, 0, 0);
  ASSERT_TRUE(qv::test::PumpUntil([] { return TipWindows().size() == 2; }, 3000));
  std::vector<HWND> two = TipWindows();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsLayered(two[0]) && IsLayered(two[1]); }, 3000));
  EXPECT_TRUE(qv::test::PumpUntil([] { return TipWindows().empty(); }, 5000));
  for (HWND t : two) EXPECT_EQ(CWindowWnd::FromHandle(t), nullptr) << "no object left on a gone tip";
  EXPECT_TRUE(IsWindow(g));
}

TEST_F(GameStage, ClearCacheCommandRunsOneCleanAtATime) {
  CGameWnd* game = EnterGameWithTitle("clean", "gs8 clean");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_EQ(game->CacheThread(), nullptr);

  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_CLEARCACHE, 0), 0);
  HANDLE first = game->CacheThread();
  ASSERT_NE(first, nullptr) << "the cleaner runs";
  // Nothing is pumped in between, so the cleaner cannot have been reported yet.
  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_CLEARCACHE, 0), 0);
  EXPECT_EQ(game->CacheThread(), first) << "a second command while a clean runs starts nothing";

  ASSERT_TRUE(qv::test::PumpUntil([&] { return game->CacheThread() == nullptr; }, 10000)) << "the cleaner reported";
  EXPECT_EQ(TipWindows().size(), 1u) << "one clean, one tip";
  qv::test::PumpQueued();
  EXPECT_EQ(TipWindows().size(), 1u) << "the ignored command made no second tip";

  // Once the cleaner has reported, the command works again, also while the first tip fades.
  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_CLEARCACHE, 0), 0);
  EXPECT_NE(game->CacheThread(), nullptr);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return game->CacheThread() == nullptr; }, 10000));
  EXPECT_GE(TipWindows().size(), 1u);
  EXPECT_TRUE(qv::test::PumpUntil([] { return TipWindows().empty(); }, 5000));
}

TEST_F(GameStage, GameWindowGoingWhileACleanRunsAndATipFades) {
  CGameWnd* game = EnterGameWithTitle("cleanclose", "gs8 clean close");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  PostMessageW(g, WM_CACHE_CLEARED, 0, 0);
  ASSERT_TRUE(qv::test::PumpUntil([] { return TipWindows().size() == 1; }, 3000));
  HWND tip = TipWindows()[0];
  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_CLEARCACHE, 0), 0);
  ASSERT_NE(game->CacheThread(), nullptr);
  // The owner goes first: the tip goes with it; the cleaner's report is dropped.
  ConfirmClose(g);
  EXPECT_FALSE(IsWindow(tip));
  EXPECT_EQ(CWindowWnd::FromHandle(tip), nullptr);
  EXPECT_TRUE(qv::test::PumpUntil([] { return TipWindows().empty(); }, 5000));
  EXPECT_TRUE(qv::test::PumpUntil([&] { return IsWindowVisible(Login()) != FALSE; }, 5000));
}

// ---- The tray icon and its menu.

TEST_F(GameStage, HideButtonMovesTheWindowToTheTrayAndADoubleClickBringsItBack) {
  const std::string title = "gs8 tray 托盘";
  CGameWnd* game = EnterGameWithTitle("tray", title);
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000));
  RECT before;
  GetWindowRect(g, &before);

  HideToTray(game);
  EXPECT_FALSE(IsWindowVisible(g));
  const NOTIFYICONDATAW& nid = game->TrayIconData();
  EXPECT_EQ(nid.cbSize, 956u);
  EXPECT_EQ(nid.hWnd, g);
  EXPECT_EQ(nid.uID, 107u);
  EXPECT_EQ(nid.uFlags, 7u);
  EXPECT_EQ(nid.uCallbackMessage, 1127u);
  EXPECT_NE(nid.hIcon, nullptr) << "the icon group 107";
  EXPECT_EQ(std::wstring(nid.szTip), qv::ToWide(U8(title)));
  EXPECT_EQ(nid.szInfo[0], L'\0');
  EXPECT_EQ(nid.dwState, 0u);
  EXPECT_TRUE(TrayIconShown(game)) << "the shell has the icon";

  // Single clicks, movement and the other buttons do nothing.
  const UINT ignored[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDBLCLK};
  for (UINT m : ignored) {
    SendMessageW(g, WM_TRAY_NOTIFY, 107, m);
    EXPECT_FALSE(IsWindowVisible(g)) << "mouse message " << m;
  }
  EXPECT_TRUE(TrayIconShown(game));

  SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(g));
  EXPECT_TRUE(IsZoomed(g)) << "maximised stays maximised";
  RECT after;
  GetWindowRect(g, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_FALSE(TrayIconShown(game)) << "the double-click removed the icon";

  // A window in its normal size comes back in that size.
  SendMessageW(g, WM_SYSCOMMAND, SC_RESTORE, 0);
  MoveWindow(g, 70, 60, 820, 560, TRUE);
  qv::test::PumpQueued();
  GetWindowRect(g, &before);
  HideToTray(game);
  EXPECT_FALSE(IsWindowVisible(g));
  SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(g));
  EXPECT_FALSE(IsZoomed(g));
  GetWindowRect(g, &after);
  EXPECT_TRUE(EqualRect(&before, &after)) << "came back at " << after.left << "," << after.top << " "
                                          << after.right - after.left << "x" << after.bottom - after.top;
}

TEST_F(GameStage, TrayTipIsTheTitleCutTo127Characters) {
  CGameWnd* game = EnterGameWithTitle("longtip", "gs8 long");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  struct Case {
    const char* label;
    std::wstring title;
    std::wstring tip;
  };
  std::wstring long200;
  for (int i = 0; i < 200; ++i) long200 += static_cast<wchar_t>(i % 2 ? L'龙' : L'a' + i % 26);
  const Case cases[] = {
      {"200 characters", long200, long200.substr(0, 127)},
      {"127 characters", long200.substr(0, 127), long200.substr(0, 127)},
      {"128 characters", long200.substr(0, 128), long200.substr(0, 127)},
      {"empty", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qv::game::StoreGameTitle(c.title);
    HideToTray(game);
    const NOTIFYICONDATAW& nid = game->TrayIconData();
    EXPECT_EQ(std::wstring(nid.szTip), c.tip);
    EXPECT_EQ(nid.szTip[127], L'\0');
    EXPECT_TRUE(TrayIconShown(game));
    SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(g));
  }
  qv::test::PumpQueued();
  EXPECT_TRUE(IsWindow(g)) << "the process keeps running";
}

TEST_F(GameStage, TrayMenuOffersExitAndNoLeavesTheWindowHidden) {
  CGameWnd* game = EnterGameWithTitle("traymenu", "gs8 tray menu");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  HideToTray(game);
  ASSERT_FALSE(IsWindowVisible(g));
  ASSERT_TRUE(TrayIconShown(game));

  // The pointer where the menu fits below and right of it: left at a screen edge (by an earlier
  // program on the same display), it would push the menu away from the pointer.
  SetCursorPos(400, 300);
  POINT cursor;
  GetCursorPos(&cursor);
  // Opens the tray menu of the hidden window and lets the watcher act on it. A player's right-click
  // on the icon always comes after the hide has reached the display: under Wine the hide's X
  // focus-out, taken later, would close a menu opened for the window meanwhile (see
  // WaitForDisplay), so the test lets it arrive first, as scenario 07 of the end-to-end tests does.
  auto trayMenu = [&](MenuWatcher::Action action) {
    EXPECT_TRUE(qv::test::WaitForDisplay()) << "the hide reached the display";
    MenuWatcher watcher(action);
    SendMessageW(g, WM_TRAY_NOTIFY, 107, WM_RBUTTONUP);  // returns when the menu has closed
    return watcher.Join();
  };
  {
    SeenMenu menu = trayMenu(MenuWatcher::kCancel);
    ASSERT_TRUE(menu.seen) << "the tray menu opened for the hidden window";
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0], L"退出");
    EXPECT_EQ(menu.ids[0], static_cast<UINT>(ID_ICON_EXIT));
    EXPECT_TRUE(menu.closed);
    EXPECT_LE(std::abs(menu.rect.left - cursor.x) + std::abs(menu.rect.top - cursor.y), 2)
        << "the menu at " << menu.rect.left << "," << menu.rect.top << ", cursor at " << cursor.x << ","
        << cursor.y;
  }
  qv::test::PumpQueued();
  EXPECT_FALSE(IsWindowVisible(g)) << "the menu itself changes nothing";
  EXPECT_TRUE(TrayIconShown(game));

  // Choosing "退出" in the menu asks; No leaves the window hidden and the icon in place.
  {
    qv::test::MessageBoxAnswerer no(IDNO);
    // Chosen with the keyboard in the menu; the command arrives as a posted WM_COMMAND, whose
    // confirmation the answerer closes while the queue is pumped.
    ASSERT_TRUE(trayMenu(MenuWatcher::kChooseFirst).seen) << "the tray menu opened again";
    ASSERT_TRUE(qv::test::PumpUntil([&] { return !CommandPending(g); }, 5000)) << "the posted command was taken";
    qv::test::SeenMessageBox box = no.Join();
    ASSERT_TRUE(box.seen) << "the menu's item reached the exit confirmation";
    EXPECT_EQ(box.text, L"确定要退出《Quorvane》吗？");
    EXPECT_EQ(box.caption, L"提示：");
    EXPECT_EQ(box.owner, g);
  }
  qv::test::PumpQueued();
  EXPECT_TRUE(IsWindow(g));
  EXPECT_FALSE(IsWindowVisible(g)) << "No leaves the window hidden";
  EXPECT_TRUE(TrayIconShown(game)) << "and the icon in place";
  EXPECT_FALSE(IsWindowVisible(Login()));

  // Yes while hidden: the icon goes, the login window comes back, the game window is destroyed.
  NOTIFYICONDATAW nid = game->TrayIconData();
  {
    qv::test::MessageBoxAnswerer yes(IDYES);
    SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_ICON_EXIT, 0), 0);
    ASSERT_TRUE(yes.Join().seen);
  }
  ASSERT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(g); }, 5000));
  qv::test::PumpQueued();
  nid.uFlags = NIF_TIP;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid)) << "the icon is gone";
  EXPECT_TRUE(IsWindowVisible(Login()));
}

// ---- The settings menu and the refresh key.

TEST_F(GameStage, SettingsMenuOffersRefreshAndClearCacheAndRefreshReloadsOnce) {
  qv::test::ResetServer(GameTarget("settings"));
  CGameWnd* game = EnterGameWithTitle("settings", "gs8 settings");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_NE(game->Browser(), nullptr);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return game->Browser()->GetWebBrowser2() != nullptr; }, 5000))
      << "the browser object exists";
  AnswerSlowly(GameTarget("settings"), "gs8 settings");
  const std::set<DWORD> fetchers = qv::test::ThreadsRunning(&qv::game::TitleThreadProc);
  {
    MenuWatcher watcher(MenuWatcher::kCancel);
    TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = game->FindControl(L"option_set");
    ASSERT_NE(msg.pSender, nullptr);
    game->OnControlClick(msg);
    SeenMenu menu = watcher.Join();
    ASSERT_TRUE(menu.seen) << "the settings menu opened";
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0], L"刷新");
    EXPECT_EQ(menu.items[1], L"清理缓存");
    EXPECT_EQ(menu.ids[0], static_cast<UINT>(ID_SET_REFRESH));
    EXPECT_EQ(menu.ids[1], static_cast<UINT>(ID_SET_CLEARCACHE));
  }
  qv::test::PumpQueued();
  EXPECT_EQ(g_refreshes.count, 0) << "cancelling the menu refreshes nothing";

  // "刷新" chosen in the menu (its first item).
  {
    MenuWatcher watcher(MenuWatcher::kChooseFirst);
    TNotifyUI msg;
    msg.sType = L"click";
    msg.pSender = game->FindControl(L"option_set");
    game->OnControlClick(msg);
    ASSERT_TRUE(watcher.Join().seen);
  }
  ASSERT_TRUE(qv::test::PumpUntil([] { return g_refreshes.count > 0; }, 3000)) << "the menu's item reached the refresh";
  qv::test::PumpQueued();
  EXPECT_EQ(g_refreshes.count, 1);
  ASSERT_EQ(g_refreshes.browsers.size(), 1u);
  EXPECT_EQ(g_refreshes.browsers[0], game->Browser());

  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_REFRESH, 0), 0);
  EXPECT_EQ(g_refreshes.count, 2) << "one refresh per command";
  EXPECT_EQ(g_refreshes.stale, 0);
  // The page is reloaded in place: its title is not fetched again.
  EXPECT_EQ(FetchersStartedSince(fetchers).size(), 0u) << "a refresh started a title fetch";
  EXPECT_EQ(TitleFetches(GameTarget("settings")), 1u) << "one title request for the window, none per refresh";
}

TEST_F(GameStage, F5RefreshesOnPressAndReleaseAndStillReachesTheFocusedWindow) {
  qv::test::ResetServer(GameTarget("f5"));
  CGameWnd* game = EnterGameWithTitle("f5", "gs8 f5");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  ASSERT_TRUE(qv::test::PumpUntil([&] { return game->Browser()->GetWebBrowser2() != nullptr; }, 5000));
  qv::test::PumpQueued();

  // The game window in front with the focus.
  SetForegroundWindow(g);
  SetFocus(g);
  qv::test::PumpUntil([&] { return GetForegroundWindow() == g; }, 3000);
  qv::test::PumpQueued();
  AnswerSlowly(GameTarget("f5"), "gs8 f5");
  const std::set<DWORD> fetchers = qv::test::ThreadsRunning(&qv::game::TitleThreadProc);
  g_refreshes = RefreshLog();
  PressF5();
  EXPECT_TRUE(qv::test::PumpUntil([] { return g_refreshes.count >= 2; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(g_refreshes.count, 2) << "press and release";
  EXPECT_EQ(RefreshesOf(game->Browser()), 2);
  EXPECT_EQ(FetchersStartedSince(fetchers).size(), 0u) << "F5 started a title fetch";
  EXPECT_EQ(TitleFetches(GameTarget("f5")), 1u) << "F5 fetches no second title";

  // Another window of the thread has the focus: the hook refreshes, and the key reaches it.
  KeySink sink;
  ASSERT_TRUE(sink.Focus()) << "the test's edit control has the focus";
  g_refreshes = RefreshLog();
  PressF5();
  EXPECT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 1; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(KeySink::downs, 1) << "the press still reaches the focused window";
  EXPECT_EQ(KeySink::ups, 1) << "and the release";
  EXPECT_EQ(g_refreshes.count, 2);

  // Ctrl+F5 refreshes the same way; other keys do not.
  g_refreshes = RefreshLog();
  SendKeys({{VK_CONTROL, false}, {VK_F5, false}, {VK_F5, true}, {VK_CONTROL, true}});
  SendKeys({{VK_F6, false}, {VK_F6, true}, {'A', false}, {'A', true}});
  EXPECT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 2; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(KeySink::downs, 2);
  EXPECT_EQ(g_refreshes.count, 2) << "Ctrl+F5 counts as F5; F6 and A refresh nothing";
  EXPECT_EQ(g_refreshes.stale, 0);

  // The window gone: F5 still reaches the focused window and refreshes nothing.
  ConfirmClose(g);
  qv::test::PumpQueued();
  ASSERT_TRUE(sink.Focus());
  g_refreshes = RefreshLog();
  PressF5();
  EXPECT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 3; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(KeySink::downs, 3);
  EXPECT_EQ(g_refreshes.count, 0) << "no refresh after the game window is gone";
  EXPECT_EQ(qv::game::g_pGameBrowser, nullptr);
  EXPECT_EQ(qv::game::g_hKeyboardHook, nullptr);
}

// A refresh double that throws: what escapes the hook's work must end at the hook's guard.
int g_throwingRefreshes = 0;
bool g_throwOutOfMemory = false;
void ThrowingRefresh(CWebBrowserUI*) {
  ++g_throwingRefreshes;
  if (g_throwOutOfMemory) throw std::bad_alloc();
  throw std::runtime_error("refresh");
}

TEST_F(GameStage, AnExceptionEscapingTheKeyboardHookGetsTheDefaultAnswer) {
  CGameWnd* game = EnterGameWithTitle("f5throw", "gs8 f5 throw");
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return game->Browser()->GetWebBrowser2() != nullptr; }, 5000));
  KeySink sink;
  ASSERT_TRUE(sink.Focus());
  struct Row {
    const char* label;
    bool outOfMemory;
  } rows[] = {{"out of memory", true}, {"other exception", false}};
  int keys = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    g_throwOutOfMemory = row.outOfMemory;
    g_throwingRefreshes = 0;
    qv::game::SetBrowserRefreshForTest(&ThrowingRefresh);
    PressF5();
    ++keys;
    // The default answer, CallNextHookEx: the press and the release still reach the focused window.
    EXPECT_TRUE(qv::test::PumpUntil([&] { return KeySink::ups >= keys; }, 3000));
    qv::test::PumpQueued();
    EXPECT_EQ(KeySink::downs, keys) << "the press reaches the focused window";
    EXPECT_EQ(KeySink::ups, keys) << "and the release";
    EXPECT_EQ(g_throwingRefreshes, 2) << "the hook ran for the press and the release";
  }
  // The hook works on: the next F5 refreshes the game browser again.
  qv::game::SetBrowserRefreshForTest(&RecordRefresh);
  g_refreshes = RefreshLog();
  PressF5();
  ++keys;
  EXPECT_TRUE(qv::test::PumpUntil([&] { return KeySink::ups >= keys; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(g_refreshes.count, 2);
  EXPECT_EQ(KeySink::downs, keys);
  EXPECT_TRUE(IsWindow(game->GetHWND()));
}

TEST_F(GameStage, HeldF5RefreshesForEveryRepeat) {
  CGameWnd* game = EnterGameWithTitle("f5held", "gs8 f5 held");
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return game->Browser()->GetWebBrowser2() != nullptr; }, 5000));
  KeySink sink;
  ASSERT_TRUE(sink.Focus());
  g_refreshes = RefreshLog();
  // Auto-repeat: further presses without a release in between.
  SendKeys({{VK_F5, false}, {VK_F5, false}, {VK_F5, false}, {VK_F5, true}});
  EXPECT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 1; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(KeySink::downs, 3);
  EXPECT_EQ(g_refreshes.count, 4) << "three presses and the release";
}

TEST_F(GameStage, F5NeverReachesTheBrowserOfAGoneGameWindow) {
  // Two game windows at once: each installed its hook; the newer one's browser is refreshed.
  CGameWnd* older = EnterGameWithTitle("older", "gs8 older");
  ASSERT_NE(older, nullptr);
  HWND gOld = older->GetHWND();
  CGameWnd* newer = EnterGameWithTitle("newer", "gs8 newer");
  ASSERT_NE(newer, nullptr);
  HWND gNew = newer->GetHWND();
  ASSERT_NE(gOld, gNew);
  ASSERT_EQ(GameWindows().size(), 2u);
  ASSERT_TRUE(qv::test::PumpUntil(
      [&] { return older->Browser()->GetWebBrowser2() && newer->Browser()->GetWebBrowser2(); }, 5000));
  KeySink sink;
  ASSERT_TRUE(sink.Focus());

  // Every installed hook refreshes the newest browser: two hooks, press and release.
  g_refreshes = RefreshLog();
  PressF5();
  ASSERT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 1; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(KeySink::downs, 1);
  EXPECT_EQ(g_refreshes.count, 4) << "two hooks, each refreshing on the press and on the release";
  EXPECT_EQ(RefreshesOf(newer->Browser()), 4) << "all of them the newest browser";
  EXPECT_EQ(RefreshesOf(older->Browser()), 0);

  // The newer window goes through the confirmation: no hook may reach its browser afterwards, and
  // the older window's hook, still installed, has no browser to refresh: the newest game window
  // is gone.
  ConfirmClose(gNew);
  qv::test::PumpQueued();
  ASSERT_TRUE(IsWindow(gOld));
  ASSERT_TRUE(sink.Focus());
  g_refreshes = RefreshLog();
  PressF5();
  // The key reached the focused window: the thread took it from its queue, through the hooks.
  ASSERT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 2; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(KeySink::downs, 2);
  EXPECT_EQ(g_refreshes.stale, 0) << "a refresh reached a destroyed browser";
  EXPECT_EQ(RefreshesOf(older->Browser()), 0) << "the older window's browser after the newer window went";
  EXPECT_EQ(g_refreshes.count, 0) << "no refresh at all after the newest game window went";

  // Then the older one, here from outside (no confirmation): nothing is refreshed at all.
  PostMessageW(gOld, WM_CLOSE, 0, 0);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(gOld); }, 5000));
  ASSERT_TRUE(sink.Focus());
  g_refreshes = RefreshLog();
  PressF5();
  EXPECT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 3; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(g_refreshes.count, 0);
  EXPECT_EQ(qv::game::g_pGameBrowser, nullptr);
  EXPECT_EQ(qv::game::g_hKeyboardHook, nullptr);
}

TEST_F(GameStage, OlderGameWindowGoingFirstLeavesTheNewerOnesRefreshKey) {
  CGameWnd* older = EnterGameWithTitle("older2", "gs8 older2");
  ASSERT_NE(older, nullptr);
  HWND gOld = older->GetHWND();
  CGameWnd* newer = EnterGameWithTitle("newer2", "gs8 newer2");
  ASSERT_NE(newer, nullptr);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return newer->Browser()->GetWebBrowser2() != nullptr; }, 5000));
  ConfirmClose(gOld);
  qv::test::PumpQueued();
  KeySink sink;
  ASSERT_TRUE(sink.Focus());
  g_refreshes = RefreshLog();
  PressF5();
  EXPECT_TRUE(qv::test::PumpUntil([] { return KeySink::ups >= 1; }, 3000));
  qv::test::PumpQueued();
  EXPECT_EQ(g_refreshes.count, 2) << "the newer window's hook alone: press and release";
  EXPECT_EQ(g_refreshes.stale, 0);
  for (CWebBrowserUI* b : g_refreshes.browsers) EXPECT_EQ(b, newer->Browser());
}

}  // namespace
