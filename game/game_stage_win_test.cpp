// The game stage in process (game/game_stage_test_util.h): the game window's title, fading tip,
// menus and refresh key driven through messages and real keyboard input.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game_stage_test_util.h"

namespace {

using namespace qv::test::stage;

class GameStage : public GameStageTest {};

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
    MenuWatcher watcher(MenuWatcher::Cancel);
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
    MenuWatcher watcher(MenuWatcher::ChooseFirst);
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

// A browser object whose Refresh throws: what escapes the hook's work must end at the hook's guard.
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
    qv::test::ObserveBrowserRefresh(&ThrowingRefresh);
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
  qv::test::ObserveBrowserRefresh(&RecordRefresh);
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
  EXPECT_EQ(qv::test::RefreshesAfterRelease(), 0) << "a refresh through a released browser object";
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
