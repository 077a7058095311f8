// Links open Internet Explorer with the address as its one argument and the caller's show command.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell_open_win.h"
#include "tools/testsupport/iexplore_standin_win.h"
#include "tools/testsupport/window_query_win.h"

namespace {

std::string Utf8(const std::wstring& s) { return qvtest::Narrow(s); }

TEST(OpenInInternetExplorer, HostileAddressesArriveAsOneEqualArgument) {
  qvtest::IexploreStandIn standin;
  ASSERT_TRUE(standin.ok());
  const struct {
    const wchar_t* label;
    const wchar_t* address;
    int show;
  } cases[] = {
      {L"plain", L"http://127.0.0.1/pay.html", SW_SHOWMAXIMIZED},
      {L"normal window", L"http://127.0.0.1/forum.php", SW_SHOWNORMAL},
      {L"quotes and a switch", L"http://x/\" -k \"y", SW_SHOWMAXIMIZED},
      {L"backslash before quote", L"http://x/a\\\"b", SW_SHOWMAXIMIZED},
      {L"spaces and tab", L"http://x/a b\tc", SW_SHOWMAXIMIZED},
      {L"leading dash", L"-private", SW_SHOWMAXIMIZED},
      {L"trailing backslashes", L"http://x/a\\\\", SW_SHOWMAXIMIZED},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    OpenInInternetExplorer(c.address, c.show);
    // One at a time, so the log's order is the cases' order.
    auto starts = standin.WaitForStarts(++n, 10000);
    ASSERT_EQ(starts.size(), n) << Utf8(c.label);
    const auto& s = starts.back();
    EXPECT_EQ(s.show, c.show) << Utf8(c.label);
    ASSERT_EQ(s.args.size(), 1u) << Utf8(c.label);
    EXPECT_EQ(s.args[0], Utf8(c.address)) << Utf8(c.label);
  }
}

}  // namespace
