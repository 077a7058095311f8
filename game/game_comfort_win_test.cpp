// Fullscreen (F11) and page zoom (Ctrl with plus, minus and 0) of the game window, in process:
// the launcher's own start-up path with the skin linked into this test exe, the game window
// entered through the login window, and the keys given as real keyboard input (SendInput), which
// reaches the refresh key's keyboard hook. Pages do not render under Wine (no HTML engine), so
// the optical zoom is observed through the stand-in for the browser's command target and
// refreshes through the stand-in for the browser's Refresh.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "site/endpoints.h"
#include "app/launcher_win.h"
#include "site/messages.h"
#include "toolkit/base/wide.h"
#include "game/browser_zoom_win.h"
#include "game/game_wnd.h"
#include "game/title_bar.h"
#include "game/keyboard_hook_win.h"
#include "login/login_wnd.h"
#include "skin/resource.h"
#include "testing/testsupport/message_box_win.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

using namespace qv::game;

namespace {

using qv::test::GameWindows;
using qv::test::PumpUntil;

std::string RectText(const RECT& r) {
  char b[64];
  std::snprintf(b, sizeof b, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return b;
}

RECT WindowRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

RECT MonitorRectOf(HWND h) {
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
BrowserLog g_log;

void RecordRefresh(CWebBrowserUI*) {
  ++g_log.refreshes;
  g_log.events.push_back("refresh");
}

HRESULT RecordExec(CWebBrowserUI* browser, OLECMDID cmd, OLECMDEXECOPT option, VARIANT* in, VARIANT*) {
  ExecCall c{browser, cmd, option, in ? in->vt : VARTYPE(VT_EMPTY), in && in->vt == VT_I4 ? in->lVal : -1};
  g_log.execs.push_back(c);
  g_log.events.push_back("zoom " + std::to_string(c.value));
  return g_log.answer;
}

std::vector<int> ZoomValues() {
  std::vector<int> v;
  for (const ExecCall& c : g_log.execs) v.push_back(c.value);
  return v;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += (s.empty() ? "" : ", ") + e;
  return "[" + s + "]";
}

std::string Join(const std::vector<int>& v) {
  std::vector<std::string> t;
  for (int i : v) t.push_back(std::to_string(i));
  return Join(t);
}

// ---- Real keyboard input.

struct Key {
  WORD vk;
  bool up;
};

void SendKeys(const std::vector<Key>& keys) {
  std::vector<INPUT> in;
  for (const Key& k : keys) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k.vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(k.vk, 0));
    i.ki.dwFlags = k.up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

std::vector<Key> Tap(WORD vk) { return {{vk, false}, {vk, true}}; }
std::vector<Key> CtrlTap(WORD vk) { return {{VK_CONTROL, false}, {vk, false}, {vk, true}, {VK_CONTROL, true}}; }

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
  static KeyRecorder* s_self;
  HWND m_hTarget;
  WNDPROC m_pfnOldProc = nullptr;
  std::vector<Seen> m_seen;
};
KeyRecorder* KeyRecorder::s_self = nullptr;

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
HWND PageWindow(CGameWnd* game) {
  HWND h = game ? GetWindow(game->GetHWND(), GW_CHILD) : nullptr;
  while (h && GetWindow(h, GW_CHILD)) h = GetWindow(h, GW_CHILD);
  return h;
}

bool FocusOn(HWND h) {
  SetForegroundWindow(GetAncestor(h, GA_ROOT));
  SetFocus(h);
  return PumpUntil([h] { return GetFocus() == h; }, 3000);
}

// ---- The fixture: the launcher started as the entry starts it.

class GameComfort : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = BrowserLog();
    SetBrowserRefreshForTest(&RecordRefresh);
    SetBrowserExecForTest(&RecordExec);
    m_pLogin = qv::app::StartLauncher(GetModuleHandleW(nullptr));
    ASSERT_NE(m_pLogin, nullptr);
    qv::test::PumpQueued();
  }
  void TearDown() override {
    qv::test::CloseGameWindows(5000);
    qv::test::PumpQueued();
    if (m_pLogin) qv::app::ShutDownLauncher(m_pLogin);
    qv::test::PumpPending();
    SetBrowserRefreshForTest(nullptr);
    SetBrowserExecForTest(nullptr);
  }
  HWND Login() const { return m_pLogin->GetHWND(); }

  // Enters the game as the pane does, waits until the window is maximised and its browser object
  // exists, and gives it the keyboard focus.
  CGameWnd* EnterGame(const std::string& tail) {
    const std::string target = "/game/comfort/" + tail;
    EXPECT_TRUE(qv::test::ServePage(target, "<html><head><title>comfort</title></head><body>game</body></html>"));
    std::wstring address = qv::ToWide(qv::site::URL_GAME_PREFIX) + L"/comfort/" + std::wstring(tail.begin(), tail.end());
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
    EXPECT_TRUE(EqualRect(&actual, &monitor)) << when << ": window " << RectText(actual) << ", monitor "
                                              << RectText(monitor);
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

  CLoginWnd* m_pLogin = nullptr;
};

// ---- Fullscreen.

TEST_F(GameComfort, F11CoversTheMonitorAndF11AgainRestoresThePlacementMaximisedOrNormal) {
  CGameWnd* game = EnterGame("fullscreen");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  KeyRecorder keys(PageWindow(game));
  struct Row {
    const char* label;
    bool maximised;
    RECT normal;  // the normal placement set before, for the row in its normal size
  } rows[] = {
      {"maximised", true, {}},
      {"normal size", false, {60, 50, 60 + 960, 50 + 640}},
      {"maximised again", true, {}},
  };
  {
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(g, MONITOR_DEFAULTTONEAREST), &mi);
    if (EqualRect(&mi.rcWork, &mi.rcMonitor))
      std::printf("[ note     ] Wine gap: no taskbar on the Xvfb, the work area is the whole monitor %s (and "
                  "SPI_SETWORKAREA leaves the monitor's work area as it is), so covering the monitor rather "
                  "than the work area is not told apart here\n",
                  RectText(mi.rcMonitor).c_str());
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    if (r.maximised) {
      if (!IsZoomed(g)) SendMessageW(g, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else {
      if (IsZoomed(g)) SendMessageW(g, WM_SYSCOMMAND, SC_RESTORE, 0);
      MoveWindow(g, r.normal.left, r.normal.top, r.normal.right - r.normal.left, r.normal.bottom - r.normal.top,
                 TRUE);
    }
    PumpUntil([&] { return (IsZoomed(g) != FALSE) == r.maximised; }, 3000);
    qv::test::PumpQueued();
    ASSERT_EQ(IsZoomed(g) != FALSE, r.maximised);
    ASSERT_TRUE(FocusOn(PageWindow(game)));
    WINDOWPLACEMENT before = {};
    before.length = sizeof before;
    GetWindowPlacement(g, &before);
    const RECT rectBefore = WindowRect(g);
    const RECT browserBefore{game->Browser()->GetRect().left, game->Browser()->GetRect().top,
                             game->Browser()->GetRect().right, game->Browser()->GetRect().bottom};
    EXPECT_EQ(browserBefore.top, 34) << "below the title bar";

    keys.Clear();
    PressF11(keys);
    ExpectFullscreen(game, "after F11");
    EXPECT_EQ(keys.Downs(VK_F11), 1) << "F11 still reaches the page";
    EXPECT_EQ(GetFocus(), PageWindow(game)) << "the page keeps the focus";

    PressF11(keys);
    EXPECT_FALSE(game->IsFullscreen());
    EXPECT_TRUE(TitleBarShown(game)) << "the title bar is back";
    EXPECT_EQ(IsZoomed(g) != FALSE, r.maximised);
    RECT after = WindowRect(g);
    EXPECT_TRUE(EqualRect(&rectBefore, &after)) << "window " << RectText(after) << ", before " << RectText(rectBefore);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    GetWindowPlacement(g, &wp);
    EXPECT_EQ(wp.showCmd, before.showCmd);
    EXPECT_TRUE(EqualRect(&wp.rcNormalPosition, &before.rcNormalPosition))
        << "normal position " << RectText(wp.rcNormalPosition) << ", before " << RectText(before.rcNormalPosition);
    EXPECT_EQ(game->Browser()->GetRect().top, 34) << "the browser below the title bar again";
    EXPECT_NE(GetWindowLongW(g, GWL_STYLE) & WS_THICKFRAME, 0) << "the sizing frame is back";
    // The title bar's maximise and restore buttons show the state the window is in.
    EXPECT_EQ(game->FindControl(L"btn_sys_restore")->IsVisible(), r.maximised);
    EXPECT_EQ(game->FindControl(L"btn_sys_max")->IsVisible(), !r.maximised);
    EXPECT_EQ(keys.Downs(VK_F11), 2);
    EXPECT_EQ(keys.Ups(VK_F11), 2);
  }
  EXPECT_EQ(g_log.refreshes, 0) << "F11 refreshes nothing";
  EXPECT_TRUE(g_log.execs.empty()) << "and zooms nothing";
}

TEST_F(GameComfort, F11AutoRepeatAndReleaseDoNotToggle) {
  CGameWnd* game = EnterGame("repeat");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  const RECT maximised = WindowRect(g);
  KeyRecorder keys(PageWindow(game));
  struct Row {
    const char* label;
    std::vector<Key> keys;
    bool fullscreenAfter;
  } rows[] = {
      {"press, one repeat, release: one toggle", {{VK_F11, false}, {VK_F11, false}, {VK_F11, true}}, true},
      {"press, three repeats, release: one toggle",
       {{VK_F11, false}, {VK_F11, false}, {VK_F11, false}, {VK_F11, false}, {VK_F11, true}},
       false},
      {"a lone release: no toggle", {{VK_F11, true}}, false},
  };
  for (const Row& r : rows) {
    keys.Clear();
    SendKeys(r.keys);
    ASSERT_TRUE(keys.WaitUps(VK_F11, 1)) << r.label;
    qv::test::PumpQueued();
    EXPECT_EQ(game->IsFullscreen(), r.fullscreenAfter) << r.label;
    // The presses after the first come as auto-repeat: the keystroke says the key was down.
    int downs = 0;
    for (const KeyRecorder::Seen& s : keys.seen()) {
      if (s.msg != WM_KEYDOWN) continue;
      EXPECT_EQ((s.flags >> 30) & 1, downs > 0 ? 1 : 0) << r.label << ": press " << downs;
      ++downs;
    }
  }
  EXPECT_TRUE(IsZoomed(g));
  RECT actual = WindowRect(g);
  EXPECT_TRUE(EqualRect(&actual, &maximised)) << "back maximised: " << RectText(actual) << ", maximised "
                                              << RectText(maximised);
}

TEST_F(GameComfort, HidingToTheTrayAndBackKeepsFullscreen) {
  CGameWnd* game = EnterGame("tray");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  const RECT maximised = WindowRect(g);
  KeyRecorder keys(PageWindow(game));
  PressF11(keys);
  ExpectFullscreen(game, "before the tray");

  TNotifyUI click;
  click.sType = L"click";
  click.pSender = game->FindControl(L"btn_hide");
  ASSERT_NE(click.pSender, nullptr);
  game->OnControlClick(click);
  EXPECT_FALSE(IsWindowVisible(g)) << "hidden";
  NOTIFYICONDATAW probe = game->TrayIconData();
  probe.uFlags = NIF_TIP;
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &probe)) << "the tray icon is shown";

  // F11 while hidden changes nothing.
  SendKeys(Tap(VK_F11));
  qv::test::PumpQueued();
  EXPECT_TRUE(game->IsFullscreen());

  SendMessageW(g, WM_TRAY_NOTIFY, IDI_GAME, WM_LBUTTONDBLCLK);
  PumpUntil([&] { return IsWindowVisible(g) != FALSE; }, 3000);
  qv::test::PumpQueued();
  ExpectFullscreen(game, "back from the tray");
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &probe)) << "the icon is gone";

  ASSERT_TRUE(FocusOn(PageWindow(game)));
  PressF11(keys);
  EXPECT_FALSE(game->IsFullscreen());
  EXPECT_TRUE(IsZoomed(g));
  EXPECT_TRUE(TitleBarShown(game));
  RECT after = WindowRect(g);
  EXPECT_TRUE(EqualRect(&after, &maximised)) << RectText(after) << ", maximised " << RectText(maximised);
}

TEST_F(GameComfort, ConfirmationAndClosingWorkFromFullscreen) {
  CGameWnd* game = EnterGame("close");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  {
    KeyRecorder keys(PageWindow(game));
    PressF11(keys);
  }
  ExpectFullscreen(game, "fullscreen");
  EXPECT_FALSE(IsWindowVisible(Login())) << "the login window is hidden while the game runs";

  {
    qv::test::MessageBoxAnswerer no(IDNO);
    SendMessageW(g, WM_SYSCOMMAND, SC_CLOSE, 0);
    qv::test::SeenMessageBox box = no.Join();
    EXPECT_TRUE(box.seen) << "the confirmation shows";
    EXPECT_EQ(box.owner, g);
    EXPECT_EQ(box.text, L"确定要退出《Quorvane》吗？");
  }
  qv::test::PumpQueued();
  ASSERT_TRUE(IsWindow(g));
  ExpectFullscreen(game, "after No");

  // Alt+F4 in the page, answered Yes: the window goes and the login window comes back.
  ASSERT_TRUE(FocusOn(PageWindow(game)));
  qv::test::MessageBoxAnswerer yes(IDYES);
  SendKeys({{VK_MENU, false}, {VK_F4, false}, {VK_F4, true}, {VK_MENU, true}});
  // The keys are taken from the queue, and the box runs, only while this thread pumps.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(g); }, 10000)) << "Yes destroys the game window";
  EXPECT_TRUE(yes.Join().seen) << "Alt+F4 asks too";
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(Login()) != FALSE; }, 3000)) << "the login window is back";
  EXPECT_EQ(g_pGameBrowser, nullptr);
}

TEST_F(GameComfort, F5RefreshesOnPressAndReleaseInFullscreen) {
  CGameWnd* game = EnterGame("f5");
  ASSERT_NE(game, nullptr);
  KeyRecorder keys(PageWindow(game));
  PressF11(keys);
  ExpectFullscreen(game, "fullscreen");
  g_log = BrowserLog();
  SendKeys(Tap(VK_F5));
  ASSERT_TRUE(keys.WaitUps(VK_F5, 1));
  qv::test::PumpQueued();
  EXPECT_EQ(g_log.refreshes, 2) << "press and release";
  EXPECT_EQ(keys.Downs(VK_F5), 1) << "F5 still reaches the page";
  EXPECT_TRUE(g_log.execs.empty()) << "a page never zoomed is not zoomed by a refresh";
  EXPECT_TRUE(game->IsFullscreen()) << "F5 leaves fullscreen alone";
}

TEST_F(GameComfort, WithTwoGameWindowsF11TogglesTheFocusedOneOnce) {
  CGameWnd* older = EnterGame("older");
  ASSERT_NE(older, nullptr);
  CGameWnd* newer = EnterGame("newer");
  ASSERT_NE(newer, nullptr);
  ASSERT_EQ(GameWindows().size(), 2u) << "two hooks are installed";
  for (CGameWnd* game : {older, newer}) {
    CGameWnd* other = game == older ? newer : older;
    ASSERT_TRUE(FocusOn(PageWindow(game)));
    KeyRecorder keys(PageWindow(game));
    PressF11(keys);
    EXPECT_TRUE(game->IsFullscreen()) << (game == older ? "older" : "newer") << ": one toggle, not two";
    EXPECT_FALSE(other->IsFullscreen()) << "the other window is left alone";
    PressF11(keys);
    EXPECT_FALSE(game->IsFullscreen());
    // The zoom keys too: one step per press, in the focused window only.
    g_log = BrowserLog();
    SendKeys(CtrlTap(VK_OEM_PLUS));
    ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, 1));
    qv::test::PumpQueued();
    ASSERT_EQ(g_log.execs.size(), 1u) << Join(g_log.events);
    EXPECT_EQ(g_log.execs[0].browser, game->Browser());
    EXPECT_EQ(game->PageZoom(), 110);
    EXPECT_EQ(other->PageZoom(), game == older ? 100 : 110) << "each window has its own zoom";
  }
}

TEST_F(GameComfort, ComfortKeysOutsideTheGameWindowDoNothing) {
  CGameWnd* game = EnterGame("outside");
  ASSERT_NE(game, nullptr);
  OtherWindow other;
  ASSERT_TRUE(FocusOn(other.frame));
  KeyRecorder keys(other.frame);
  SendKeys(Tap(VK_F11));
  SendKeys(CtrlTap(VK_OEM_PLUS));
  SendKeys(CtrlTap('0'));
  ASSERT_TRUE(keys.WaitUps('0', 1));
  qv::test::PumpQueued();
  EXPECT_FALSE(game->IsFullscreen());
  EXPECT_TRUE(g_log.execs.empty()) << Join(g_log.events);
  EXPECT_EQ(keys.Downs(VK_F11), 1) << "the keys reach the focused window";
  EXPECT_EQ(keys.Downs(VK_OEM_PLUS), 1);
}

// ---- Zoom.

TEST_F(GameComfort, ZoomKeysGiveTheSequenceOfZoomValues) {
  CGameWnd* game = EnterGame("zoom");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  KeyRecorder keys(PageWindow(game));
  std::vector<Key> upTo300, downTo50, heldPlus;
  for (int i = 0; i < 22; ++i) upTo300.insert(upTo300.end(), {{VK_OEM_PLUS, false}, {VK_OEM_PLUS, true}});
  for (int i = 0; i < 27; ++i) downTo50.insert(downTo50.end(), {{VK_SUBTRACT, false}, {VK_SUBTRACT, true}});
  heldPlus = {{VK_ADD, false}, {VK_ADD, false}, {VK_ADD, false}, {VK_ADD, true}};
  auto withCtrl = [](std::vector<Key> k) {
    k.insert(k.begin(), Key{VK_CONTROL, false});
    k.push_back(Key{VK_CONTROL, true});
    return k;
  };
  std::vector<int> upValues, downValues;
  for (int v = 110; v <= 300; v += 10) upValues.push_back(v);
  upValues.insert(upValues.end(), {300, 300});  // at the top
  for (int v = 290; v >= 50; v -= 10) downValues.push_back(v);
  downValues.insert(downValues.end(), {50, 50});  // at the bottom

  struct Row {
    const char* label;
    std::vector<Key> keys;
    WORD lastKey;  // its release ends the row
    std::vector<int> zooms;
  } rows[] = {
      {"Ctrl + main plus", CtrlTap(VK_OEM_PLUS), VK_OEM_PLUS, {110}},
      {"Ctrl + keypad plus", CtrlTap(VK_ADD), VK_ADD, {120}},
      {"Ctrl + main minus", CtrlTap(VK_OEM_MINUS), VK_OEM_MINUS, {110}},
      {"Ctrl + keypad minus", CtrlTap(VK_SUBTRACT), VK_SUBTRACT, {100}},
      {"Ctrl + keypad minus again", CtrlTap(VK_SUBTRACT), VK_SUBTRACT, {90}},
      {"Ctrl + 0", CtrlTap('0'), '0', {100}},
      {"Ctrl held, main plus 22 times: up to 300 and no further", withCtrl(upTo300), VK_OEM_PLUS, upValues},
      {"Ctrl held, keypad minus 27 times: down to 50 and no further", withCtrl(downTo50), VK_SUBTRACT,
       downValues},
      {"Ctrl + keypad 0 from 50", CtrlTap(VK_NUMPAD0), VK_NUMPAD0, {100}},
      {"Ctrl + keypad plus held: every auto-repeat steps", withCtrl(heldPlus), VK_ADD, {110, 120, 130}},
      {"Ctrl + 0 from 130", CtrlTap('0'), '0', {100}},
  };
  for (const Row& r : rows) {
    g_log.execs.clear();
    g_log.events.clear();
    const int ups = keys.Ups(r.lastKey), ctrlUps = keys.Ups(VK_CONTROL);
    SendKeys(r.keys);
    ASSERT_TRUE(PumpUntil([&] { return keys.Ups(r.lastKey) > ups && keys.Ups(VK_CONTROL) > ctrlUps; }, 5000))
        << r.label;
    qv::test::PumpQueued();
    EXPECT_EQ(ZoomValues(), r.zooms) << r.label << ": actual " << Join(ZoomValues()) << ", expected " << Join(r.zooms);
    for (const ExecCall& c : g_log.execs) {
      EXPECT_EQ(c.browser, game->Browser()) << r.label;
      EXPECT_EQ(c.cmd, OLECMDID_OPTICAL_ZOOM) << r.label;
      EXPECT_EQ(c.option, OLECMDEXECOPT_DONTPROMPTUSER) << r.label;
      EXPECT_EQ(c.vt, VT_I4) << r.label;
    }
    if (!r.zooms.empty()) {
      EXPECT_EQ(game->PageZoom(), r.zooms.back()) << r.label;
    }
  }
  EXPECT_EQ(g_log.refreshes, 0);
  EXPECT_FALSE(game->IsFullscreen());
  EXPECT_TRUE(IsZoomed(g));
}

TEST_F(GameComfort, ZoomKeysWithoutCtrlDoNothingButReachThePage) {
  CGameWnd* game = EnterGame("noctrl");
  ASSERT_NE(game, nullptr);
  KeyRecorder keys(PageWindow(game));
  struct Row {
    const char* label;
    std::vector<Key> keys;
    WORD key;
  } rows[] = {
      {"main plus", Tap(VK_OEM_PLUS), VK_OEM_PLUS},
      {"keypad plus", Tap(VK_ADD), VK_ADD},
      {"main minus", Tap(VK_OEM_MINUS), VK_OEM_MINUS},
      {"keypad minus", Tap(VK_SUBTRACT), VK_SUBTRACT},
      {"main 0", Tap('0'), '0'},
      {"keypad 0", Tap(VK_NUMPAD0), VK_NUMPAD0},
      {"Shift + main plus", {{VK_SHIFT, false}, {VK_OEM_PLUS, false}, {VK_OEM_PLUS, true}, {VK_SHIFT, true}},
       VK_OEM_PLUS},
  };
  for (const Row& r : rows) {
    const int downs = keys.Downs(r.key), ups = keys.Ups(r.key);
    SendKeys(r.keys);
    ASSERT_TRUE(keys.WaitUps(r.key, ups + 1)) << r.label;
    qv::test::PumpQueued();
    EXPECT_EQ(keys.Downs(r.key), downs + 1) << r.label << ": the press reaches the page";
    EXPECT_TRUE(g_log.execs.empty()) << r.label << ": " << Join(g_log.events);
  }
  // And with Ctrl the keys still reach it.
  const int downs = keys.Downs(VK_OEM_PLUS), ups = keys.Ups(VK_OEM_PLUS);
  SendKeys(CtrlTap(VK_OEM_PLUS));
  ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, ups + 1));
  EXPECT_EQ(keys.Downs(VK_OEM_PLUS), downs + 1) << "Ctrl + plus reaches the page as well";
  EXPECT_EQ(ZoomValues(), std::vector<int>{110});
  EXPECT_EQ(game->PageZoom(), 110);

  // The focus on the game window itself (as after a click on its frame) counts as in the window.
  ASSERT_TRUE(FocusOn(game->GetHWND()));
  SendKeys(CtrlTap(VK_OEM_PLUS));
  ASSERT_TRUE(PumpUntil([&] { return game->PageZoom() == 120; }, 3000)) << Join(g_log.events);
}

TEST_F(GameComfort, ZoomIsAppliedAgainAfterARefreshByF5OrTheMenu) {
  CGameWnd* game = EnterGame("refresh");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  KeyRecorder keys(PageWindow(game));

  // Not zoomed yet: a refresh zooms nothing.
  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_REFRESH, 0), 0);
  EXPECT_EQ(Join(g_log.events), Join(std::vector<std::string>{"refresh"}));

  SendKeys(CtrlTap(VK_OEM_PLUS));
  SendKeys(CtrlTap(VK_OEM_PLUS));
  ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, 2));
  qv::test::PumpQueued();
  ASSERT_EQ(game->PageZoom(), 120);

  struct Row {
    const char* label;
    std::vector<Key> keys;  // empty: the settings menu's refresh command
    std::vector<std::string> events;
  } rows[] = {
      {"F5 press and release", Tap(VK_F5), {"refresh", "zoom 120", "refresh", "zoom 120"}},
      {"the menu's refresh", {}, {"refresh", "zoom 120"}},
  };
  for (const Row& r : rows) {
    g_log.events.clear();
    if (r.keys.empty()) {
      SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_REFRESH, 0), 0);
    } else {
      const int ups = keys.Ups(VK_F5);
      SendKeys(r.keys);
      ASSERT_TRUE(keys.WaitUps(VK_F5, ups + 1)) << r.label;
      qv::test::PumpQueued();
    }
    EXPECT_EQ(g_log.events, r.events) << r.label << ": actual " << Join(g_log.events) << ", expected "
                                      << Join(r.events);
  }

  // A zoom the browser refuses is not kept: the next refresh applies the last one it took.
  g_log.answer = E_FAIL;
  g_log.events.clear();
  SendKeys(CtrlTap(VK_OEM_PLUS));
  ASSERT_TRUE(keys.WaitUps(VK_OEM_PLUS, 3));
  qv::test::PumpQueued();
  EXPECT_EQ(game->PageZoom(), 120);
  g_log.answer = S_OK;
  SendMessageW(g, WM_COMMAND, MAKEWPARAM(ID_SET_REFRESH, 0), 0);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"zoom 130", "refresh", "zoom 120"})) << Join(g_log.events);
}

}  // namespace
