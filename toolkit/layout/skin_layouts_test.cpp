// The four layout files of the skin (copies under testdata/), built and placed at their own size
// and, for the game window, at other sizes; every control's rectangle compared with its expected
// placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/events.h"
#include "toolkit/layout/test_util.h"

namespace qv::layout {
namespace {

using qv::test::AtPath;
using qv::test::CallsText;
using qv::test::ReadFixture;
using qv::test::RectText;
using qv::test::Window;

// One expected control. The path gives the child numbers from the root, counted from 1, and the
// rectangle is a function of the window's size, so one table can serve a layout at several sizes.
struct Placement {
  const char* path;
  const char* cls;
  const char* name;  // "" for none
  std::function<UiRect(int W, int H)> rect;
  bool visible = true;
};

UiRect At(int x, int y, int w, int h) { return UiRect{x, y, x + w, y + h}; }

// The window must already be placed at W x H, since this reads rectangles and does not lay out. A
// failed ASSERT leaves only this helper, not the calling test. Rows are compared one by one, and
// the count at the end then catches controls that the table does not know.
void CheckPlacements(Window& w, const std::vector<Placement>& table, int W, int H, const char* file) {
  ASSERT_TRUE(w.built.ok()) << file;
  for (const Placement& p : table) {
    CControlUI* c = AtPath(w.root(), p.path);
    // Stops before the pointer is used; a wrong path would otherwise crash the run instead of
    // naming the row.
    ASSERT_NE(c, nullptr) << file << " " << p.path << ": missing";
    EXPECT_EQ(c->GetClass(), Utf8ToUtf16(p.cls)) << file << " " << p.path;
    EXPECT_EQ(c->GetName(), Utf8ToUtf16(p.name)) << file << " " << p.path;
    EXPECT_EQ(c->IsVisible(), p.visible) << file << " " << p.path;
    UiRect expected = p.rect(W, H);
    EXPECT_EQ(c->GetRect(), expected) << file << " at " << W << "x" << H << ", " << p.path << " " << p.name
                                      << ": actual " << RectText(c->GetRect()) << ", expected " << RectText(expected);
  }
  // Nothing more than the table: every control of the tree is one of its rows.
  size_t count = 0;
  // A std::function because the lambda calls itself. Hidden controls are counted too, so they need
  // a row with visible set to false.
  std::function<void(CControlUI*)> walk = [&](CControlUI* c) {
    ++count;
    if (IContainerUI* box = c->AsContainer())
      for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
  };
  walk(w.root());
  EXPECT_EQ(count, table.size()) << file << ": controls in the tree";
}

TEST(LayoutSkin, LoginLayout) {
  Window w(ReadFixture("login.xml"));
  ASSERT_TRUE(w.built.ok()) << markup::XmlErrorName(w.built.markupError);
  EXPECT_EQ(w.built.window.size, (UiSize{996, 681}));
  // The caption's bottom equals the window's height, so the caption covers the window from top to
  // bottom.
  EXPECT_EQ(w.built.window.caption, (UiRect{0, 0, 0, 681}));
  EXPECT_TRUE(w.built.window.bktrans);
  EXPECT_TRUE(w.built.fonts.empty());
  // The four wide buttons touch: 298 + 130 = 428, and so on up to 818. The rectangles ignore W and
  // H because this layout is checked at one size.
  std::vector<Placement> table = {
      {"1", "VerticalLayout", "", [](int, int) { return At(0, 0, 996, 681); }},
      {"1.1", "Button", "btn_gwsy", [](int, int) { return At(298, 128, 130, 43); }},
      {"1.2", "Button", "btn_zhcz", [](int, int) { return At(428, 128, 130, 43); }},
      {"1.3", "Button", "btn_kfzx", [](int, int) { return At(558, 128, 130, 43); }},
      {"1.4", "Button", "btn_wjlt", [](int, int) { return At(688, 128, 130, 43); }},
      {"1.5", "Button", "btn_sys_min", [](int, int) { return At(836, 136, 32, 32); }},
      {"1.6", "Button", "btn_sys_close", [](int, int) { return At(846, 103, 35, 35); }},
  };
  CheckPlacements(w, table, 996, 681, "login.xml");
  EXPECT_EQ(w.Find("btn_sys_min")->GetToolTip(), u"\u6700\u5C0F\u5316");
  EXPECT_EQ(w.Find("btn_sys_close")->GetToolTip(), u"\u5173\u95ED");

  // Where close overlaps minimise (22 x 2 pixels) close is on top and gets the mouse.
  CControlUI* close = w.Find("btn_sys_close");
  CControlUI* min = w.Find("btn_sys_min");
  // Minimise spans 836..868 by 136..168 and close 846..881 by 103..138, so they share x 846..868
  // and y 136..138. Counting the pixels also proves that the hit test below really ran; without an
  // overlap the loop would pass without checking anything.
  int overlap = 0;
  for (int y = 0; y < 681; ++y)
    for (int x = 0; x < 996; ++x)
      if (close->GetRect().Contains({x, y}) && min->GetRect().Contains({x, y})) {
        ++overlap;
        // Close is the later child, 1.6 after 1.5, and the later one has to win the hit test.
        EXPECT_EQ(w.root()->FindControlAt({x, y}), close) << x << "," << y;
      }
  EXPECT_EQ(overlap, 22 * 2);

  // Hover shows the hot picture; pressed shows the normal one (no pushedimage).
  w.host.AddPicture(u"bk.png", 996, 681, true);
  for (const char16_t* n : {u"close_normal.png", u"close_over.png"}) w.host.AddPicture(n, 35, 35, true);
  CInputRouter router;
  router.SetRoot(w.root());
  // Returns the last picture drawn exactly onto the control's rectangle, which is the one left on
  // top. Pictures drawn to other rectangles are skipped, and no match gives an empty name.
  auto pictureOf = [&](CControlUI* c) {
    std::u16string drawn;
    for (const PaintCall& call : w.Paint(c->GetRect()))
      if (call.kind == PaintCall::Picture && call.rect == c->GetRect()) drawn = call.name;
    return drawn;
  };
  EXPECT_EQ(pictureOf(close), u"close_normal.png");
  // This point is inside close but above minimise, whose top is 136, so the overlap plays no part.
  router.OnMouseMove({860, 110});
  EXPECT_EQ(pictureOf(close), u"close_over.png");
  router.OnButtonDown({860, 110});
  EXPECT_EQ(pictureOf(close), u"close_normal.png");
  router.OnButtonUp({860, 110});
  // One notification in total, counted after the move, the press and the release, so hovering or
  // pressing may not send any of its own.
  ASSERT_EQ(w.host.notifications.size(), 1u);
  EXPECT_EQ(w.host.notifications[0].sender, close);
  EXPECT_EQ(w.host.notifications[0].type, u"click");
}

TEST(LayoutSkin, WebLayout) {
  Window w(ReadFixture("web.xml"));
  ASSERT_TRUE(w.built.ok());
  EXPECT_EQ(w.built.window.size, (UiSize{516, 320}));
  EXPECT_EQ(w.built.window.caption, (UiRect{0, 0, 0, 30}));
  EXPECT_FALSE(w.built.window.bktrans);
  std::vector<Placement> table = {
      {"1", "VerticalLayout", "", [](int W, int H) { return At(0, 0, W, H); }},
      {"1.1", "WebBrowser", "web", [](int W, int H) { return At(0, 0, W, H); }},
  };
  CheckPlacements(w, table, 516, 320, "web.xml");
  EXPECT_EQ(w.root()->GetBkColor(), 0xFFFFFFFFu);
  // The order of calls matters: the fill of the whole window has to come first, or it would cover
  // what was painted before it.
  auto calls = w.PaintAll();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].Describe(), "Fill (0,0)-(516,320) #FFFFFFFF");
}

// Expected placements of the game window for any size. The title bar is 34 high with columns of W
// - 440, 310 and 130; the bottom strip is 2 high, so the middle row gets H - 36. Maximise and
// restore have the same place, and restore starts hidden.
std::vector<Placement> GameTable() {
  // fromRight is the distance from the window's right edge to the button's left edge. With
  // 60-pixel buttons it falls by 60 each time, 440, 380, 320, so the buttons touch.
  auto button = [](const char* path, const char* name, int fromRight, int y, int w, int h, bool visible = true) {
    // The inner lambda captures by value because it outlives this call; references to the
    // parameters would dangle by the time the table is read.
    return Placement{path, "Button", name, [=](int W, int) { return At(W - fromRight, y, w, h); }, visible};
  };
  return {
      {"1", "VerticalLayout", "", [](int W, int H) { return At(0, 0, W, H); }},
      {"1.1", "HorizontalLayout", "", [](int W, int) { return At(0, 0, W, 34); }},
      {"1.1.1", "VerticalLayout", "", [](int W, int) { return At(0, 0, W - 440, 34); }},
      {"1.1.1.1", "Label", "", [](int, int) { return At(4, 3, 28, 28); }},
      {"1.1.1.2", "Label", "label_title", [](int, int) { return At(40, 0, 200, 34); }},
      {"1.1.2", "VerticalLayout", "", [](int W, int) { return At(W - 440, 0, 310, 34); }},
      button("1.1.2.1", "option_cz", 440, 3, 60, 28),
      button("1.1.2.2", "option_gw", 380, 3, 60, 28),
      button("1.1.2.3", "option_lt", 320, 3, 60, 28),
      button("1.1.2.4", "option_kf", 260, 3, 60, 28),
      button("1.1.2.5", "option_set", 200, 3, 60, 28),
      {"1.1.3", "VerticalLayout", "", [](int W, int) { return At(W - 130, 0, 130, 34); }},
      button("1.1.3.1", "btn_hide", 116, 3, 29, 28),
      button("1.1.3.2", "btn_sys_min", 87, 3, 29, 28),
      button("1.1.3.3", "btn_sys_max", 58, 3, 29, 28),
      button("1.1.3.4", "btn_sys_restore", 58, 3, 29, 28, false),
      button("1.1.3.5", "btn_sys_close", 29, 3, 29, 28),
      {"1.2", "HorizontalLayout", "", [](int W, int H) { return At(0, 34, W, H - 36); }},
      {"1.2.1", "Control", "", [](int, int H) { return At(0, 34, 2, H - 36); }},
      {"1.2.2", "WebBrowser", "web", [](int W, int H) { return At(2, 34, W - 4, H - 36); }},
      {"1.2.3", "Control", "", [](int W, int H) { return At(W - 2, 34, 2, H - 36); }},
      {"1.3", "Control", "", [](int W, int H) { return At(0, H - 2, W, 2); }},
  };
}

TEST(LayoutSkin, GameLayoutAtSeveralSizes) {
  std::string xml = ReadFixture("GameWnd.xml");
  Window w(xml);
  ASSERT_TRUE(w.built.ok());
  const WindowAttributes& a = w.built.window;
  EXPECT_EQ(a.size, (UiSize{900, 600}));
  EXPECT_EQ(a.caption, (UiRect{0, 0, 0, 34}));
  EXPECT_EQ(a.sizebox, (UiRect{4, 4, 4, 4}));
  EXPECT_EQ(a.roundcorner, (UiRect{2, 2, 2, 2}));
  EXPECT_EQ(a.mininfo, (UiSize{900, 600}));
  EXPECT_FALSE(a.bktrans);
  ASSERT_EQ(w.built.fonts.size(), 6u);
  // Sizes come in pairs, the first of each regular and the second bold, which is why the bold
  // check below tests for odd indexes.
  const int sizes[] = {12, 12, 14, 14, 16, 16};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(w.built.fonts[i].face, u"\u5FAE\u8F6F\u96C5\u9ED1") << "font " << i;
    EXPECT_EQ(w.built.fonts[i].size, sizes[i]) << "font " << i;
    EXPECT_EQ(w.built.fonts[i].bold, i % 2 == 1) << "font " << i;
    EXPECT_FALSE(w.built.fonts[i].italic) << "font " << i;
  }
  CheckPlacements(w, GameTable(), 900, 600, "GameWnd.xml");
  // One window is placed again and again. Ending at 900 x 600 checks that shrinking gives the
  // first result once more, with nothing left over from the larger sizes.
  for (UiSize s : {UiSize{1280, 800}, UiSize{1920, 1017}, UiSize{900, 600}}) {
    w.Place(s.cx, s.cy);
    CheckPlacements(w, GameTable(), s.cx, s.cy, "GameWnd.xml");
  }

  // Maximise and restore share a place; showing restore and hiding maximise changes nothing else.
  w.Place(1280, 800);
  w.Find("btn_sys_max")->SetVisible(false);
  w.Find("btn_sys_restore")->SetVisible(true);
  // The point is x 1230, within 1222..1251 that both buttons share, so the hit test has to pass
  // over the hidden maximise button.
  EXPECT_EQ(w.root()->FindControlAt({1280 - 50, 10}), w.Find("btn_sys_restore"));
  EXPECT_EQ(w.Find("btn_sys_close")->GetRect(), At(1280 - 29, 3, 29, 28));
}

TEST(LayoutSkin, GameLinkButtonDrawing) {
  Window w(ReadFixture("GameWnd.xml"), 1280, 800);
  ASSERT_TRUE(w.built.ok());
  w.host.AddPicture(u"title\\btn_cz_nor.png", 28, 28, true);
  w.host.AddPicture(u"title\\btn_cz_hot.png", 28, 28, true);
  CControlUI* cz = w.Find("option_cz");
  const int x = 1280 - 440;
  // The picture takes the first 28 pixels at its own size and the text starts 30 pixels in, at
  // 870. The strings are compared in order, so the picture must be drawn before the text.
  std::vector<std::string> expected = {
      "Picture title\\btn_cz_nor.png (0,0)-(28,28) -> (840,3)-(868,31) fade 255 blend",
      "Text \"\xE5\x85\x85\xE5\x80\xBC\" (870,3)-(900,31) flags 0x824 font 3 rgb #A0A260",
  };
  std::vector<std::string> got;
  // Painting the button's area also returns what lies behind it. The filter keeps pictures and
  // texts that lie within the button's 60 pixels and start no higher than its top.
  for (const PaintCall& c : w.Paint(cz->GetRect()))
    if ((c.kind == PaintCall::Picture || c.kind == PaintCall::Text) && c.rect.left >= x && c.rect.right <= x + 60 &&
        c.rect.top >= 3)
      got.push_back(c.Describe());
  EXPECT_EQ(got, expected);

  // The title label: yellow, left and vertically centred, font 2.
  std::vector<PaintCall> calls = w.Paint(w.Find("label_title")->GetRect());
  // Without this flag the test would pass if the title were not drawn at all, since the check
  // inside the loop would not run.
  bool found = false;
  for (const PaintCall& c : calls)
    if (c.kind == PaintCall::Text && c.name == u"Quorvane") {
      found = true;
      EXPECT_EQ(c.Describe(), "Text \"Quorvane\" (40,0)-(240,34) flags 0x824 font 2 rgb #FFFF00");
    }
  EXPECT_TRUE(found) << CallsText(calls);
}

TEST(LayoutSkin, TipLayout) {
  Window w(ReadFixture("TipWnd.xml"));
  ASSERT_TRUE(w.built.ok());
  EXPECT_EQ(w.built.window.size, (UiSize{160, 30}));
  EXPECT_EQ(w.built.window.roundcorner, (UiRect{2, 2, 0, 0}));
  ASSERT_EQ(w.built.fonts.size(), 1u);
  EXPECT_EQ(w.built.fonts[0].size, 14);
  EXPECT_FALSE(w.built.fonts[0].bold);
  EXPECT_FALSE(w.built.fonts[0].italic);
  std::vector<Placement> table = {
      {"1", "VerticalLayout", "bk", [](int W, int H) { return At(0, 0, W, H); }},
      {"1.1", "Label", "label_text", [](int, int) { return At(0, 0, 160, 30); }},
  };
  CheckPlacements(w, table, 160, 30, "TipWnd.xml");

  // The tip window sets the text at run time; it is drawn centred in near white with font 0.
  auto* label = w.FindAs<CLabelUI>("label_text");
  ASSERT_NE(label, nullptr);
  // Cleared so that the count below covers SetText alone: one change of text asks for one repaint.
  w.host.invalidated.clear();
  label->SetText(u"IE\u7F13\u5B58\u6E05\u7406\u5B8C\u6BD5");
  EXPECT_EQ(w.host.invalidated.size(), 1u);
  std::vector<std::string> got;
  // Unlike the game button's test, this takes the complete list of calls, so an extra fill or an
  // unbalanced clip fails too.
  for (const PaintCall& c : w.PaintAll()) got.push_back(c.Describe());
  std::vector<std::string> expected = {
      "Fill (0,0)-(160,30) #FF1A87C0",
      "PushClip (0,0)-(160,30)",
      "Text \"IE\xE7\xBC\x93\xE5\xAD\x98\xE6\xB8\x85\xE7\x90\x86\xE5\xAE\x8C\xE6\xAF\x95\" (0,0)-(160,30) flags 0x825 "
      "font 0 rgb #F9F9F9",
      "PopClip",
  };
  EXPECT_EQ(got, expected);
}

// A built layout as text: the window's attributes, the fonts, then every control depth first with
// its class, name, placement, pictures, colour, text and visibility.
std::string TreeText(const BuildResult& r) {
  auto u8 = [](const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  };
  const WindowAttributes& w = r.window;
  std::ostringstream os;
  os << "Window " << w.size.cx << "x" << w.size.cy << " caption " << RectText(w.caption) << " sizebox "
     << RectText(w.sizebox) << " round " << RectText(w.roundcorner) << " min " << w.mininfo.cx << "x" << w.mininfo.cy
     << " bktrans " << w.bktrans << "\n";
  for (const UiFontDesc& f : r.fonts) os << "Font " << u8(f.face) << " " << f.size << " " << f.bold << f.italic << "\n";
  std::function<void(const CControlUI&, int)> walk = [&](const CControlUI& c, int depth) {
    os << std::string(depth * 2, ' ') << u8(std::u16string(c.GetClass())) << " " << u8(c.GetName()) << " float "
       << RectText(c.GetFloatPos()) << " fixed " << c.GetFixedWidth() << "x" << c.GetFixedHeight() << " bk "
       << u8(c.GetBkImage()) << " #" << std::hex << c.GetBkColor() << std::dec << " text " << u8(c.GetText())
       << " visible " << c.IsVisible() << "\n";
    if (IContainerUI* box = const_cast<CControlUI&>(c).AsContainer())
      for (int i = 0; i < box->GetCount(); ++i) walk(*box->GetItemAt(i), depth + 1);
  };
  if (r.root) walk(*r.root, 0);
  return os.str();
}

TEST(LayoutSkin, FixturesAreCrlfWithoutBom) {
  for (const char* name : {"login.xml", "web.xml", "GameWnd.xml", "TipWnd.xml"}) {
    std::string s = ReadFixture(name);
    ASSERT_FALSE(s.empty()) << name;
    EXPECT_NE(s.substr(0, 3), "\xEF\xBB\xBF") << name;
    for (size_t i = 0; i < s.size(); ++i) {
      // The test of i > 0 comes first so that a file starting with a line feed fails cleanly
      // instead of reading before the string.
      if (s[i] == '\n') {
        ASSERT_TRUE(i > 0 && s[i - 1] == '\r') << name << ": bare LF at byte " << i;
      }
    }
    // The same file with a byte-order mark builds the same tree.
    BuildResult plain = BuildLayout(s), bom = BuildLayout("\xEF\xBB\xBF" + s);
    ASSERT_TRUE(plain.ok() && bom.ok()) << name;
    const std::string tree = TreeText(plain);
    EXPECT_EQ(TreeText(bom), tree) << name;
    // Two empty trees would also compare equal. More than two lines means at least one beyond the
    // window line and a single control; the web layout, with its root and one child, already
    // reaches three.
    EXPECT_GT(std::count(tree.begin(), tree.end(), '\n'), 2) << name << ": a whole tree";
  }
}

}  // namespace
}  // namespace qv::layout
