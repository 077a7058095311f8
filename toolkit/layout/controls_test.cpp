// Control behaviour: attribute chains, placement, visibility, setters, hit-testing, button states,
// state pictures, text drawing and the order of painting.
#include "toolkit/base/utf8.h"
#include "toolkit/layout/controls.h"

#include <gtest/gtest.h>

#include "toolkit/layout/events.h"
#include "toolkit/layout/test_util.h"

namespace qv::layout {
namespace {

using qv::test::CallsText;
using qv::test::RectText;
using qv::test::Window;

// Wraps layout elements in a Window element. The body may begin with Font elements ahead of the
// root control, and `window` replaces the whole attribute text, so a caller that passes it loses
// the default size. Where a test also hands a width and height to Window, the tree is laid out at
// those and not at the 200 x 100 given here.
std::string Doc(const std::string& body, const std::string& window = "size=\"200,100\"") {
  return "<Window " + window + ">" + body + "</Window>";
}

TEST(LayoutControls, AttributesOfTheWholeClassChain) {
  Window w(
      Doc("<VerticalLayout><Button name=\"b\" text=\"T\" textcolor=\"#FF112233\" font=\"1\" "
          "align=\"right+bottom\" textpadding=\"1,2,3,4\" normalimage=\"n.png\" bkcolor=\"#FF000001\" "
          "tooltip=\"tip\" width=\"50\" unknown=\"x\"/>"
          "<Control name=\"c\" textcolor=\"#FF112233\" normalimage=\"n.png\" text=\"plain\"/></VerticalLayout>"));
  ASSERT_TRUE(w.built.ok());
  auto* b = w.FindAs<CButtonUI>("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetText(), u"T");
  EXPECT_EQ(b->GetTextColor(), 0xFF112233u);
  EXPECT_EQ(b->GetFont(), 1);
  EXPECT_EQ(b->GetTextStyle(), kDtRight | kDtBottom | kDtSingleLine);
  EXPECT_EQ(b->GetTextPadding(), (UiRect{1, 2, 3, 4}));
  EXPECT_EQ(b->GetNormalImage(), u"n.png");
  EXPECT_EQ(b->GetBkColor(), 0xFF000001u);
  EXPECT_EQ(b->GetToolTip(), u"tip");
  EXPECT_EQ(b->GetFixedWidth(), 50);
  EXPECT_NE(b->GetInterface(u"Label"), nullptr);
  EXPECT_NE(b->GetInterface(u"Control"), nullptr);
  EXPECT_EQ(b->GetInterface(u"Container"), nullptr);

  CControlUI* c = w.Find("c");
  EXPECT_EQ(c->GetClass(), u"Control");
  EXPECT_EQ(c->GetText(), u"plain") << "text is a common attribute";
  EXPECT_EQ(c->GetInterface(u"Label"), nullptr);
  auto calls = w.PaintAll();
  for (const PaintCall& call : calls)
    EXPECT_NE(call.name, u"plain") << "a Control does not draw its text" << CallsText(calls);
}

TEST(LayoutControls, FlowPlacement) {
  struct Row {
    const char* label;
    std::string body;  // the root's children
    int w, h;
    std::vector<UiRect> expected;  // children a, b, c … in order
  } rows[] = {
      {"vertical: equal shares, remainder to the last flexible",
       "<Control name=\"a\"/><Control name=\"b\"/><Control name=\"c\"/>",
       90,
       100,
       {{0, 0, 90, 33}, {0, 33, 90, 66}, {0, 66, 90, 100}}},
      {"vertical: fixed heights first, flexible share the rest",
       "<Control name=\"a\" height=\"34\"/><Control name=\"b\"/><Control name=\"c\" height=\"2\"/>",
       900,
       600,
       {{0, 0, 900, 34}, {0, 34, 900, 598}, {0, 598, 900, 600}}},
      {"vertical: fixed width at the left edge",
       "<Control name=\"a\" width=\"30\"/><Control name=\"b\" width=\"0\"/>",
       100,
       50,
       {{0, 0, 30, 25}, {0, 25, 100, 50}}},
      {"vertical: fixed heights beyond the container, flexible gets 0",
       "<Control name=\"a\" height=\"80\"/><Control name=\"b\"/><Control name=\"c\" height=\"40\"/>",
       10,
       100,
       {{0, 0, 10, 80}, {0, 80, 10, 80}, {0, 80, 10, 120}}},
      {"vertical: hidden child takes no place",
       "<Control name=\"a\"/><Control name=\"b\" visible=\"false\"/><Control name=\"c\"/>",
       10,
       100,
       {{0, 0, 10, 50}, {0, 0, 0, 0}, {0, 50, 10, 100}}},
      {"vertical: floating child outside the flow",
       "<Control name=\"a\"/><Control name=\"b\" float=\"true\" pos=\"5,6,0,0\" width=\"7\" height=\"8\"/>"
       "<Control name=\"c\"/>",
       10,
       100,
       {{0, 0, 10, 50}, {5, 6, 12, 14}, {0, 50, 10, 100}}},
      {"horizontal: the same across",
       "<HorizontalLayout><Control name=\"a\"/><Control name=\"b\" width=\"310\"/>"
       "<Control name=\"c\" width=\"130\" height=\"10\"/></HorizontalLayout>",
       1280,
       34,
       {{0, 0, 840, 34}, {840, 0, 1150, 34}, {1150, 0, 1280, 10}}},
      {"horizontal: remainder to the last flexible",
       "<HorizontalLayout><Control name=\"a\"/><Control name=\"b\" width=\"1\"/><Control name=\"c\"/>"
       "</HorizontalLayout>",
       10,
       5,
       {{0, 0, 4, 5}, {4, 0, 5, 5}, {5, 0, 10, 5}}},
  };
  for (const Row& r : rows) {
    Window w(Doc("<VerticalLayout>" + r.body + "</VerticalLayout>"), r.w, r.h);
    ASSERT_TRUE(w.built.ok()) << r.label;
    const char* names[] = {"a", "b", "c"};
    for (size_t i = 0; i < r.expected.size(); ++i) {
      CControlUI* c = w.Find(names[i]);
      ASSERT_NE(c, nullptr) << r.label;
      EXPECT_EQ(c->GetRect(), r.expected[i]) << r.label << ", child " << names[i] << ": actual "
                                             << RectText(c->GetRect()) << ", expected " << RectText(r.expected[i]);
    }
  }
}

TEST(LayoutControls, FloatPlacement) {
  struct Row {
    const char* label;
    std::string attrs;
    UiRect expected;  // inside a parent at (10,20) of 100 x 50
  } rows[] = {
      {"pos then width and height",
       "float=\"true\" pos=\"298,128,0,0\" width=\"130\" height=\"43\"",
       {308, 148, 438, 191}},
      {"pos alone: no area", "float=\"true\" pos=\"298,128,0,0\"", {308, 148, 308, 148}},
      {"width and height then pos 0,0,0,0: back to no area",
       "float=\"true\" width=\"130\" height=\"43\" pos=\"0,0,0,0\"",
       {10, 20, 10, 20}},
      {"pos with right and bottom gives the size", "float=\"true\" pos=\"4,3,32,31\"", {14, 23, 42, 51}},
      {"negative width ignored", "float=\"true\" pos=\"4,3,32,31\" width=\"-5\"", {14, 23, 42, 51}},
      {"negative left takes right as offset",
       "float=\"true\" pos=\"-1,2,6,0\" width=\"8\" height=\"9\"",
       {16, 22, 24, 31}},
      {"negative offset counts from the right and bottom",
       "float=\"true\" pos=\"-1,-1,-5,-6\" width=\"8\" height=\"9\"",
       {97, 55, 105, 64}},
      {"only a width: no area", "float=\"true\" pos=\"1,1,0,0\" width=\"8\"", {11, 21, 19, 21}},
  };
  for (const Row& r : rows) {
    Window w(Doc("<VerticalLayout><Control height=\"20\"/><HorizontalLayout height=\"50\"><Control width=\"10\"/>"
                 "<VerticalLayout width=\"100\"><Control name=\"x\" " +
                 r.attrs + "/></VerticalLayout></HorizontalLayout></VerticalLayout>"),
             400, 400);
    ASSERT_TRUE(w.built.ok()) << r.label;
    CControlUI* x = w.Find("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetRect(), r.expected) << r.label << ": actual " << RectText(x->GetRect()) << ", expected "
                                        << RectText(r.expected);
  }
}

// The two flow children split the height of 100, while the floating button covers (1,1)-(6,6)
// above them and takes no part in the split.
TEST(LayoutControls, SetVisibleLaysTheContainerOutAgain) {
  Window w(Doc("<VerticalLayout><Control name=\"a\"/><Control name=\"b\"/><Button name=\"c\" float=\"true\" "
               "pos=\"1,1,0,0\" width=\"5\" height=\"5\"/></VerticalLayout>"),
           10, 100);
  CControlUI* a = w.Find("a");
  CControlUI* b = w.Find("b");
  // Empties the host's record so that only repaints caused by hiding are seen below.
  w.host.invalidated.clear();
  a->SetVisible(false);
  EXPECT_EQ(b->GetRect(), (UiRect{0, 0, 10, 100})) << "actual " << RectText(b->GetRect());
  EXPECT_FALSE(w.host.invalidated.empty()) << "hiding repaints";
  // The point lies below the floating button and in the half that the first child held before; its
  // sibling must answer there now that it has grown over the whole height.
  EXPECT_EQ(w.root()->FindControlAt(UiPoint{5, 10}), b);
  a->SetVisible(true);
  EXPECT_EQ(a->GetRect(), (UiRect{0, 0, 10, 50}));
  EXPECT_EQ(b->GetRect(), (UiRect{0, 50, 10, 100}));

  CControlUI* c = w.Find("c");
  EXPECT_EQ(w.root()->FindControlAt(UiPoint{2, 2}), c);
  c->SetVisible(false);
  // With the button hidden the search goes on to the flow child beneath it, which covers the upper
  // half again.
  EXPECT_EQ(w.root()->FindControlAt(UiPoint{2, 2}), a) << "a hidden control is not hit";
}

TEST(LayoutControls, SettersRepaintOnlyOnChange) {
  Window w(
      Doc("<VerticalLayout><Label name=\"l\" text=\"x\" textcolor=\"#FF000000\" bkcolor=\"#FF010101\"/>"
          "</VerticalLayout>"));
  auto* l = w.FindAs<CLabelUI>("l");
  ASSERT_NE(l, nullptr);
  struct Row {
    const char* label;
    std::function<void()> change;
    size_t repaints;
  } rows[] = {
      {"same text", [&] { l->SetText(u"x"); }, 0},
      {"new text", [&] { l->SetText(u"y"); }, 1},
      {"same text colour", [&] { l->SetTextColor(0xFF000000u); }, 0},
      {"new text colour", [&] { l->SetTextColor(0xFFFFFFFFu); }, 1},
      {"same background colour", [&] { l->SetBkColor(0xFF010101u); }, 0},
      {"new background colour", [&] { l->SetBkColor(0xFF1A87C0u); }, 1},
      {"same visibility", [&] { l->SetVisible(true); }, 0},
  };
  for (const Row& r : rows) {
    w.host.invalidated.clear();
    r.change();
    EXPECT_EQ(w.host.invalidated.size(), r.repaints) << r.label;
    for (const UiRect& rc : w.host.invalidated) EXPECT_EQ(rc, l->GetRect()) << r.label;
  }
}

TEST(LayoutControls, FindByNameFirstWins) {
  Window w(
      Doc("<VerticalLayout><HorizontalLayout><Control name=\"x\" width=\"1\"/></HorizontalLayout>"
          "<Control name=\"x\" height=\"2\"/><Control name=\"X\"/></VerticalLayout>"));
  CControlUI* x = w.Find("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetFixedWidth(), 1) << "the first in tree order";
  EXPECT_EQ(w.Find("X")->GetFixedWidth(), 0) << "names are case-sensitive";
  EXPECT_EQ(w.root()->FindByName(u"missing"), nullptr);
  EXPECT_EQ(w.root()->FindByName(u""), nullptr) << "an empty name finds nothing";
}

TEST(LayoutControls, ControlUnderThePoint) {
  // Two overlapping floating buttons: the later one is on top (as close over minimise in login.xml).
  Window w(
      Doc("<VerticalLayout name=\"root\"><Button name=\"min\" float=\"true\" pos=\"836,136,0,0\" width=\"32\" "
          "height=\"32\"/><Button name=\"close\" float=\"true\" pos=\"846,103,0,0\" width=\"35\" height=\"35\"/>"
          "<HorizontalLayout name=\"box\" float=\"true\" pos=\"0,0,100,100\"><Control name=\"inner\" width=\"10\"/>"
          "<Control name=\"hidden\" visible=\"false\" float=\"true\" pos=\"0,0,5,5\"/></HorizontalLayout>"
          "</VerticalLayout>",
          "size=\"996,681\""));
  struct Row {
    const char* label;
    UiPoint pt;
    const char* name;  // null: nothing
  } rows[] = {
      {"overlap goes to the later control", {860, 137}, "close"},
      {"minimise outside the overlap", {840, 160}, "min"},
      {"close above minimise", {870, 110}, "close"},
      {"right/bottom edge excluded", {868, 168}, "root"},
      {"background", {500, 500}, "root"},
      {"depth first into a container", {3, 3}, "inner"},
      {"container itself where no child is", {50, 50}, "box"},
      {"outside the window", {996, 10}, nullptr},
  };
  for (const Row& r : rows) {
    CControlUI* got = w.root()->FindControlAt(r.pt);
    CControlUI* expected = r.name ? w.Find(r.name) : nullptr;
    EXPECT_EQ(got, expected) << r.label << ": actual " << (got ? Utf16ToUtf8(got->GetName()) : "none") << ", expected "
                             << (r.name ? r.name : "none");
  }
}

struct ButtonFixture {
  Window w{
      Doc("<VerticalLayout><Button name=\"b\" float=\"true\" pos=\"10,10,0,0\" width=\"20\" height=\"20\"/>"
          "<Label name=\"l\" float=\"true\" pos=\"50,50,0,0\" width=\"20\" height=\"20\"/></VerticalLayout>")};
  CInputRouter router;
  CButtonUI* b = nullptr;
  ButtonFixture() {
    router.SetRoot(w.root());
    b = w.FindAs<CButtonUI>("b");
  }
  size_t clicks() const {
    size_t n = 0;
    for (auto& note : w.host.notifications)
      if (note.type == u"click" && note.sender == b) ++n;
    return n;
  }
};

TEST(LayoutControls, ButtonStateMachine) {
  ButtonFixture f;
  ASSERT_NE(f.b, nullptr);
  const UiPoint in{15, 15}, out{40, 40}, label{55, 55};
  struct Step {
    const char* label;
    std::function<void()> act;
    bool hot, pushed, captured;
    size_t clicks;
  } steps[] = {
      {"pointer over: hot", [&] { f.router.OnMouseMove(in); }, true, false, false, 0},
      {"press: pushed and captured", [&] { f.router.OnButtonDown(in); }, true, true, true, 0},
      {"leave while captured: not pushed", [&] { f.router.OnMouseMove(out); }, false, false, true, 0},
      {"back while captured: pushed again", [&] { f.router.OnMouseMove(in); }, true, true, true, 0},
      {"release over it: click", [&] { f.router.OnButtonUp(in); }, true, false, false, 1},
      {"press again", [&] { f.router.OnButtonDown(in); }, true, true, true, 1},
      {"move off", [&] { f.router.OnMouseMove(out); }, false, false, true, 1},
      {"release outside: no click", [&] { f.router.OnButtonUp(out); }, false, false, false, 1},
      {"over and away to the label",
       [&] {
         f.router.OnMouseMove(in);
         f.router.OnMouseMove(label);
       },
       false, false, false, 1},
      {"press elsewhere then release over the button: no click",
       [&] {
         f.router.OnButtonDown(label);
         f.router.OnMouseMove(in);
         f.router.OnButtonUp(in);
       },
       true, false, false, 1},
      {"pointer leaves the window", [&] { f.router.OnMouseLeave(); }, false, false, false, 1},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(f.b->IsHot(), s.hot) << s.label;
    EXPECT_EQ(f.b->IsPushed(), s.pushed) << s.label;
    EXPECT_EQ(f.b->IsCaptured(), s.captured) << s.label;
    EXPECT_EQ(f.w.host.captured, s.captured) << s.label << " (host capture)";
    EXPECT_EQ(f.clicks(), s.clicks) << s.label;
  }
}

// Focus follows the press and not the click, and keys go to the focused control wherever the
// pointer is.
TEST(LayoutControls, FocusKeysAndCursor) {
  ButtonFixture f;
  CControlUI* l = f.w.Find("l");
  EXPECT_FALSE(f.router.OnKeyDown(kUiKeySpace)) << "no focus yet";
  // Pressing on the button and releasing beside it gives the focus without a click, so the clicks
  // counted below come from the keys alone.
  f.router.OnButtonDown(UiPoint{15, 15});
  f.router.OnButtonUp(UiPoint{40, 40});
  EXPECT_EQ(f.router.GetFocus(), f.b) << "a press gives the focus";
  EXPECT_EQ(f.w.host.focus, f.b);
  EXPECT_TRUE(f.b->IsFocused());
  EXPECT_EQ(f.clicks(), 0u);
  f.router.OnKeyDown(kUiKeySpace);
  f.router.OnKeyDown(kUiKeyReturn);
  // A key other than space and return leaves the total at 2.
  f.router.OnKeyDown(0x41);  // 'A'
  EXPECT_EQ(f.clicks(), 2u) << "space and return click a focused button";
  // A label accepts the focus because WantsFocus is true unless a class overrides it.
  f.router.OnButtonDown(UiPoint{55, 55});
  EXPECT_EQ(f.router.GetFocus(), l) << "pressing another control moves the focus";
  EXPECT_FALSE(f.b->IsFocused());
  f.router.OnKeyDown(kUiKeySpace);
  EXPECT_EQ(f.clicks(), 2u);
  // Ends the press on the label, so that no button is held during the cursor checks and the next
  // press starts afresh.
  f.router.OnButtonUp(UiPoint{55, 55});

  // The shape comes from WantsHandCursor of the control under the point: the button asks for the
  // hand, the label and the bare root do not.
  EXPECT_EQ(f.router.CursorAt(UiPoint{15, 15}), UiCursor::Hand);
  EXPECT_EQ(f.router.CursorAt(UiPoint{55, 55}), UiCursor::Arrow);
  EXPECT_EQ(f.router.CursorAt(UiPoint{100, 5}), UiCursor::Arrow);

  // Resets in the middle of a press, when hover, pressed control, focus and host capture are all
  // set, so that each of them has something to lose.
  f.router.OnButtonDown(UiPoint{15, 15});
  f.router.Reset();
  EXPECT_FALSE(f.b->IsPushed());
  EXPECT_FALSE(f.b->IsHot());
  EXPECT_FALSE(f.w.host.captured);
  EXPECT_EQ(f.router.GetFocus(), nullptr);
  EXPECT_EQ(f.clicks(), 2u) << "a cancelled press does not click";
}

// Removing a control deletes it while the router may still point to it as hovered, pressed and
// focused. The host is told of the removal, and Forget must then clear all of these before the
// next input arrives.
TEST(LayoutControls, RemovingAControlForgetsItsStates) {
  ButtonFixture f;
  // Leaves only the removal made below in the record.
  f.w.host.removed.clear();
  f.router.OnMouseMove(UiPoint{15, 15});
  // After this press the router refers to the button in all three roles and the host holds the
  // capture for it.
  f.router.OnButtonDown(UiPoint{15, 15});
  IContainerUI* box = f.w.root()->AsContainer();
  ASSERT_NE(box, nullptr);
  // The window side forwards ControlRemoved to its router; do the same here.
  ASSERT_TRUE(box->Remove(f.b));
  ASSERT_EQ(f.w.host.removed.size(), 1u);
  // The button no longer exists at this point, so the recorded entry serves only to be compared
  // with what the router holds and must not be read through. The fixture's own pointer `b` dangles
  // from here on too.
  f.router.Forget(f.w.host.removed[0]);
  EXPECT_EQ(f.router.GetPressed(), nullptr);
  EXPECT_EQ(f.router.GetHover(), nullptr);
  EXPECT_EQ(f.router.GetFocus(), nullptr);
  // The capture was taken for the pressed button, so forgetting that button gives it up as well.
  EXPECT_FALSE(f.w.host.captured);
  f.router.OnButtonUp(UiPoint{15, 15});  // nothing left to reach the deleted button
  EXPECT_TRUE(f.w.host.notifications.empty());
}

TEST(LayoutControls, StatePictureChoice) {
  struct Row {
    const char* label;
    std::string images;
    bool hot, pushed;
    const char16_t* drawn;  // null: no picture drawn
  } rows[] = {
      {"normal", "normalimage=\"n\" hotimage=\"h\" pushedimage=\"p\"", false, false, u"n"},
      {"hot", "normalimage=\"n\" hotimage=\"h\" pushedimage=\"p\"", true, false, u"h"},
      {"pushed and hot", "normalimage=\"n\" hotimage=\"h\" pushedimage=\"p\"", true, true, u"p"},
      {"pushed without pushedimage: normal", "normalimage=\"n\" hotimage=\"h\"", true, true, u"n"},
      {"hot without hotimage: normal", "normalimage=\"n\"", true, false, u"n"},
      {"hot picture missing: nothing, no fallback", "normalimage=\"n\" hotimage=\"missing\"", true, false, nullptr},
      {"pushed picture missing: nothing", "normalimage=\"n\" pushedimage=\"missing\"", true, true, nullptr},
      {"no pictures at all", "", true, false, nullptr},
  };
  for (const Row& r : rows) {
    Window w(
        Doc("<VerticalLayout><Button name=\"b\" float=\"true\" pos=\"0,0,20,20\" " + r.images + "/></VerticalLayout>"));
    for (const char16_t* name : {u"n", u"h", u"p"}) w.host.AddPicture(name, 20, 20, false);
    CInputRouter router;
    router.SetRoot(w.root());
    if (r.hot) router.OnMouseMove(UiPoint{5, 5});
    if (r.pushed) router.OnButtonDown(UiPoint{5, 5});
    std::vector<std::u16string> drawn;
    for (const PaintCall& c : w.PaintAll())
      if (c.kind == PaintCall::Picture) drawn.push_back(c.name);
    std::vector<std::u16string> expected;
    if (r.drawn) expected.push_back(r.drawn);
    EXPECT_EQ(drawn, expected) << r.label;
  }
}

TEST(LayoutControls, TextFlagsAndColour) {
  struct Row {
    const char* label;
    std::string element;
    uint32_t flags;
    uint32_t rgb;
    int font;
  } rows[] = {
      {"label default", "<Label text=\"t\"/>", kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"button default", "<Button text=\"t\"/>", kDtCenter | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"left+vcenter on a button", "<Button text=\"t\" align=\"left+vcenter\"/>",
       kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"vcenter+left matches nothing: button default", "<Button text=\"t\" align=\"vcenter+left\"/>",
       kDtCenter | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"keyword found as a substring", "<Label text=\"t\" align=\"xx right+top yy\"/>",
       kDtRight | kDtTop | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"keywords are case-sensitive", "<Label text=\"t\" align=\"Center+VCenter\"/>",
       kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"center+bottom", "<Label text=\"t\" align=\"center+bottom\"/>",
       kDtCenter | kDtBottom | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"black drawn as blue 1", "<Label text=\"t\" textcolor=\"#FF000000\"/>",
       kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0x000001, -1},
      {"six-digit white is white: alpha ignored", "<Label text=\"t\" textcolor=\"#FFFFFF\"/>",
       kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0xFFFFFF, -1},
      {"yellow", "<Label text=\"t\" textcolor=\"#FFFFFF00\"/>", kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix,
       0xFFFF00, -1},
      {"declared font", "<Label text=\"t\" font=\"1\"/>", kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix, 0x000001,
       1},
      {"undeclared font: default", "<Label text=\"t\" font=\"9\"/>", kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix,
       0x000001, -1},
  };
  for (const Row& r : rows) {
    Window w(Doc("<Font name=\"a\"/><Font name=\"b\"/><VerticalLayout>" + r.element + "</VerticalLayout>"));
    ASSERT_TRUE(w.built.ok()) << r.label;
    auto calls = w.PaintAll();
    ASSERT_EQ(calls.size(), 3u) << r.label << CallsText(calls);
    const PaintCall& t = calls[1];
    ASSERT_EQ(t.kind, PaintCall::Text) << r.label << CallsText(calls);
    EXPECT_EQ(t.flags, r.flags) << r.label << ": actual 0x" << std::hex << t.flags << ", expected 0x" << r.flags;
    EXPECT_EQ(t.color, r.rgb) << r.label << ": actual 0x" << std::hex << t.color << ", expected 0x" << r.rgb;
    EXPECT_EQ(t.font, r.font) << r.label;
  }
  // Text colour rule on its own, for colours the table does not hold.
  EXPECT_EQ(TextDrawColor(0x00000000u), 0x000001u);
  EXPECT_EQ(TextDrawColor(0x12000100u), 0x000100u);
}

TEST(LayoutControls, PaintOrder) {
  Window w(
      Doc("<VerticalLayout bkcolor=\"#FFFFFFFF\" bkimage=\"bk.png\">"
          "<Button name=\"b\" float=\"true\" pos=\"10,5,0,0\" width=\"60\" height=\"28\" bkcolor=\"#FF102030\" "
          "bkimage=\"bb.png\" normalimage=\"file='n.png' dest='0,0,28,28'\" text=\"A&amp;B\" "
          "textpadding=\"30,0,0,0\" textcolor=\"#FF000000\"/>"
          "<Control name=\"c\" bkcolor=\"#FFFFFF\" bkimage=\"missing.png\"/>"
          "<Label name=\"empty\" float=\"true\" pos=\"1,1,0,0\" width=\"5\" text=\"x\"/>"
          "<Label name=\"hidden\" visible=\"false\" text=\"h\"/>"
          "</VerticalLayout>",
          "size=\"200,100\""));
  w.host.AddPicture(u"bk.png", 10, 10, true);
  w.host.AddPicture(u"bb.png", 3, 3, false);
  w.host.AddPicture(u"n.png", 28, 28, true);
  auto calls = w.PaintAll();
  std::vector<std::string> expected = {
      "Fill (0,0)-(200,100) #FFFFFFFF",
      "Picture bk.png (0,0)-(10,10) -> (0,0)-(200,100) fade 255 blend",
      "PushClip (0,0)-(200,100)",
      "Fill (10,5)-(70,33) #FF102030",
      "Picture bb.png (0,0)-(3,3) -> (10,5)-(70,33) fade 255",
      "Picture n.png (0,0)-(28,28) -> (10,5)-(38,33) fade 255 blend",
      "Text \"A&B\" (40,5)-(70,33) flags 0x825 font -1 rgb #000001",
      // c: bkcolor with alpha 0 and a missing picture draw nothing; the empty label has no area
      "PopClip",
  };
  std::vector<std::string> got;
  for (const PaintCall& c : calls) got.push_back(c.Describe());
  EXPECT_EQ(got, expected) << CallsText(calls);

  // Painting only the button's area leaves out what does not meet it.
  auto part = w.Paint(UiRect{100, 50, 200, 100});
  for (const PaintCall& c : part)
    EXPECT_NE(c.name, u"A&B") << "the button lies outside the painted area" << CallsText(part);
}

// At full fade an opaque picture is copied without blending, but a fade of 100 has to mix it with
// what lies beneath, so the blend flag must be set despite the missing transparency.
TEST(LayoutControls, FadeBlendsOpaquePictures) {
  Window w(Doc("<VerticalLayout bkimage=\"file='o.png' fade='100'\"/>"));
  w.host.AddPicture(u"o.png", 4, 4, false);
  auto calls = w.PaintAll();
  // A container without children sets no clip, which leaves the background picture as the single
  // call.
  ASSERT_EQ(calls.size(), 1u) << CallsText(calls);
  EXPECT_TRUE(calls[0].blend);
  EXPECT_EQ(calls[0].fade, 100);
}

}  // namespace
}  // namespace qv::layout
