// The control names the launcher's windows look up in their layouts, and the table of them by
// layout file: what the skin must keep for each window to work. The windows find their controls
// by these constants, skincheck reports a name of the table that a layout lacks (or gives to a
// control of another class), and the skinning manual's table of needed names is held against
// this one by skintools/manual_test.py. Portable: no Windows headers.
#pragma once
#include <string_view>

#include "toolkit/layout/system_buttons.h"

namespace qv::skin {

// login.xml: the four link buttons over the background.
inline constexpr std::u16string_view kLoginHomeButton = u"btn_gwsy";
inline constexpr std::u16string_view kLoginRechargeButton = u"btn_zhcz";
inline constexpr std::u16string_view kLoginServiceButton = u"btn_kfzx";
inline constexpr std::u16string_view kLoginForumButton = u"btn_wjlt";
// web.xml and GameWnd.xml: the browser.
inline constexpr std::u16string_view kBrowser = u"web";
// GameWnd.xml: the title bar.
inline constexpr std::u16string_view kGameTitleLabel = u"label_title";
inline constexpr std::u16string_view kGameRechargeButton = u"option_cz";
inline constexpr std::u16string_view kGameHomeButton = u"option_gw";
inline constexpr std::u16string_view kGameForumButton = u"option_lt";
inline constexpr std::u16string_view kGameServiceButton = u"option_kf";
inline constexpr std::u16string_view kGameSettingsButton = u"option_set";
inline constexpr std::u16string_view kGameHideButton = u"btn_hide";
// TipWnd.xml: the fading notice.
inline constexpr std::u16string_view kTipBackground = u"bk";
inline constexpr std::u16string_view kTipTextLabel = u"label_text";
// NoticeWnd.xml: the notice of a page that could not load.
inline constexpr std::u16string_view kNoticeRetryButton = u"btn_retry";

// One name a window needs: the layout file, the control's name, the element it must be (a
// "Label" may also be a Button, which draws text the same way; "Control" is any control), and
// what the window does with it.
struct NeededControl {
  std::string_view layout;
  std::u16string_view name;
  std::string_view element;
  std::string_view role;
};

inline constexpr NeededControl kNeededControls[] = {
    {"login.xml", kLoginHomeButton, "Button", "opens the official home page in Internet Explorer"},
    {"login.xml", kLoginRechargeButton, "Button", "opens the recharge page in Internet Explorer"},
    {"login.xml", kLoginServiceButton, "Button", "opens the customer-service page in Internet Explorer"},
    {"login.xml", kLoginForumButton, "Button", "opens the player forum in Internet Explorer"},
    {"login.xml", qv::layout::kSysMinButton, "Button", "minimises the login window"},
    {"login.xml", qv::layout::kSysCloseButton, "Button", "ends the launcher"},
    {"web.xml", kBrowser, "WebBrowser",
     "shows the game site's login page; its navigation to the game opens the "
     "game window"},
    {"GameWnd.xml", kGameTitleLabel, "Label",
     "shows the game page's title; its row of the root layout is the "
     "title bar that fullscreen hides"},
    {"GameWnd.xml", kGameRechargeButton, "Button", "opens the recharge page in Internet Explorer"},
    {"GameWnd.xml", kGameHomeButton, "Button", "opens the official home page in Internet Explorer"},
    {"GameWnd.xml", kGameForumButton, "Button", "opens the player forum in Internet Explorer"},
    {"GameWnd.xml", kGameServiceButton, "Button", "opens the customer-service page in Internet Explorer"},
    {"GameWnd.xml", kGameSettingsButton, "Button", "opens the settings menu (刷新, 清理缓存)"},
    {"GameWnd.xml", kGameHideButton, "Button", "hides the game window to the notification area"},
    {"GameWnd.xml", qv::layout::kSysMinButton, "Button", "minimises the game window"},
    {"GameWnd.xml", qv::layout::kSysMaxButton, "Button", "maximises the game window (hidden while maximised)"},
    {"GameWnd.xml", qv::layout::kSysRestoreButton, "Button",
     "restores the maximised game window (hidden at "
     "first, shown while maximised)"},
    {"GameWnd.xml", qv::layout::kSysCloseButton, "Button",
     "asks \"确定要退出《Quorvane》吗？\" and closes the "
     "game window"},
    {"GameWnd.xml", kBrowser, "WebBrowser", "shows the game page"},
    {"TipWnd.xml", kTipBackground, "Control", "takes the notice's background colour"},
    {"TipWnd.xml", kTipTextLabel, "Label", "shows the notice's text (\"IE缓存清理完毕\")"},
    {"NoticeWnd.xml", kNoticeRetryButton, "Button", "checks at once whether the site answers (\"重试\")"},
};

}  // namespace qv::skin
