// The game window for keyboard and screen-reader users, in process (game/game_stage_test_util.h):
// Tab through its title-bar buttons, F6 into the game page and back (real keys through
// SendInput), its accessible children through oleacc, the title label's name following the page
// title with EVENT_OBJECT_NAMECHANGE, the maximise and restore buttons' show and hide events, the
// children that move when the window is restored, the game page named by the title with its keys,
// "隐藏到托盘" pressed by its default action, and the fading notice announced as an alert.
#include <winsock2.h>
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/game_stage_test_util.h"
#include "testing/testsupport/accessible_query_win.h"

namespace {

using qv::test::PumpLikeTheLoop;
constexpr auto NameOf = qv::test::AccessibleNameOf;
constexpr auto RoleOf = qv::test::AccessibleRoleOf;
constexpr auto Child = qv::test::AccessibleChild;

using namespace qv::test::stage;

void Tab() { SendKeys(qv::test::Tap(VK_TAB)); }
void ShiftTab() { SendKeys({{VK_SHIFT, false}, {VK_TAB, false}, {VK_TAB, true}, {VK_SHIFT, true}}); }

// The WinEvents of this process's windows on their client objects, recorded by an out-of-context
// hook (delivered while this thread takes its messages).
struct WinEvent {
  DWORD event;
  HWND hwnd;
  LONG child;
};
std::vector<WinEvent> g_events;
void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_CLIENT) g_events.push_back(WinEvent{event, hwnd, child});
}
std::vector<LONG> ChildrenOf(DWORD event, HWND hwnd) {
  std::vector<LONG> ids;
  for (const WinEvent& e : g_events)
    if (e.event == event && e.hwnd == hwnd) ids.push_back(e.child);
  return ids;
}
bool Has(const std::vector<LONG>& ids, LONG id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
std::string Show(const std::vector<LONG>& ids) {
  std::string s;
  for (LONG id : ids) s += (s.empty() ? "" : ",") + std::to_string(id);
  return s.empty() ? "(none)" : s;
}

class GameAccessible : public GameStageTest {
 protected:
  void SetUp() override {
    GameStageTest::SetUp();
    g_events.clear();
    m_hook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_OBJECT_NAMECHANGE, nullptr, &RecordEvent, GetCurrentProcessId(),
                             0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(m_hook, nullptr);
  }
  void TearDown() override {
    if (m_hook) UnhookWinEvent(m_hook);
    GameStageTest::TearDown();
  }
  static std::string Focused(CGameWnd* game) {
    CControlUI* f = game->GetPaintManager().GetInputRouter().GetFocus();
    return f ? Narrow(qv::ToWide(f->GetName())) : "(none)";
  }
  // The game window entered, maximised, in front with the keyboard focus.
  CGameWnd* EnterAndFocus(const std::string& tail, const std::string& title) {
    CGameWnd* game = EnterGameWithTitle(tail, title);
    if (!game) return nullptr;
    HWND g = game->GetHWND();
    EXPECT_TRUE(PumpLikeTheLoop([&] { return IsZoomed(g) && game->Browser()->GetControlWindow(); }, 5000));
    SetForegroundWindow(g);
    SetActiveWindow(g);
    SetFocus(g);
    EXPECT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == g; }, 3000)) << "the game window has the focus";
    EXPECT_TRUE(qv::test::PumpQueued());
    return game;
  }
  HWINEVENTHOOK m_hook = nullptr;
};

TEST_F(GameAccessible, TabMovesThroughTheTitleBarAndF6IntoThePageAndBack) {
  CGameWnd* game = EnterAndFocus("keys", "gs8 keys");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  struct Row {
    const char* label;
    void (*key)();
    const char* focus;
  } rows[] = {
      {"Tab from nothing", Tab, "option_cz"},
      {"Tab", Tab, "option_gw"},
      {"Tab", Tab, "option_lt"},
      {"Tab", Tab, "option_kf"},
      {"Tab", Tab, "option_set"},
      {"Tab", Tab, "btn_hide"},
      {"Tab", Tab, "btn_sys_min"},
      {"Tab: the restore button of the maximised window", Tab, "btn_sys_restore"},
      {"Tab", Tab, "btn_sys_close"},
      {"Tab wraps around", Tab, "option_cz"},
      {"Shift+Tab wraps back", ShiftTab, "btn_sys_close"},
  };
  for (const Row& r : rows) {
    r.key();
    EXPECT_TRUE(PumpLikeTheLoop([&] { return Focused(game) == r.focus; }, 3000))
        << r.label << ": " << Focused(game) << ", expected " << r.focus;
  }
  ASSERT_TRUE(qv::test::PumpQueued());
  EXPECT_TRUE(IsWindowVisible(g) && IsZoomed(g)) << "Tab pressed a button";

  // F6 into the game page (the innermost window of the browser), and back to the close button.
  HWND browser = game->Browser()->GetControlWindow();
  ASSERT_NE(browser, nullptr);
  SendKeys(qv::test::Tap(VK_F6));
  EXPECT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == browser || IsChild(browser, GetFocus()); }, 3000))
      << "focus in window of class " << Narrow(ClassOf(GetFocus()));
  SendKeys(qv::test::Tap(VK_F6));
  EXPECT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == g; }, 3000))
      << "focus in window of class " << Narrow(ClassOf(GetFocus()));
  ASSERT_TRUE(qv::test::PumpQueued());
  EXPECT_EQ(Focused(game), "btn_sys_close");
}

TEST_F(GameAccessible, ChildrenTitleNameShowHideEventsAndHideToTray) {
  qv::game::StoreGameTitle(L"");
  CGameWnd* game = EnterAndFocus("names", "gs8 名字");
  ASSERT_NE(game, nullptr);
  HWND g = game->GetHWND();
  IAccessible* acc = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(g, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&acc)), S_OK);
  ASSERT_NE(acc, nullptr);
  long count = 0;
  ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 12);
  // The game layout's children in document order (the logo is a label without text or name).
  struct Row {
    long id;
    const wchar_t* name;
    LONG role;
  } rows[] = {
      {1, L"gs8 名字", ROLE_SYSTEM_STATICTEXT},   {2, L"充值", ROLE_SYSTEM_PUSHBUTTON},
      {3, L"官网", ROLE_SYSTEM_PUSHBUTTON},       {4, L"论坛", ROLE_SYSTEM_PUSHBUTTON},
      {5, L"客服", ROLE_SYSTEM_PUSHBUTTON},       {6, L"设置", ROLE_SYSTEM_PUSHBUTTON},
      {7, L"隐藏到托盘", ROLE_SYSTEM_PUSHBUTTON}, {8, L"最小化", ROLE_SYSTEM_PUSHBUTTON},
      {9, L"最大化", ROLE_SYSTEM_PUSHBUTTON},     {10, L"还原", ROLE_SYSTEM_PUSHBUTTON},
      {11, L"关闭", ROLE_SYSTEM_PUSHBUTTON},      {12, L"gs8 名字", ROLE_SYSTEM_CLIENT},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(NameOf(acc, r.id), r.name) << "child " << r.id;
    EXPECT_EQ(RoleOf(acc, r.id), r.role) << "child " << r.id;
  }
  // The title label's name changed with the page title (from the layout's "Quorvane" to the
  // empty stored title, then to the fetched one); the window's maximise hid the maximise button
  // and showed the restore button.
  ASSERT_TRUE(qv::test::PumpQueued());
  // (The layout's text may go straight to the fetched title when the fetch stored it before the
  // window's creation set the label: one event or two for the label; the fetched title renames
  // the game page, child 12, too.)
  const std::vector<LONG> renamed = ChildrenOf(EVENT_OBJECT_NAMECHANGE, g);
  const long labels = long(std::count(renamed.begin(), renamed.end(), 1L));
  const long pages = long(std::count(renamed.begin(), renamed.end(), 12L));
  EXPECT_TRUE(labels >= 1 && pages == 1 && labels + pages == long(renamed.size())) << Show(renamed);
  EXPECT_TRUE(Has(ChildrenOf(EVENT_OBJECT_HIDE, g), 9)) << Show(ChildrenOf(EVENT_OBJECT_HIDE, g));
  EXPECT_TRUE(Has(ChildrenOf(EVENT_OBJECT_SHOW, g), 10)) << Show(ChildrenOf(EVENT_OBJECT_SHOW, g));
  // Restored by its button's default action: the restore button hides, the maximise one shows.
  g_events.clear();
  ASSERT_EQ(acc->accDoDefaultAction(Child(10)), S_OK);
  EXPECT_TRUE(PumpLikeTheLoop([&] { return !IsZoomed(g); }, 3000)) << "the restore button's action";
  ASSERT_TRUE(qv::test::PumpQueued());
  EXPECT_EQ(Show(ChildrenOf(EVENT_OBJECT_HIDE, g)), "10");
  EXPECT_EQ(Show(ChildrenOf(EVENT_OBJECT_SHOW, g)), "9");
  // The narrower window moved the buttons on the right and the page's right edge; the title stays.
  const std::vector<LONG> moved = ChildrenOf(EVENT_OBJECT_LOCATIONCHANGE, g);
  EXPECT_TRUE(Has(moved, 11) && Has(moved, 12) && !Has(moved, 1)) << Show(moved);
  // The game page tells the window's keys.
  BSTR keys = nullptr;
  EXPECT_EQ(acc->get_accDescription(Child(12), &keys), S_OK);
  EXPECT_EQ(keys ? std::wstring(keys) : L"(none)", qv::AsWide(CGameWnd::kGamePageKeys));
  SysFreeString(keys);
  // "隐藏到托盘" pressed by its default action hides the window to the tray.
  ASSERT_EQ(acc->accDoDefaultAction(Child(7)), S_OK);
  EXPECT_TRUE(PumpLikeTheLoop([&] { return !IsWindowVisible(g); }, 3000)) << "the window is hidden";
  EXPECT_TRUE(TrayIconShown(game)) << "with its tray icon";
  acc->Release();
}

TEST_F(GameAccessible, TheFadingNoticeIsAnnouncedAsAnAlertWithItsText) {
  CGameWnd* game = EnterGameWithTitle("tip", "gs8 tip");
  ASSERT_NE(game, nullptr);
  SendMessageW(game->GetHWND(), WM_CACHE_CLEARED, 0, 0);
  std::vector<HWND> tips = TipWindows();
  ASSERT_EQ(tips.size(), 1u);
  HWND tip = tips[0];
  EXPECT_TRUE(PumpLikeTheLoop([&] { return !ChildrenOf(EVENT_SYSTEM_ALERT, tip).empty(); }, 3000))
      << "the notice was not announced";
  EXPECT_EQ(Show(ChildrenOf(EVENT_SYSTEM_ALERT, tip)), "1");
  IAccessible* acc = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(tip, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&acc)),
            S_OK);
  EXPECT_EQ(NameOf(acc, 1), L"IE缓存清理完毕");
  EXPECT_EQ(RoleOf(acc, 1), ROLE_SYSTEM_ALERT);
  acc->Release();
}

}  // namespace
