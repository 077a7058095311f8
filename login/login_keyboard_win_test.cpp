// The login window through real keys (SendInput), in process with the launcher's resources: Tab
// and Shift+Tab through its buttons in reading order, Space on a focused link button starting
// Internet Explorer (the recording stand-in) with its address, and F6 between the web login pane's
// page and the window's buttons, both ways.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "site/endpoints.h"
#include "toolkit/base/wide.h"
#include "toolkit/win/ui_manager.h"
#include "testing/testsupport/iexplore_standin_win.h"
#include "testing/testsupport/keyboard_input_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

namespace {

using qv::test::PumpLikeTheLoop;

using qv::test::Narrow;
using qv::test::SendKeys;

void Tab() { SendKeys(qv::test::Tap(VK_TAB)); }
void ShiftTab() { SendKeys({{VK_SHIFT, false}, {VK_TAB, false}, {VK_TAB, true}, {VK_SHIFT, true}}); }
void F6() { SendKeys(qv::test::Tap(VK_F6)); }

class LoginKeyboard : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartLauncher());
    ASSERT_TRUE(WaitForPane(10000)) << "the login window with its pane";
    ASSERT_TRUE(qv::test::PumpQueued());
  }
  void TearDown() override { ShutDownLauncher(); }
  std::string Focused() {
    CControlUI* f = m_pLogin->GetPaintManager().GetInputRouter().GetFocus();
    return f ? Narrow(qv::ToWide(f->GetName())) : "(none)";
  }
  // The login window in front with the keyboard focus.
  void FocusLogin() {
    SetForegroundWindow(Login());
    SetActiveWindow(Login());
    SetFocus(Login());
    ASSERT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == Login(); }, 3000)) << "the login window has the focus";
    ASSERT_TRUE(qv::test::PumpQueued());
  }
  // Sends the key and waits until the login window's focused control is `expected`.
  bool KeyUntilFocused(void (*key)(), const std::string& expected) {
    key();
    return PumpLikeTheLoop([&] { return Focused() == expected; }, 3000);
  }
};

TEST_F(LoginKeyboard, TabAndShiftTabMoveThroughTheButtonsInReadingOrder) {
  FocusLogin();
  struct Row {
    const char* label;
    void (*key)();
    const char* focus;
  } rows[] = {
      {"Tab from nothing", Tab, "btn_gwsy"},
      {"Tab", Tab, "btn_zhcz"},
      {"Tab", Tab, "btn_kfzx"},
      {"Tab", Tab, "btn_wjlt"},
      {"Tab to minimise", Tab, "btn_sys_min"},
      {"Tab to close", Tab, "btn_sys_close"},
      {"Tab wraps around", Tab, "btn_gwsy"},
      {"Shift+Tab wraps back", ShiftTab, "btn_sys_close"},
      {"Shift+Tab", ShiftTab, "btn_sys_min"},
  };
  for (const Row& r : rows)
    EXPECT_TRUE(KeyUntilFocused(r.key, r.focus)) << r.label << ": " << Focused() << ", expected " << r.focus;
  EXPECT_TRUE(m_pLogin->GetPaintManager().GetKeyboardFocus().CuesShown());
  EXPECT_FALSE(IsIconic(Login())) << "Tab pressed a button";
}

TEST_F(LoginKeyboard, SpaceOnAFocusedLinkButtonOpensItsAddress) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  FocusLogin();
  ASSERT_TRUE(KeyUntilFocused(Tab, "btn_gwsy"));
  ASSERT_TRUE(KeyUntilFocused(Tab, "btn_zhcz"));
  SendKeys(qv::test::Tap(VK_SPACE));
  auto starts = standin.WaitForStarts(1, 10000);
  ASSERT_EQ(starts.size(), 1u) << "Space started no browser";
  EXPECT_EQ(starts[0].show, SW_SHOWMAXIMIZED);
  ASSERT_EQ(starts[0].args.size(), 1u);
  EXPECT_EQ(starts[0].args[0], Narrow(qv::ToWide(qv::site::URL_RECHARGE)));
  // Return presses it as well; the count is checked against the later start.
  SendKeys(qv::test::Tap(VK_RETURN));
  starts = standin.WaitForStarts(2, 10000);
  ASSERT_EQ(starts.size(), 2u) << "Return started no browser";
  EXPECT_EQ(starts[1].args.size() == 1 ? starts[1].args[0] : "", Narrow(qv::ToWide(qv::site::URL_RECHARGE)));
}

TEST_F(LoginKeyboard, F6MovesBetweenThePanesPageAndTheButtons) {
  HWND pane = m_pLogin->PaneWindow();
  ASSERT_NE(pane, nullptr);
  FocusLogin();
  ASSERT_TRUE(KeyUntilFocused(Tab, "btn_gwsy"));
  ASSERT_TRUE(KeyUntilFocused(Tab, "btn_zhcz"));
  // From the buttons into the pane's page: the innermost window of its browser.
  F6();
  EXPECT_TRUE(PumpLikeTheLoop([&] { return IsChild(pane, GetFocus()) != FALSE; }, 3000))
      << "focus in window of class " << Narrow(qv::test::ClassOf(GetFocus()));
  ASSERT_TRUE(qv::test::PumpQueued());
  EXPECT_EQ(GetForegroundWindow(), pane);
  // From the page back to the login window's buttons, to the button that had the focus.
  F6();
  EXPECT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == Login(); }, 3000))
      << "focus in window of class " << Narrow(qv::test::ClassOf(GetFocus()));
  ASSERT_TRUE(qv::test::PumpQueued());
  EXPECT_EQ(Focused(), "btn_zhcz");
  EXPECT_TRUE(m_pLogin->GetPaintManager().GetKeyboardFocus().CuesShown());
  // The pane itself (not its page) has the focus: F6 goes to the buttons too.
  SetForegroundWindow(pane);
  SetFocus(pane);
  ASSERT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == pane; }, 3000));
  F6();
  EXPECT_TRUE(PumpLikeTheLoop([&] { return GetFocus() == Login(); }, 3000)) << "F6 from the pane itself";
}

}  // namespace
