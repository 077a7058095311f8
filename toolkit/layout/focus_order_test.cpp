// The Tab order and the accessible children of the four shipped layouts (copies under testdata/),
// built and placed without windows, and how focus, hover, press, hiding and disabling show in them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/events.h"
#include "toolkit/layout/focus_order.h"
#include "toolkit/layout/test_util.h"

namespace qv::layout {
namespace {

using qv::test::ReadFixture;
using qv::test::RectText;
using qv::test::Window;

// Names a program might give by layout name; stands in for the launcher's table of site buttons.
std::u16string TestNames(std::u16string_view name) {
  if (name == u"btn_gwsy") return u"官网首页";
  if (name == u"btn_zhcz") return u"账号充值";
  if (name == u"label_title") return u"unused: the title has a text";
  return {};
}

std::string NamesOf(const std::vector<CButtonUI*>& order) {
  std::string s;
  for (CButtonUI* b : order) s += (s.empty() ? "" : " ") + Utf16ToUtf8(b->GetName());
  return s;
}

const char* RoleText(AccessibleRole r) {
  switch (r) {
    case AccessibleRole::PushButton: return "button";
    case AccessibleRole::StaticText: return "text";
    case AccessibleRole::Client: return "client";
    case AccessibleRole::Alert: return "alert";
  }
  return "?";
}

// One line per child: id, role, layout name, accessible name, rectangle, state letters
// (F focused, H hot, P pressed, U unavailable, I invisible, T reachable by Tab).
std::string ChildrenText(CControlUI* root, const AccessibleNameFn& names) {
  std::string s;
  int id = 0;
  for (CControlUI* c : AccessibleControls(root)) {
    AccessibleChild a = DescribeAccessible(c, names);
    std::string state;
    const std::pair<uint32_t, char> bits[] = {{kAccFocused, 'F'},     {kAccHot, 'H'},       {kAccPressed, 'P'},
                                              {kAccUnavailable, 'U'}, {kAccInvisible, 'I'}, {kAccFocusable, 'T'}};
    for (auto [bit, letter] : bits)
      if (a.state & bit) state += letter;
    s += "\n" + std::to_string(++id) + " " + RoleText(a.role) + " " + Utf16ToUtf8(c->GetName()) + " \"" +
         Utf16ToUtf8(a.name) + "\" " + RectText(a.rect) + " " + state + (a.hasDefaultAction ? " Press" : "");
  }
  return s;
}

struct LayoutCase {
  const char* label;
  const char* file;
  const char* tabOrder;
  const char* children;
};

const LayoutCase kLayouts[] = {
    {"login window", "login.xml", "btn_gwsy btn_zhcz btn_kfzx btn_wjlt btn_sys_min btn_sys_close",
     "\n1 button btn_gwsy \"官网首页\" (298,128) 130x43 T Press"
     "\n2 button btn_zhcz \"账号充值\" (428,128) 130x43 T Press"
     "\n3 button btn_kfzx \"\" (558,128) 130x43 T Press"
     "\n4 button btn_wjlt \"\" (688,128) 130x43 T Press"
     "\n5 button btn_sys_min \"最小化\" (836,136) 32x32 T Press"
     "\n6 button btn_sys_close \"关闭\" (846,103) 35x35 T Press"},
    // The restore button is hidden by the layout here (the window base hides it as well).
    {"game window", "GameWnd.xml",
     "option_cz option_gw option_lt option_kf option_set btn_hide btn_sys_min btn_sys_max btn_sys_close",
     "\n1 text label_title \"Quorvane\" (40,0) 200x34 "
     "\n2 button option_cz \"充值\" (460,3) 60x28 T Press"
     "\n3 button option_gw \"官网\" (520,3) 60x28 T Press"
     "\n4 button option_lt \"论坛\" (580,3) 60x28 T Press"
     "\n5 button option_kf \"客服\" (640,3) 60x28 T Press"
     "\n6 button option_set \"设置\" (700,3) 60x28 T Press"
     "\n7 button btn_hide \"隐藏到托盘\" (784,3) 29x28 T Press"
     "\n8 button btn_sys_min \"最小化\" (813,3) 29x28 T Press"
     "\n9 button btn_sys_max \"最大化\" (842,3) 29x28 T Press"
     "\n10 button btn_sys_restore \"还原\" (842,3) 29x28 I"
     "\n11 button btn_sys_close \"关闭\" (871,3) 29x28 T Press"
     "\n12 client web \"\" (2,34) 896x564 "},
    {"web login pane", "web.xml", "", "\n1 client web \"\" (0,0) 516x320 "},
    {"tip window", "TipWnd.xml", "", "\n1 text label_text \"\" (0,0) 160x30 "},
    {"notice", "NoticeWnd.xml", "btn_retry",
     "\n1 text notice_title \"无法连接到服务器\" (0,99) 516x34 "
     "\n2 text notice_text \"请检查网络连接。登录器会自动重试，连接恢复后即重新载入页面。\" (0,133) 516x24 "
     "\n3 button btn_retry \"重试\" (193,177) 130x43 T Press"},
};

TEST(FocusOrder, ShippedLayoutsTabOrderAndChildren) {
  for (const LayoutCase& c : kLayouts) {
    Window w(ReadFixture(c.file));
    ASSERT_TRUE(w.built.ok()) << c.label;
    EXPECT_EQ(NamesOf(FocusOrder(w.root())), c.tabOrder) << c.label;
    EXPECT_EQ(ChildrenText(w.root(), &TestNames), c.children) << c.label;
  }
}

// Tab and Shift+Tab from each place, in the login window (six buttons) and the pane (none).
TEST(FocusOrder, NextFocusWrapsAndStartsAtTheEnds) {
  Window w(ReadFixture("login.xml"));
  ASSERT_TRUE(w.built.ok());
  auto name = [](CButtonUI* b) { return b ? Utf16ToUtf8(b->GetName()) : std::string("(none)"); };
  struct Row {
    const char* label;
    const char* from;  // "" for no focus, "root" for the background
    bool forward;
    const char* expected;
  } rows[] = {
      {"Tab without focus", "", true, "btn_gwsy"},
      {"Shift+Tab without focus", "", false, "btn_sys_close"},
      {"Tab from the background", "root", true, "btn_gwsy"},
      {"Tab in the middle", "btn_kfzx", true, "btn_wjlt"},
      {"Shift+Tab in the middle", "btn_kfzx", false, "btn_zhcz"},
      {"Tab from the last wraps", "btn_sys_close", true, "btn_gwsy"},
      {"Shift+Tab from the first wraps", "btn_gwsy", false, "btn_sys_close"},
  };
  for (const Row& r : rows) {
    const CControlUI* from = std::string(r.from) == "root" ? w.root() : *r.from ? w.Find(r.from) : nullptr;
    EXPECT_EQ(name(NextFocus(w.root(), from, r.forward)), r.expected) << r.label;
  }
  Window pane(ReadFixture("web.xml"));
  EXPECT_EQ(NextFocus(pane.root(), nullptr, true), nullptr) << "a window without buttons";
}

// Hidden and disabled buttons, and buttons in a hidden container, are left out of the order and
// marked in their state; the child ids stay the same.
TEST(FocusOrder, HiddenAndDisabledButtonsAreSkippedAndKeepTheirIds) {
  Window w(ReadFixture("GameWnd.xml"));
  ASSERT_TRUE(w.built.ok());
  CControlUI* restore = w.Find("btn_sys_restore");
  CControlUI* max = w.Find("btn_sys_max");
  CControlUI* set = w.Find("option_set");
  const int restoreId = AccessibleIdOf(w.root(), restore);
  const int maxId = AccessibleIdOf(w.root(), max);
  EXPECT_EQ(restoreId, 10);
  EXPECT_EQ(maxId, 9);
  max->SetVisible(false);
  restore->SetVisible(true);
  set->SetEnabled(false);
  EXPECT_EQ(NamesOf(FocusOrder(w.root())),
            "option_cz option_gw option_lt option_kf btn_hide btn_sys_min btn_sys_restore btn_sys_close");
  EXPECT_EQ(AccessibleIdOf(w.root(), restore), restoreId);
  EXPECT_EQ(AccessibleIdOf(w.root(), max), maxId);
  EXPECT_EQ(DescribeAccessible(max, nullptr).state, kAccInvisible);
  EXPECT_EQ(DescribeAccessible(set, nullptr).state, kAccUnavailable);
  EXPECT_EQ(DescribeAccessible(restore, nullptr).state, kAccFocusable);
  // A press of a hidden or disabled button would do nothing: no default action is offered.
  EXPECT_FALSE(DescribeAccessible(max, nullptr).hasDefaultAction) << "hidden";
  EXPECT_FALSE(DescribeAccessible(set, nullptr).hasDefaultAction) << "disabled";
  EXPECT_TRUE(DescribeAccessible(restore, nullptr).hasDefaultAction) << "shown and enabled";
  // The title bar's row hidden (fullscreen): none of its buttons is reachable or shown.
  w.Find("label_title")->GetParent()->GetParent()->SetVisible(false);
  EXPECT_EQ(NamesOf(FocusOrder(w.root())), "");
  EXPECT_EQ(DescribeAccessible(w.Find("btn_hide"), nullptr).state, kAccInvisible);
  EXPECT_FALSE(DescribeAccessible(w.Find("btn_hide"), nullptr).hasDefaultAction) << "in a hidden container";
  EXPECT_EQ(AccessibleIdOf(w.root(), w.root()), 0) << "a container is no child";
  EXPECT_EQ(AccessibleIdOf(w.root(), nullptr), 0);
}

// Focus, hover and press as the input router sets them.
TEST(FocusOrder, StateFollowsFocusHoverAndPress) {
  Window w(ReadFixture("login.xml"));
  ASSERT_TRUE(w.built.ok());
  CInputRouter router;
  router.SetRoot(w.root());
  CControlUI* min = w.Find("btn_sys_min");
  CControlUI* gw = w.Find("btn_gwsy");
  router.SetFocus(gw);
  router.OnMouseMove(UiPoint{840, 160});  // over the minimise button, below the close button
  EXPECT_EQ(DescribeAccessible(gw, nullptr).state, kAccFocused | kAccFocusable);
  EXPECT_EQ(DescribeAccessible(min, nullptr).state, kAccHot | kAccFocusable);
  router.OnButtonDown(UiPoint{840, 160});
  EXPECT_EQ(DescribeAccessible(min, nullptr).state, kAccFocused | kAccHot | kAccPressed | kAccFocusable);
  EXPECT_EQ(DescribeAccessible(gw, nullptr).state, kAccFocusable);
  router.SetRoot(nullptr);
}

// The name: text first, then tooltip, then the program's name, then nothing.
TEST(FocusOrder, NameIsTextElseTooltipElseTheProgramsName) {
  Window w(R"(<Window size="100,40"><HorizontalLayout>
      <Button name="btn_gwsy" text="文字" tooltip="提示" />
      <Button name="btn_zhcz" tooltip="提示" />
      <Button name="btn_gwsy2" />
      <Label name="btn_zhcz" />
      <Label text="无名" />
      <Label />
    </HorizontalLayout></Window>)");
  ASSERT_TRUE(w.built.ok());
  EXPECT_EQ(ChildrenText(w.root(), &TestNames),
            "\n1 button btn_gwsy \"文字\" (0,0) 16x40 T Press"
            "\n2 button btn_zhcz \"提示\" (16,0) 16x40 T Press"
            "\n3 button btn_gwsy2 \"\" (32,0) 16x40 T Press"
            "\n4 text btn_zhcz \"账号充值\" (48,0) 16x40 "
            "\n5 text  \"无名\" (64,0) 16x40 ");
  EXPECT_EQ(DescribeAccessible(w.Find("btn_zhcz"), nullptr).name, u"提示") << "no program names";
  // A control named by its text keeps its tooltip as the description; one named by it has none.
  EXPECT_EQ(DescribeAccessible(w.Find("btn_gwsy"), nullptr).description, u"提示");
  EXPECT_EQ(DescribeAccessible(w.Find("btn_zhcz"), nullptr).description, u"");
}

// Where the focus goes when the focused button (or a container above it) is hidden, in the game
// window: the maximise and restore buttons take each other's place.
TEST(FocusOrder, FocusAfterHidingGoesToTheButtonInItsPlaceElseTheNext) {
  Window w(ReadFixture("GameWnd.xml"));
  ASSERT_TRUE(w.built.ok());
  auto name = [](CButtonUI* b) { return b ? Utf16ToUtf8(b->GetName()) : std::string("(none)"); };
  struct Row {
    const char* label;
    const char* show;  // shown first ("" none)
    const char* hide;
    const char* expected;
  } rows[] = {
      {"maximise hidden, restore shown in its place", "btn_sys_restore", "btn_sys_max", "btn_sys_restore"},
      {"restore hidden, maximise shown in its place", "btn_sys_max", "btn_sys_restore", "btn_sys_max"},
      {"minimise hidden: the next in Tab order", "", "btn_sys_min", "btn_sys_max"},
      {"close hidden: the next wraps to the first", "", "btn_sys_close", "option_cz"},
      {"the title bar hidden: nothing", "", "titlebar", "(none)"},
  };
  w.Find("label_title")->GetParent()->GetParent()->SetName(u"titlebar");
  for (const Row& r : rows) {
    if (*r.show) w.Find(r.show)->SetVisible(true);
    CControlUI* hidden = w.Find(r.hide);
    hidden->SetVisible(false);
    EXPECT_EQ(name(FocusAfterHiding(w.root(), hidden)), r.expected) << r.label;
    if (r.expected != std::string("btn_sys_restore") && r.expected != std::string("btn_sys_max"))
      hidden->SetVisible(true);
  }
}

// A control that holds a native window: the first shown one is the page host.
class NativeWindowControl : public CControlUI {
 public:
  void* NativeWindow() const override { return const_cast<NativeWindowControl*>(this); }
};

TEST(FocusOrder, PageHostIsTheFirstShownControlWithANativeWindow) {
  Window w(R"(<Window size="100,40"><HorizontalLayout name="box"><Button name="b" /></HorizontalLayout></Window>)");
  ASSERT_TRUE(w.built.ok());
  EXPECT_EQ(PageHost(w.root()), nullptr) << "drawn controls hold none";
  IContainerUI* box = w.Find("box")->AsContainer();
  auto first = std::make_unique<NativeWindowControl>();
  auto second = std::make_unique<NativeWindowControl>();
  CControlUI* a = first.get();
  CControlUI* b = second.get();
  box->Add(std::move(first));
  box->Add(std::move(second));
  EXPECT_EQ(PageHost(w.root()), a);
  a->SetVisible(false);
  EXPECT_EQ(PageHost(w.root()), b) << "a hidden one is passed over";
}

}  // namespace
}  // namespace qv::layout
