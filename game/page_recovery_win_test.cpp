// The game page's recovery through the real event path: NavigateError and NavigateComplete2 fed
// to the game browser's own DWebBrowserEvents2 sink (pages do not render under Wine, so no page
// raises them itself), the launcher's check seen at the tests' loopback server.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/launcher_win.h"
#include "game/game_wnd.h"
#include "login/login_wnd.h"
#include "site/endpoints.h"
#include "site/messages.h"
#include "toolkit/base/wide.h"
#include "testing/testsupport/browser_events_win.h"
#include "testing/testsupport/launcher_fixture_win.h"
#include "testing/testsupport/test_server_win.h"
#include "testing/testsupport/win_test_util.h"

namespace {

constexpr LONG kCannotConnect = static_cast<LONG>(0x800C0004);

class GamePageRecovery : public qv::test::LauncherTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartLauncher());
    qv::test::ResetServer("/game/pr/");
    m_strAddress = qv::ToWide(qv::site::URL_GAME_PREFIX) + L"/pr/play?id=1";
    m_pGame = EnterGame(qv::ToUtf16(m_strAddress));
    ASSERT_NE(m_pGame, nullptr);
    m_pSink = GameBrowserSink(m_pGame, 10000);
    ASSERT_NE(m_pSink, nullptr) << "the game browser's object";
    m_pTop = m_pGame->Browser()->GetWebBrowser2();
    // The window's own navigation is made and has ended (under Wine in NavigateError, with a status
    // that says the page was delivered).
    ASSERT_TRUE(qv::test::WaitForRequest("/game/pr/play", 10000));
    qv::test::PumpUntil([] { return false; }, 1000);
  }
  void TearDown() override {
    if (m_pSink) m_pSink->Release();
    ShutDownLauncher();
  }
  size_t Count(const char* method) {
    size_t n = 0;
    for (const auto& r : qv::test::RecordedRequests("/game/pr/play"))
      if (r.method == method) ++n;
    return n;
  }

  CGameWnd* m_pGame = nullptr;
  std::wstring m_strAddress;
  IDispatch* m_pSink = nullptr;
  IWebBrowser2* m_pTop = nullptr;
};

TEST_F(GamePageRecovery, AFailedGamePageIsCheckedWithHeadAndLoadedAgainOnce) {
  const size_t gets = Count("GET");
  ASSERT_EQ(Count("HEAD"), 0u);
  EXPECT_EQ(qv::test::FireNavigateError(m_pSink, m_pTop, m_strAddress, kCannotConnect), S_OK);
  ASSERT_TRUE(qv::test::PumpUntil([&] { return Count("HEAD") == 1 && Count("GET") == gets + 1; }, 10000))
      << "HEAD " << Count("HEAD") << ", GET " << Count("GET") << " (before: " << gets << ")";
  qv::test::PumpUntil([] { return false; }, 3000);
  EXPECT_EQ(Count("HEAD"), 1u) << "one check";
  EXPECT_EQ(Count("GET"), gets + 1) << "one navigation per recovery";
  for (const auto& r : qv::test::RecordedRequests("/game/pr/play"))
    if (r.method == "HEAD") {
      EXPECT_NE(r.raw.find("User-Agent: Quorvane-ReachabilityCheck/1.0\r\n"), std::string::npos) << r.raw;
    }
  EXPECT_EQ(m_pGame->NoticeWindow(), nullptr) << "the site answered: no notice";
}

TEST_F(GamePageRecovery, ALoadedGamePageIsNeverLoadedAgain) {
  // A navigation of the page that completes, as the browser reports one that loaded.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  EXPECT_EQ(qv::test::FireBeforeNavigate2(m_pSink, m_pTop, m_strAddress, &cancel), S_OK);
  EXPECT_EQ(qv::test::FireNavigateComplete2(m_pSink, m_pTop, m_strAddress), S_OK);
  const size_t gets = Count("GET");
  EXPECT_EQ(qv::test::FireNavigateError(m_pSink, m_pTop, m_strAddress, kCannotConnect), S_OK);
  qv::test::PumpUntil([] { return false; }, 3000);
  EXPECT_EQ(Count("HEAD"), 0u) << "no check";
  EXPECT_EQ(Count("GET"), gets) << "no navigation";
  EXPECT_EQ(m_pGame->NoticeWindow(), nullptr);
}

TEST_F(GamePageRecovery, AFrameThatFailsStartsNothing) {
  qv::test::FrameDispatch frame;
  const size_t gets = Count("GET");
  EXPECT_EQ(qv::test::FireNavigateError(m_pSink, &frame, m_strAddress, kCannotConnect), S_OK);
  qv::test::PumpUntil([] { return false; }, 3000);
  EXPECT_EQ(Count("HEAD"), 0u);
  EXPECT_EQ(Count("GET"), gets);
}

}  // namespace
