// The login pane's browser handler driven through the real event path: NewWindow3 and
// BeforeNavigate2 invoked on the pane browser's own DWebBrowserEvents2 sink, the document's host
// questions asked through the sink's IDocHostUIHandler. Pages do not render under Wine (no HTML
// engine), so no page can raise these events itself.
#include <windows.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/endpoints.h"
#include "app/launcher_win.h"
#include "toolkit/base/wide.h"
#include "game/game_wnd.h"
#include "login/login_wnd.h"
#include "login/web_wnd.h"
#include "testing/testsupport/browser_events_win.h"
#include "testing/testsupport/iexplore_standin_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/message_box_win.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/win_test_util.h"
#include "testing/testsupport/window_query_win.h"

namespace {

using qv::test::GameWindows;
using qv::test::Narrow;

// The game-resource host's addresses: the prefix itself, and the host alone.
std::wstring GamePrefix() { return qv::ToWide(qv::site::URL_GAME_PREFIX); }
std::wstring GameHost() {
  std::wstring p = GamePrefix();
  return p.substr(0, p.find(L'/', 7));
}

class PaneHandlers : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    qv::test::ResetServer("/client_login.php");
    ASSERT_TRUE(StartLauncher());
    ASSERT_TRUE(qv::test::PumpUntil([&] { return Browser() && Browser()->GetWebBrowser2(); }, 10000))
        << "the pane's browser object";
    m_pSink = Browser()->GetEventSink();
    ASSERT_NE(m_pSink, nullptr);
    ASSERT_TRUE(qv::test::PumpUntil([&] { return IsWindowVisible(m_pLogin->PaneWindow()) != FALSE; }, 5000));
  }
  void TearDown() override {
    if (m_pSink) m_pSink->Release();
    ShutDownLauncher();
  }
  CWebBrowserUI* Browser() const {
    HWND h = m_pLogin->PaneWindow();
    auto* pane = h ? static_cast<CWebWnd*>(CWindowWnd::FromHandle(h)) : nullptr;
    return pane ? pane->m_pBrowser : nullptr;
  }

  IDispatch* m_pSink = nullptr;
};

TEST_F(PaneHandlers, NewWindowRequestsAreCancelledAndOnlyWebAddressesOtherThanTheGamesReachInternetExplorer) {
  qv::test::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  struct Case {
    const char* label;
    std::wstring address;
    bool opens;
  };
  // The rows that open nothing come first: a start they caused would be recorded before the later
  // rows' starts that the test waits for.
  const Case cases[] = {
      {"game address", GamePrefix() + L"/wh/popup?id=1", false},
      {"a kiosk switch", L"-k", false},
      {"a file address to a share", L"file://evil.invalid/share/x.hta", false},
      {"a UNC path", L"\\\\evil.invalid\\share\\x.exe", false},
      {"a script address", L"javascript:alert(1)", false},
      {"a web scheme without a host", L"http:///wh/x.hta", false},
      {"game prefix in the query", GameHost() + L"/wh/go?next=" + GamePrefix() + L"/x", false},
      {"page of the game host", GameHost() + L"/wh/help.html", true},
      {"prefix in capitals", GameHost() + L"/GAME/wh/upper", true},
      {"recharge page", qv::ToWide(qv::site::URL_RECHARGE), true},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t gamesBefore = GameWindows().size();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(qv::test::FireNewWindow3(m_pSink, c.address, qv::ToWide(qv::site::URL_LOGIN_PAGE), &cancel), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE) << "the control never opens a window of its own";
    EXPECT_EQ(GameWindows().size(), gamesBefore) << "a new-window request never enters the game";
    EXPECT_TRUE(IsWindowVisible(m_pLogin->GetHWND()));
    EXPECT_TRUE(IsWindowVisible(m_pLogin->PaneWindow())) << "the pane keeps its page";
    if (c.opens) {
      expected.push_back(Narrow(c.address));
      auto starts = standin.WaitForStarts(expected.size(), 10000);
      ASSERT_EQ(starts.size(), expected.size());
    }
  }
  auto starts = standin.WaitForStarts(expected.size(), 10000);
  ASSERT_EQ(starts.size(), expected.size()) << "one Internet Explorer per address other than the game's";
  for (size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(starts[i].show, SW_SHOWMAXIMIZED);
    ASSERT_EQ(starts[i].args.size(), 1u);
    EXPECT_EQ(starts[i].args[0], expected[i]);
  }
}

// NewWindow2 is the new-window path of a browser without NewWindow3 (IE 6 before XP SP2): it is
// cancelled and opens nothing (it has no address). Where NewWindow3 comes too, in either order,
// each request is decided once: a web address opens one Internet Explorer, a game address none.
TEST_F(PaneHandlers, NewWindow2AndNewWindow3DecideEachRequestOnce) {
  const bool firesNewWindow3 = Browser()->FiresNewWindow3();
  const std::wstring page = GameHost() + L"/wh/pair.html";
  const std::vector<qv::test::NewWindowRequest> requests = {
      {"NewWindow2 alone", false, "2", L"", false},
      {"NewWindow2 then NewWindow3, a game address", true, "23", GamePrefix() + L"/wh/pair?1", false},
      {"NewWindow3 then NewWindow2, a game address", true, "32", GamePrefix() + L"/wh/pair?2", false},
      {"NewWindow2 then NewWindow3, a web page", true, "23", page + L"?3", true},
      {"NewWindow3 then NewWindow2, a web page", true, "32", page + L"?4", true},
      {"NewWindow3 then NewWindow2 on a browser without NewWindow3", false, "32", page + L"?5", true},
  };
  const size_t gamesBefore = GameWindows().size();
  qv::test::ExpectNewWindowRequestsDecidedOnce(
      m_pSink, [&](bool fires) { Browser()->SetFiresNewWindow3(fires); }, requests,
      qv::ToWide(qv::site::URL_LOGIN_PAGE),
      [&] {
        EXPECT_EQ(GameWindows().size(), gamesBefore) << "a new-window request never enters the game";
        EXPECT_TRUE(IsWindowVisible(m_pLogin->PaneWindow())) << "the pane keeps its page";
      });
  Browser()->SetFiresNewWindow3(firesNewWindow3);
}

// The menu identifiers of the document's ShowContextMenu: only form controls get the browser's
// own menu (E_NOTIMPL); every other place gets none (S_OK).
TEST_F(PaneHandlers, ContextMenuOnlyOnFormControls) {
  IDocHostUIHandler* ui = qv::test::DocHostUIHandlerOf(m_pSink);
  ASSERT_NE(ui, nullptr);
  const struct {
    const char* label;
    DWORD id;
    HRESULT expected;
  } cases[] = {
      {"page", CONTEXT_MENU_DEFAULT, S_OK},
      {"picture", CONTEXT_MENU_IMAGE, S_OK},
      {"text field", CONTEXT_MENU_CONTROL, E_NOTIMPL},
      {"table", CONTEXT_MENU_TABLE, S_OK},
      {"selection", CONTEXT_MENU_TEXTSELECT, S_OK},
      {"link", CONTEXT_MENU_ANCHOR, S_OK},
      {"unknown", CONTEXT_MENU_UNKNOWN, S_OK},
      {"scroll bar", CONTEXT_MENU_VSCROLL, S_OK},
  };
  for (const auto& c : cases) {
    POINT pt{40, 30};
    EXPECT_EQ(ui->ShowContextMenu(c.id, &pt, nullptr, nullptr), c.expected) << c.label << " (" << c.id << ")";
  }
  ui->Release();
}

TEST_F(PaneHandlers, HostInfoIsDpiAwareWithoutBorderOrScrollBarsAndTheDefaultDoubleClick) {
  qv::test::ExpectLauncherHostInfo(m_pSink);
}

// A frame of the login page navigating is intercepted like the page itself.
TEST_F(PaneHandlers, FrameNavigationToAGameAddressIsInterceptedLikeTheTopLevelOne) {
  qv::test::FrameDispatch frame;
  IDispatch* top = nullptr;
  ASSERT_EQ(Browser()->GetWebBrowser2()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&top)), S_OK);
  ASSERT_NE(static_cast<IDispatch*>(&frame), top);
  top->Release();
  struct Case {
    const char* label;
    std::wstring address;
    bool entersGame;
  };
  const Case cases[] = {
      {"frame to a page of the site", GameHost() + L"/wh/frame.html", false},
      {"frame to the game", GamePrefix() + L"/wh/frame?id=7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t before = GameWindows().size();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(qv::test::FireBeforeNavigate2(m_pSink, &frame, c.address, &cancel), S_OK);
    EXPECT_EQ(cancel, c.entersGame ? VARIANT_TRUE : VARIANT_FALSE);
    ASSERT_EQ(GameWindows().size(), before + (c.entersGame ? 1 : 0)) << "the game window opened within the event";
    if (c.entersGame) {
      ASSERT_NE(m_pLogin->GameWindow(), nullptr);
      EXPECT_EQ(m_pLogin->GameWindow()->GameUrl(), c.address);
      EXPECT_FALSE(IsWindowVisible(m_pLogin->GetHWND()));
    }
  }
}

// Back from the game, the pane shows the page it had: the login page is not requested again.
TEST_F(PaneHandlers, ClosingTheGameWindowBringsThePaneBackWithoutReloadingIt) {
  ASSERT_TRUE(qv::test::WaitForRequest("/client_login.php", 10000));
  ASSERT_EQ(qv::test::RecordedRequests("/client_login.php").size(), 1u);
  Browser()->Navigate((GamePrefix() + L"/wh/back").c_str());
  ASSERT_TRUE(qv::test::PumpUntil([&] { return m_pLogin->GameWindow() != nullptr; }, 5000)) << "the game window";
  HWND g = m_pLogin->GameWindow()->GetHWND();
  ASSERT_FALSE(IsWindowVisible(m_pLogin->PaneWindow()));
  // Listens beside the pane's own handler once the game address's navigation is over.
  ASSERT_TRUE(qv::test::PumpQueued());
  qv::test::BrowserEventRecorder pane(Browser()->GetWebBrowser2());
  ASSERT_TRUE(pane.advised()) << "a second sink on the pane browser's events";
  {
    qv::test::MessageBoxAnswerer yes(IDYES);
    SendMessageW(g, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(yes.Join().seen);
  }
  ASSERT_TRUE(qv::test::PumpUntil([&] { return !IsWindow(g) && IsWindowVisible(m_pLogin->PaneWindow()); }, 5000))
      << "the pane shows again";
  EXPECT_TRUE(IsWindowVisible(m_pLogin->GetHWND()));
  // A reload begins as a navigation of the pane's browser on this thread, and only then does its
  // request leave from a thread of the browser's own: once everything queued here is handled and
  // no navigation began, no request for the page can follow.
  ASSERT_TRUE(qv::test::PumpQueued());
  EXPECT_EQ(pane.NavigationsBegun(), 0) << "the pane's browser began a navigation after the game window went";
  EXPECT_EQ(qv::test::RecordedRequests("/client_login.php").size(), 1u) << "the login page was requested again";
}

}  // namespace
