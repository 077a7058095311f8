// The game browser's handler driven through the real event path: NewWindow3 invoked on the game
// browser's own DWebBrowserEvents2 sink, the document's host questions asked through the sink's
// IDocHostUIHandler. Pages do not render under Wine (no HTML engine), so no page can raise these
// events itself.
#include <windows.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/endpoints.h"
#include "app/launcher_win.h"
#include "site/messages.h"
#include "toolkit/base/wide.h"
#include "game/game_wnd.h"
#include "login/login_wnd.h"
#include "testing/testsupport/browser_events_win.h"
#include "testing/testsupport/iexplore_standin_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

namespace {

using qv::test::GameWindows;
using qv::test::Narrow;

std::wstring GamePrefix() { return qv::ToWide(qv::site::URL_GAME_PREFIX); }

class GameHandlers : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartLauncher());
    m_strAddress = GamePrefix() + L"/gh/play?id=3";
    m_pGame = EnterGame(qv::ToUtf16(m_strAddress));
    ASSERT_NE(m_pGame, nullptr);
    m_pSink = GameBrowserSink(m_pGame, 10000);
    ASSERT_NE(m_pSink, nullptr) << "the game browser's object";
  }
  void TearDown() override {
    if (m_pSink) m_pSink->Release();
    ShutDownLauncher();
  }

  CGameWnd* m_pGame = nullptr;
  std::wstring m_strAddress;
  IDispatch* m_pSink = nullptr;
};

// Every request is cancelled; a web address opens Internet Explorer maximised, game addresses
// included; whatever else a page asks for (a switch, a file or UNC address, a script) opens
// nothing.
TEST_F(GameHandlers, EveryNewWindowRequestIsCancelledAndOnlyWebAddressesOpenInternetExplorerMaximised) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  const struct {
    const char* label;
    std::wstring address;
    bool opens;
  } cases[] = {
      {"the game address itself", m_strAddress, true},
      {"a kiosk switch", L"-k", false},
      {"a file address to a share", L"file://evil.invalid/share/x.hta", false},
      {"a UNC path", L"\\\\evil.invalid\\share\\x.exe", false},
      {"a script address", L"javascript:alert(1)", false},
      {"an empty address", L"", false},
      {"another game address", GamePrefix() + L"/gh/other?server=2", true},
      {"the forum", qv::ToWide(qv::site::URL_FORUM), true},
  };
  HWND g = m_pGame->GetHWND();
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(qv::test::FireNewWindow3(m_pSink, c.address, m_strAddress, &cancel), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE) << "the control never opens a window of its own";
    if (c.opens) {
      expected.push_back(Narrow(c.address));
      // One at a time: a start a refused row caused would be recorded before this one.
      auto starts = standin.WaitForStarts(expected.size(), 10000);
      ASSERT_EQ(starts.size(), expected.size()) << "one Internet Explorer per request";
      EXPECT_EQ(starts.back().show, SW_SHOWMAXIMIZED);
      ASSERT_EQ(starts.back().args.size(), 1u);
      EXPECT_EQ(starts.back().args[0], expected.back()) << "the start in this place";
    }
    EXPECT_EQ(GameWindows().size(), 1u) << "no second game window";
    EXPECT_TRUE(IsWindow(g));
    EXPECT_FALSE(IsWindowVisible(m_pLogin->GetHWND())) << "the game stage goes on";
  }
  std::vector<std::string> got;
  for (const auto& s : standin.WaitForStarts(expected.size() + 1, 200)) got.push_back(s.args.empty() ? "" : s.args[0]);
  EXPECT_EQ(got, expected) << "every start, in order";
}

// NewWindow2 is the new-window path of a browser without NewWindow3 (IE 6 before XP SP2): it is
// cancelled and opens nothing (it has no address). Where NewWindow3 comes too, in either order,
// each request is decided once: one Internet Explorer per request, game addresses included.
TEST_F(GameHandlers, NewWindow2AndNewWindow3DecideEachRequestOnce) {
  CWebBrowserUI* browser = m_pGame->Browser();
  const bool firesNewWindow3 = browser->FiresNewWindow3();
  const std::vector<qv::test::NewWindowRequest> requests = {
      {"NewWindow2 alone", false, "2", L"", false},
      {"NewWindow2 then NewWindow3", true, "23", GamePrefix() + L"/gh/pair?1", true},
      {"NewWindow3 then NewWindow2", true, "32", GamePrefix() + L"/gh/pair?2", true},
      {"NewWindow3 then NewWindow2 on a browser without NewWindow3", false, "32",
       qv::ToWide(qv::site::URL_FORUM) + L"?3", true},
  };
  HWND g = m_pGame->GetHWND();
  qv::test::ExpectNewWindowRequestsDecidedOnce(
      m_pSink, [&](bool fires) { browser->SetFiresNewWindow3(fires); }, requests, m_strAddress,
      [&] {
        EXPECT_EQ(GameWindows().size(), 1u) << "no second game window";
        EXPECT_TRUE(IsWindow(g));
      });
  browser->SetFiresNewWindow3(firesNewWindow3);
}

// No menu anywhere in the game page, text fields included: every ShowContextMenu is S_OK.
TEST_F(GameHandlers, NoContextMenuAnywhereTextFieldsIncluded) {
  IDocHostUIHandler* ui = qv::test::DocHostUIHandlerOf(m_pSink);
  ASSERT_NE(ui, nullptr);
  const struct {
    const char* label;
    DWORD id;
  } cases[] = {
      {"page", CONTEXT_MENU_DEFAULT},    {"picture", CONTEXT_MENU_IMAGE},        {"text field", CONTEXT_MENU_CONTROL},
      {"table", CONTEXT_MENU_TABLE},     {"selection", CONTEXT_MENU_TEXTSELECT}, {"link", CONTEXT_MENU_ANCHOR},
      {"unknown", CONTEXT_MENU_UNKNOWN}, {"scroll bar", CONTEXT_MENU_VSCROLL},
  };
  for (const auto& c : cases) {
    POINT pt{40, 30};
    EXPECT_EQ(ui->ShowContextMenu(c.id, &pt, nullptr, nullptr), S_OK) << c.label << " (" << c.id << ")";
  }
  ui->Release();
}

TEST_F(GameHandlers, HostInfoIsDpiAwareWithoutBorderOrScrollBarsAndTheDefaultDoubleClick) {
  qv::test::ExpectLauncherHostInfo(m_pSink);
}

}  // namespace
