// The game window's comfort keys in process, shared by the tests of fullscreen, the page zoom and
// the keys' way to the focused window: the launcher's own start-up path with the skin linked into
// the test exe, the game window entered through the login window, and the keys given as real
// keyboard input (SendInput), which reaches the refresh key's keyboard hook. Pages do not render
// under Wine (no HTML engine), so the optical zoom is observed through the stand-in for the
// browser's command target and refreshes through the stand-in for the browser's Refresh.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "site/endpoints.h"
#include "site/messages.h"
#include "toolkit/base/wide.h"
#include "game/page_zoom_win.h"
#include "game/game_wnd.h"
#include "game/title_bar.h"
#include "game/keyboard_hook_win.h"
#include "skin/resource.h"
#include "testing/testsupport/keyboard_input_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/message_box_win.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/web_browser_proxy_win.h"
#include "testing/testsupport/window_query_win.h"

namespace qv::test::comfort {

using namespace qv::game;
using qv::test::CtrlTap;
using qv::test::GameWindows;
using qv::test::Key;
using qv::test::PumpUntil;
using qv::test::SendKeys;
using qv::test::Tap;

inline std::string RectText(const RECT& r) {
  char b[64];
  std::snprintf(b, sizeof b, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return b;
}

inline RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

inline RECT MonitorRectOf(HWND h) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcMonitor;
}

// ---- The stand-ins: one log of refreshes and optical-zoom commands, in the order they came.

struct ExecCall {
  CWebBrowserUI* browser;
  OLECMDID cmd;
  OLECMDEXECOPT option;
  VARTYPE vt;
  LONG value;
};

struct BrowserLog {
  std::vector<std::string> events;  // "refresh", "zoom 110"
  std::vector<ExecCall> execs;
  int refreshes = 0;
  HRESULT answer = S_OK;  // what the command target answers
};
inline BrowserLog g_log;

inline void RecordRefresh(CWebBrowserUI*) {
  ++g_log.refreshes;
  g_log.events.push_back("refresh");
}

inline HRESULT RecordExec(CWebBrowserUI* browser, OLECMDID cmd, OLECMDEXECOPT option, VARIANT* in, VARIANT*) {
  ExecCall c{browser, cmd, option, in ? in->vt : VARTYPE(VT_EMPTY), in && in->vt == VT_I4 ? in->lVal : -1};
  g_log.execs.push_back(c);
  g_log.events.push_back("zoom " + std::to_string(c.value));
  return g_log.answer;
}

inline std::vector<int> ZoomValues() {
  std::vector<int> v;
  for (const ExecCall& c : g_log.execs) v.push_back(c.value);
  return v;
}

inline std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += (s.empty() ? "" : ", ") + e;
  return "[" + s + "]";
}

inline std::string Join(const std::vector<int>& v) {
  std::vector<std::string> t;
  for (int i : v) t.push_back(std::to_string(i));
  return Join(t);
}

// ---- The keys that reach the page.

// Records the key messages that reach one window (subclassed for the recorder's life): the
// keystrokes arrive there after the hook has passed them on.
class KeyRecorder {
 public:
  struct Seen {
    UINT msg;
    WPARAM vk;
    LPARAM flags;
  };
  explicit KeyRecorder(HWND target) : m_hTarget(target) {
    s_self = this;
    m_pfnOldProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
  }
  ~KeyRecorder() {
    if (IsWindow(m_hTarget) && m_pfnOldProc)
      SetWindowLongPtrW(m_hTarget, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOldProc));
    s_self = nullptr;
  }
  int Count(UINT msg, WPARAM vk) const {
    int n = 0;
    for (const Seen& s : m_seen) n += s.msg == msg && s.vk == vk;
    return n;
  }
  int Downs(WPARAM vk) const { return Count(WM_KEYDOWN, vk); }
  int Ups(WPARAM vk) const { return Count(WM_KEYUP, vk); }
  // Waits until `ups` releases of vk have arrived.
  bool WaitUps(WPARAM vk, int ups) const {
    return PumpUntil([&] { return Ups(vk) >= ups; }, 3000);
  }
  const std::vector<Seen>& seen() const { return m_seen; }
  void Clear() { m_seen.clear(); }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    KeyRecorder* self = s_self;
    if (self && (m == WM_KEYDOWN || m == WM_KEYUP)) self->m_seen.push_back(Seen{m, w, l});
    return CallWindowProcW(self ? self->m_pfnOldProc : DefWindowProcW, h, m, w, l);
  }
  static inline KeyRecorder* s_self = nullptr;
  HWND m_hTarget;
  WNDPROC m_pfnOldProc = nullptr;
  std::vector<Seen> m_seen;
};

// A plain top-level window of the test with the keyboard focus: not a game window.
struct OtherWindow {
  HWND frame = nullptr;
  OtherWindow() {
    frame = CreateWindowExW(0, L"STATIC", L"comfort other window", WS_POPUP | WS_VISIBLE, 20, 20, 200, 60, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~OtherWindow() {
    if (IsWindow(frame)) DestroyWindow(frame);
  }
};

// The game page's window: the innermost window of the game window's browser ("Shell DocObject
// View" under Wine, which has no HTML engine to put a page window inside it).
inline HWND PageWindow(CGameWnd* game) {
  HWND h = game ? GetWindow(game->GetHWND(), GW_CHILD) : nullptr;
  while (h && GetWindow(h, GW_CHILD)) h = GetWindow(h, GW_CHILD);
  return h;
}

inline bool FocusOn(HWND h) {
  SetForegroundWindow(GetAncestor(h, GA_ROOT));
  SetFocus(h);
  return PumpUntil([h] { return GetFocus() == h; }, 3000);
}
// ---- The fixture: the launcher started as the entry starts it.

class GameComfortTest : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    g_log = BrowserLog();
    qv::test::ObserveBrowserRefresh(&RecordRefresh);
    SetBrowserExecForTest(&RecordExec);
    ASSERT_TRUE(StartLauncher());
    qv::test::PumpQueued();
  }
  void TearDown() override {
    ShutDownLauncher();
    qv::test::StopObservingBrowserRefresh();
    SetBrowserExecForTest(nullptr);
  }
  // Enters the game as the pane does, waits until the window is maximised and its browser object
  // exists, and gives it the keyboard focus.
  CGameWnd* EnterGame(const std::string& tail) {
    const std::string target = "/game/comfort/" + tail;
    EXPECT_TRUE(qv::test::ServePage(target, "<html><head><title>comfort</title></head><body>game</body></html>"));
    std::wstring address =
        qv::ToWide(qv::site::URL_GAME_PREFIX) + L"/comfort/" + std::wstring(tail.begin(), tail.end());
    SendMessageW(Login(), WM_ENTER_GAME, reinterpret_cast<WPARAM>(address.c_str()), 0);
    CGameWnd* game = m_pLogin->GameWindow();
    if (!game) return nullptr;
    HWND g = game->GetHWND();
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(g) != FALSE; }, 3000)) << "the window opens maximised";
    EXPECT_TRUE(PumpUntil([&] { return game->Browser() && game->Browser()->GetWebBrowser2(); }, 5000))
        << "the browser object exists";
    PumpUntil([&] { return PageWindow(game) != nullptr; }, 5000);
    EXPECT_NE(PageWindow(game), nullptr) << "the browser has its window";
    EXPECT_TRUE(FocusOn(PageWindow(game))) << "the game page has the keyboard focus";
    return game;
  }

  static bool TitleBarShown(CGameWnd* game) {
    CControlUI* bar = qv::game::TitleBarRow(game->FindControl(L"label_title"));
    return bar && bar->IsVisible();
  }
  // F11 pressed and released; waits for the release to reach the recorder.
  static void PressF11(const KeyRecorder& keys) {
    const int ups = keys.Ups(VK_F11);
    SendKeys(Tap(VK_F11));
    EXPECT_TRUE(keys.WaitUps(VK_F11, ups + 1)) << "F11's release reached the focused window";
  }
  // The window covers its monitor without the title bar, the browser from the top edge.
  static void ExpectFullscreen(CGameWnd* game, const char* when) {
    HWND g = game->GetHWND();
    EXPECT_TRUE(game->IsFullscreen()) << when;
    RECT actual = WindowRect(g), monitor = MonitorRectOf(g);
    EXPECT_TRUE(EqualRect(&actual, &monitor))
        << when << ": window " << RectText(actual) << ", monitor " << RectText(monitor);
    EXPECT_FALSE(TitleBarShown(game)) << when << ": the title bar is hidden";
    EXPECT_EQ(game->Browser()->GetRect().top, 0) << when << ": the browser starts at the top";
    EXPECT_EQ(game->Browser()->GetRect().bottom, actual.bottom - actual.top - 2) << when;
    EXPECT_TRUE(IsWindowVisible(g)) << when;
    EXPECT_FALSE(IsZoomed(g)) << when << ": the monitor is the window's normal size";
    EXPECT_EQ(GetWindowLongW(g, GWL_STYLE) & WS_THICKFRAME, 0) << when << ": no sizing frame";
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(g, rgn), ERROR) << when << ": no rounded corners";
    DeleteObject(rgn);
  }
};

}  // namespace qv::test::comfort
