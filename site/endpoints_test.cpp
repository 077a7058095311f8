/*
 * Checks the game-entry match, the make-up of the site addresses and the button lookup for
 * whatever scheme and hosts the build chose. Expected values are therefore derived from the URL
 * constants, while paths and button names are spelled out.
 */
#include "site/endpoints.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::site;

namespace {

// Code units from 0x80 up become '?', so two texts that differ only in such characters would
// compare equal after this.
std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

struct MatchCase {
  const char* label;
  std::u16string address;
  bool expected;
};

TEST(GameEntryMatch, Table) {
  const std::u16string prefix = URL_GAME_PREFIX;
  std::u16string upper = prefix;
  // Only a to z are raised; digits, dots and slashes stay, so letter case is the sole difference
  // from the real prefix.
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  std::u16string encoded = prefix;  // "/game" written as "/%67ame"
  // The last "/game" is the path. A host that begins with "game" would give an earlier match,
  // starting at the second slash of "://". 0x67 is "g", so decoding would restore the prefix.
  encoded.replace(encoded.rfind(u"/game"), 5, u"/%67ame");

  const MatchCase cases[] = {
      {"prefix alone, at position 0", prefix, true},
      {"prefix followed by a path and query", prefix + u"/start.php?sid=42", true},
      {"prefix inside the query string", u"http://elsewhere.example/go?to=" + prefix, true},
      {"prefix after text", u"xx" + prefix, true},
      {"prefix in other letter case", upper + u"/start", false},
      {"percent-encoded prefix", encoded + u"/start", false},
      {"prefix cut short by one character", prefix.substr(0, prefix.size() - 1), false},
      {"empty address", u"", false},
      {"login page", URL_LOGIN_PAGE, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGameEntryAddress(c.address), c.expected) << c.label << ": address \"" << Narrow(c.address) << "\"";
  }
}

TEST(Endpoints, Shape) {
  const std::u16string scheme = kUrlScheme;
  EXPECT_TRUE(scheme == u"http://" || scheme == u"https://") << Narrow(scheme);
  EXPECT_EQ(kUrlSchemeIsSecure, scheme == u"https://");
  const std::u16string home = URL_HOME;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // starts-with test.
  EXPECT_EQ(home.rfind(scheme, 0), 0u);
  // The search begins after the scheme, whose own slashes would otherwise be found.
  EXPECT_EQ(home.find(u'/', scheme.size()), std::u16string::npos) << "the home page address has no path";
  const std::pair<const char16_t*, const char16_t*> paths[] = {{URL_LOGIN_PAGE, u"/client_login.php"},
                                                               {URL_GAME_PREFIX, u"/game"},
                                                               {URL_RECHARGE, u"/pay.html"},
                                                               {URL_SERVICE, u"/customers.html"},
                                                               {URL_FORUM, u"/forum.php"}};
  for (const auto& [url, path] : paths) {
    std::u16string u = url;
    // Stops the test before the subtraction below could wrap around on an address shorter than its
    // path.
    ASSERT_GT(u.size(), std::u16string(path).size());
    EXPECT_EQ(u.substr(u.size() - std::u16string(path).size()), path) << Narrow(u);
    EXPECT_EQ(u.rfind(scheme, 0), 0u) << "every address has the build's scheme: " << Narrow(u);
  }
  // Same host role, same host.
  EXPECT_EQ(std::u16string(URL_LOGIN_PAGE).find(URL_HOME), 0u);
  const std::u16string recharge = URL_RECHARGE, service = URL_SERVICE;
  // "/pay.html" has 9 characters and "/customers.html" 15; what remains of each address is the
  // scheme and the host.
  EXPECT_EQ(recharge.substr(0, recharge.size() - 9), service.substr(0, service.size() - 15));
}

TEST(SiteButtons, AddressByName) {
  const struct {
    const char* label;
    std::u16string_view name;
    const char16_t* expected;
  } cases[] = {
      {"login home", u"btn_gwsy", URL_HOME},       {"login recharge", u"btn_zhcz", URL_RECHARGE},
      {"login service", u"btn_kfzx", URL_SERVICE}, {"login forum", u"btn_wjlt", URL_FORUM},
      {"game home", u"option_gw", URL_HOME},       {"game recharge", u"option_cz", URL_RECHARGE},
      {"game service", u"option_kf", URL_SERVICE}, {"game forum", u"option_lt", URL_FORUM},
      {"settings button", u"option_set", nullptr}, {"close button", u"btn_sys_close", nullptr},
      {"case counts", u"BTN_GWSY", nullptr},       {"empty name", u"", nullptr},
  };
  for (const auto& c : cases) {
    const char16_t* got = SiteButtonAddress(c.name);
    // A null address is turned into "(none)", so it can be compared and printed like any other
    // result.
    EXPECT_EQ(got ? Narrow(got) : "(none)", c.expected ? Narrow(c.expected) : "(none)") << c.label;
  }
}

}  // namespace
