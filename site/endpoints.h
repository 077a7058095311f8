// The launcher's web addresses and the rule that recognises a game entry.
// Portable: builds natively for the tests and for Windows, where char16_t text is the
// same UTF-16 as wchar_t (see toolkit/base/wide.h).
#pragma once
#include <string_view>

#include "site/hosts_config.h"
#include "skin/layout_names.h"

namespace qv::site {

// The scheme of every address with its "://": "http://" unless the build chose https for all
// hosts (QV_URL_SCHEME). Whoever takes an address apart or checks a host (the title fetch, the
// reachability check) takes the scheme from here or from the address itself.
inline constexpr char16_t kUrlScheme[] = u"" QV_URL_SCHEME_TEXT;
// Whether the addresses go over TLS.
inline constexpr bool kUrlSchemeIsSecure = sizeof(QV_URL_SCHEME_TEXT) == sizeof("https://");

// Each address is the scheme, a host (a build setting, may carry a port) and a path.
inline constexpr char16_t URL_LOGIN_PAGE[] = u"" QV_URL_SCHEME_TEXT QV_HOST_GAMESITE_TEXT u"/client_login.php";
inline constexpr char16_t URL_GAME_PREFIX[] = u"" QV_URL_SCHEME_TEXT QV_HOST_GAMERES_TEXT u"/game";
inline constexpr char16_t URL_HOME[] = u"" QV_URL_SCHEME_TEXT QV_HOST_GAMESITE_TEXT;  // no path, no trailing slash
inline constexpr char16_t URL_RECHARGE[] = u"" QV_URL_SCHEME_TEXT QV_HOST_PORTAL_TEXT u"/pay.html";
inline constexpr char16_t URL_SERVICE[] = u"" QV_URL_SCHEME_TEXT QV_HOST_PORTAL_TEXT u"/customers.html";
inline constexpr char16_t URL_FORUM[] = u"" QV_URL_SCHEME_TEXT QV_HOST_FORUM_TEXT u"/forum.php";

// True when the complete game-entry prefix occurs anywhere in the address, position 0
// included. Letter case counts and nothing is decoded or trimmed first, so a prefix in
// capitals or with percent escapes is not a game entry.
bool IsGameEntryAddress(std::u16string_view address);

// The buttons of the login and the game window that open a page of the site in Internet
// Explorer, by the name the window's layout gives them, with the name a screen reader says for a
// button whose picture carries its words (the login window's link buttons have no text).
struct SiteButton {
  std::u16string_view name;
  const char16_t* address;
  std::u16string_view label;
};
inline constexpr SiteButton kSiteButtons[] = {
    // login window
    {qv::skin::kLoginHomeButton, URL_HOME, u"官网首页"},
    {qv::skin::kLoginRechargeButton, URL_RECHARGE, u"账号充值"},
    {qv::skin::kLoginServiceButton, URL_SERVICE, u"客服中心"},
    {qv::skin::kLoginForumButton, URL_FORUM, u"玩家论坛"},
    // game window
    {qv::skin::kGameHomeButton, URL_HOME, u"官网首页"},
    {qv::skin::kGameRechargeButton, URL_RECHARGE, u"账号充值"},
    {qv::skin::kGameServiceButton, URL_SERVICE, u"客服中心"},
    {qv::skin::kGameForumButton, URL_FORUM, u"玩家论坛"},
};

// The page that the button of this name opens, or null for any other name.
const char16_t* SiteButtonAddress(std::u16string_view name);
// The spoken name of the button of this name, or empty for any other name.
std::u16string_view SiteButtonLabel(std::u16string_view name);

}  // namespace qv::site
