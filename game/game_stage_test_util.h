// The game stage in process, shared by the tests of the game window and of its tray icon: the
// launcher's own start-up path with the skin linked into the test exe, the game window entered
// through the login window, and then driven through messages and real keyboard input. Pages do not
// render under Wine (there is no HTML engine), so IWebBrowser2::Refresh has no document to
// reload: the refresh test double stands in for that one call, and the rest of the refresh path
// is the launcher's own.
//
// g_strGameTitle is process-wide and its title fetchers outlive their windows, so each test leaves
// no fetch running behind it (the fixture waits for every game window's title before closing it)
// and sets the stored title it starts from.
#pragma once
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
#include "site/messages.h"
#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"
#include "game/alpha_tip_wnd.h"
#include "game/game_wnd.h"
#include "game/keyboard_hook_win.h"
#include "game/title_fetch_win.h"
#include "skin/resource.h"
#include "testing/testsupport/keyboard_input_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/message_box_win.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"
#include "testing/testsupport/web_browser_proxy_win.h"
#include "testing/testsupport/wine_differs.h"

namespace qv::test::stage {

using namespace qv::game;
using qv::test::ClassOf;
using qv::test::GameWindows;
using qv::test::Narrow;
using qv::test::SendKeys;
using qv::test::TextOf;

inline std::vector<HWND> TipWindows() { return qv::test::OwnWindowsOfClass(L"TipWnd", false); }

inline CLabelUI* LabelOf(WindowImplBase* wnd, const wchar_t* name) {
  CControlUI* c = wnd ? wnd->FindControl(name) : nullptr;
  return qv::layout::InterfaceOf<CLabelUI>(c, u"Label");
}

inline std::wstring LabelText(WindowImplBase* wnd, const wchar_t* name) {
  CLabelUI* label = LabelOf(wnd, name);
  return label ? qv::ToWide(label->GetText()) : L"<no label>";
}

inline int LayeredAlpha(HWND h) {
  BYTE alpha = 0;
  COLORREF key = 0;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(h, &key, &alpha, &flags)) return -1;
  return (flags & LWA_ALPHA) ? alpha : -2;
}

inline bool IsLayered(HWND h) { return (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

inline POINT CentreOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The game address under the game prefix with this test file's own path part.
inline std::u16string GameAddress(const std::string& tail) {
  std::u16string a = qv::site::URL_GAME_PREFIX;
  a += u"/gs8/";
  for (char c : tail) a += static_cast<char16_t>(c);
  return a;
}

inline std::string GameTarget(const std::string& tail) { return "/game/gs8/" + tail; }

inline std::string PageWithTitle(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body>game</body></html>";
}

// A loopback port on which nothing listens (it was free a moment ago).
inline int FreePort() {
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

// ---- Refreshes counted at the browser object (the stand-in of web_browser_proxy_win.h): each is
// checked to reach a live game browser.

struct RefreshLog {
  int count = 0;
  int stale = 0;  // refreshes of a browser that no live game window has
  std::vector<CWebBrowserUI*> browsers;
};
inline RefreshLog g_refreshes;

// The refreshes of one browser in the log.
inline int RefreshesOf(CWebBrowserUI* browser) {
  return static_cast<int>(std::count(g_refreshes.browsers.begin(), g_refreshes.browsers.end(), browser));
}

inline void RecordRefresh(CWebBrowserUI* browser) {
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
inline bool CommandPending(HWND h) {
  MSG m;
  return PeekMessageW(&m, h, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) != FALSE;
}

// The requests of the page-title fetcher (its own user agent) for exactly this target.
inline size_t TitleFetches(const std::string& target) {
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

// The game page's answer, from now on, comes only after a delay longer than any test waits.
inline void AnswerSlowly(const std::string& target, const std::string& title) {
  EXPECT_TRUE(qv::test::ScriptResponse(
      target, "\"delay_ms\": 8000, \"body\": \"" + qv::test::JsonEscape(PageWithTitle(title)) + "\""));
}

// The fetcher threads running now that were not running at `before`.
inline std::set<DWORD> FetchersStartedSince(const std::set<DWORD>& before) {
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
  enum Action { Cancel, ChooseFirst };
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
    if (self->m_action == ChooseFirst) {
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

inline void PressF5() { SendKeys({{VK_F5, false}, {VK_F5, true}}); }

// A plain top-level window of the test with an edit control that records the F5 messages it gets.
struct KeySink {
  HWND frame = nullptr;
  HWND edit = nullptr;
  static inline int downs = 0, ups = 0;
  static inline WNDPROC editProc = nullptr;

  static LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN && w == VK_F5) ++downs;
    if (m == WM_KEYUP && w == VK_F5) ++ups;
    return CallWindowProcW(editProc, h, m, w, l);
  }
  KeySink() {
    frame = CreateWindowExW(0, L"STATIC", L"gs8 key sink", WS_POPUP | WS_VISIBLE, 20, 20, 200, 60, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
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

// ---- The fixture: the launcher started as the entry starts it.

class GameStageTest : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    g_refreshes = RefreshLog();
    qv::test::ObserveBrowserRefresh(&RecordRefresh);
    ASSERT_TRUE(StartLauncher());
    ASSERT_TRUE(WaitForPane(10000)) << "the login window with its pane";
    qv::test::PumpQueued();
  }
  void TearDown() override {
    // A window's fetcher stores the title and then reports; once every window has its title, no
    // fetch of this test can store into the next one.
    EXPECT_TRUE(qv::test::WaitForGameTitles(15000)) << "every game window's title arrived";
    qv::test::CloseGameWindows(5000);
    qv::test::PumpUntil([] { return TipWindows().empty(); }, 5000);
    ShutDownLauncher();
    qv::test::StopObservingBrowserRefresh();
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
};

}  // namespace qv::test::stage
