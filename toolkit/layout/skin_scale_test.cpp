// The skin's four layouts (the copies under testdata/) placed at 1x, 1.25x, 1.5x, 1.75x, 2x and at fit
// scales that are no step: every control's rectangle against its 1x edges scaled by the reference
// rule, a few rectangles written out by hand, and the edges that neighbours share at 1x shared at
// every scale (no one-pixel gaps or overlaps).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/test_util.h"
#include "toolkit/layout/window_scale.h"

namespace qv::layout {
namespace {

using qv::test::AtPath;
using qv::test::CallsText;
using qv::test::ReadFixture;
using qv::test::RectText;
using qv::test::Window;

const int kDpis[] = {96, 120, 144, 168, 192, 131, 141};

// The reference rule, written independently of the toolkit's integer arithmetic: a 1x coordinate
// at `dpi` is the nearest window pixel, a half rounding up. (v × dpi is exact, and so is its
// division by 96 wherever the result is a half, so the double arithmetic decides every half
// exactly.)
int Ref(int64_t v, int dpi) { return int(std::floor(double(v * dpi) / 96.0 + 0.5)); }

// A 1x edge: an offset from the window's left (top) edge or from its right (bottom) edge.
struct Edge {
  bool fromEnd;
  int offset;
};
Edge S(int v) { return Edge{false, v}; }
Edge E(int v) { return Edge{true, v}; }

struct Row {
  const char* name;  // "" for the root and other controls without a name: then `path`
  const char* path;  // 1 is the root control, each further number a child (1-based)
  Edge l, t, r, b;
};

// Places the layout at W × H window pixels at `dpi` and compares every row.
void CheckRows(const char* file, const std::vector<Row>& rows, int W, int H, int dpi) {
  Window w(ReadFixture(file));
  ASSERT_TRUE(w.built.ok()) << file;
  w.Place(W, H, UiScale{dpi});
  auto at = [&](Edge e, int size) { return e.fromEnd ? size + Ref(e.offset, dpi) : Ref(e.offset, dpi); };
  for (const Row& row : rows) {
    CControlUI* c = AtPath(w.root(), row.path);
    ASSERT_NE(c, nullptr) << file << " " << row.path;
    EXPECT_EQ(c->GetName(), Utf8ToUtf16(row.name)) << file << " " << row.path;
    UiRect expected{at(row.l, W), at(row.t, H), at(row.r, W), at(row.b, H)};
    EXPECT_EQ(c->GetRect(), expected) << file << " at " << dpi << " dpi, " << W << "x" << H << ", " << row.path << " "
                                      << row.name << ": actual " << RectText(c->GetRect()) << ", expected "
                                      << RectText(expected);
  }
}

const std::vector<Row>& LoginRows() {
  static const std::vector<Row> rows = {
      {"", "1", S(0), S(0), E(0), E(0)},
      {"btn_gwsy", "1.1", S(298), S(128), S(428), S(171)},
      {"btn_zhcz", "1.2", S(428), S(128), S(558), S(171)},
      {"btn_kfzx", "1.3", S(558), S(128), S(688), S(171)},
      {"btn_wjlt", "1.4", S(688), S(128), S(818), S(171)},
      {"btn_sys_min", "1.5", S(836), S(136), S(868), S(168)},
      {"btn_sys_close", "1.6", S(846), S(103), S(881), S(138)},
  };
  return rows;
}

const std::vector<Row>& GameRows() {
  static const std::vector<Row> rows = {
      {"", "1", S(0), S(0), E(0), E(0)},
      {"", "1.1", S(0), S(0), E(0), S(34)},
      {"", "1.1.1", S(0), S(0), E(-440), S(34)},
      {"", "1.1.1.1", S(4), S(3), S(32), S(31)},
      {"label_title", "1.1.1.2", S(40), S(0), S(240), S(34)},
      {"", "1.1.2", E(-440), S(0), E(-130), S(34)},
      {"option_cz", "1.1.2.1", E(-440), S(3), E(-380), S(31)},
      {"option_gw", "1.1.2.2", E(-380), S(3), E(-320), S(31)},
      {"option_lt", "1.1.2.3", E(-320), S(3), E(-260), S(31)},
      {"option_kf", "1.1.2.4", E(-260), S(3), E(-200), S(31)},
      {"option_set", "1.1.2.5", E(-200), S(3), E(-140), S(31)},
      {"", "1.1.3", E(-130), S(0), E(0), S(34)},
      {"btn_hide", "1.1.3.1", E(-116), S(3), E(-87), S(31)},
      {"btn_sys_min", "1.1.3.2", E(-87), S(3), E(-58), S(31)},
      {"btn_sys_max", "1.1.3.3", E(-58), S(3), E(-29), S(31)},
      {"btn_sys_restore", "1.1.3.4", E(-58), S(3), E(-29), S(31)},
      {"btn_sys_close", "1.1.3.5", E(-29), S(3), E(0), S(31)},
      {"", "1.2", S(0), S(34), E(0), E(-2)},
      {"", "1.2.1", S(0), S(34), S(2), E(-2)},
      {"web", "1.2.2", S(2), S(34), E(-2), E(-2)},
      {"", "1.2.3", E(-2), S(34), E(0), E(-2)},
      {"", "1.3", S(0), E(-2), E(0), E(0)},
  };
  return rows;
}

TEST(LayoutSkinScale, LoginAtEachScale) {
  for (int dpi : kDpis) {
    const UiSize size = ScaleSize(UiSize{996, 681}, UiScale{dpi});
    CheckRows("login.xml", LoginRows(), size.cx, size.cy, dpi);
  }
}

TEST(LayoutSkinScale, LoginByHandAt125And175) {
  struct Case {
    int dpi;
    UiSize size;
    UiRect gwsy, zhcz, close;
  } cases[] = {
      // 1.25: 298 → 372.5 (373), 171 → 213.75 (214), 428 → 535; the close button 846..881 → 1057.5..1101.25.
      {120, {1245, 851}, {373, 160, 535, 214}, {535, 160, 698, 214}, {1058, 129, 1101, 173}},
      // 1.75: 298 → 521.5 (522), 171 → 299.25, 558 → 976.5 (977); 681 → 1191.75.
      {168, {1743, 1192}, {522, 224, 749, 299}, {749, 224, 977, 299}, {1481, 180, 1542, 242}},
  };
  for (const Case& c : cases) {
    Window w(ReadFixture("login.xml"));
    ASSERT_TRUE(w.built.ok());
    EXPECT_EQ(ScaleWindowAttributes(w.built.window, UiScale{c.dpi}).size, c.size) << c.dpi;
    w.Place(c.size.cx, c.size.cy, UiScale{c.dpi});
    EXPECT_EQ(w.Find("btn_gwsy")->GetRect(), c.gwsy) << c.dpi << ": " << RectText(w.Find("btn_gwsy")->GetRect());
    EXPECT_EQ(w.Find("btn_zhcz")->GetRect(), c.zhcz) << c.dpi << ": " << RectText(w.Find("btn_zhcz")->GetRect());
    EXPECT_EQ(w.Find("btn_sys_close")->GetRect(), c.close)
        << c.dpi << ": " << RectText(w.Find("btn_sys_close")->GetRect());
  }
}

TEST(LayoutSkinScale, GameAtEachScaleAndSize) {
  for (int dpi : kDpis) {
    const UiSize own = ScaleSize(UiSize{900, 600}, UiScale{dpi});
    // Its own size at the scale, and maximised on 1920 × 1080 and 1600 × 900 screens (work areas
    // that are no multiple of the scale).
    for (UiSize s : {own, UiSize{1920, 1017}, UiSize{1920, 1032}, UiSize{1600, 857}})
      CheckRows("GameWnd.xml", GameRows(), s.cx, s.cy, dpi);
  }
}

TEST(LayoutSkinScale, WebAndTipAtEachScale) {
  const std::vector<Row> web = {
      {"", "1", S(0), S(0), E(0), E(0)},
      {"web", "1.1", S(0), S(0), E(0), E(0)},
  };
  const std::vector<Row> tip = {
      {"bk", "1", S(0), S(0), E(0), E(0)},
      {"label_text", "1.1", S(0), S(0), S(160), S(30)},
  };
  for (int dpi : kDpis) {
    const UiSize webSize = ScaleSize(UiSize{516, 320}, UiScale{dpi}),
                 tipSize = ScaleSize(UiSize{160, 30}, UiScale{dpi});
    CheckRows("web.xml", web, webSize.cx, webSize.cy, dpi);
    CheckRows("TipWnd.xml", tip, tipSize.cx, tipSize.cy, dpi);
  }
  // The web pane at 1.5 is 774 × 480, its place on the login window (290,172) → (435,258).
  EXPECT_EQ(ScaleSize(UiSize{516, 320}, UiScale{144}), (UiSize{774, 480}));
  EXPECT_EQ(ScaleLength(290, UiScale{144}), 435);
  EXPECT_EQ(ScaleLength(172, UiScale{144}), 258);
}

TEST(LayoutSkinScale, GameTitleBarDrawsAtTheScale) {
  Window w(ReadFixture("GameWnd.xml"));
  ASSERT_TRUE(w.built.ok());
  w.Place(1920, 1017, UiScale{144});
  w.host.AddPicture(u"title\\btn_cz_nor.png", 42, 42, true, 144);
  CControlUI* cz = w.Find("option_cz");
  // 1920 − 440 × 1.5 = 1260; the top 3 × 1.5 = 4.5 rounds to 5, the bottom 31 × 1.5 = 46.5 to 47.
  ASSERT_EQ(cz->GetRect(), (UiRect{1260, 5, 1350, 47})) << RectText(cz->GetRect());
  std::vector<std::string> expected = {
      "Picture title\\btn_cz_nor.png (0,0)-(42,42) -> (1260,5)-(1302,47) fade 255 blend",
      "Text \"\xE5\x85\x85\xE5\x80\xBC\" (1305,5)-(1350,47) flags 0x824 font 3 rgb #A0A260",
  };
  std::vector<std::string> got;
  std::vector<PaintCall> calls = w.Paint(cz->GetRect());
  for (const PaintCall& c : calls)
    if ((c.kind == PaintCall::Picture || c.kind == PaintCall::Text) && c.rect.left >= 1260 && c.rect.right <= 1350 &&
        c.rect.top >= 5)
      got.push_back(c.Describe());
  EXPECT_EQ(got, expected) << CallsText(calls);
  // The drag band ends where the title bar does.
  WindowAttributes a = ScaleWindowAttributes(w.built.window, UiScale{144});
  EXPECT_EQ(a.caption.bottom, AtPath(w.root(), "1.1")->GetRect().bottom);
}

// The rectangles of the whole tree in document order.
std::vector<UiRect> Rects(CControlUI* root) {
  std::vector<UiRect> out;
  std::function<void(CControlUI*)> walk = [&](CControlUI* c) {
    out.push_back(c->GetRect());
    if (IContainerUI* box = c->AsContainer())
      for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
  };
  walk(root);
  return out;
}

// Placed at 1x at W × H and at `dpi` at the scaled size: every two edges along the same axis that
// are equal at 1x are equal at the scale, and every two that are in order stay in order (or meet).
// So neighbours keep their shared edge, children stay inside their parents, and nothing that did
// not overlap at 1x overlaps. Returns how many shared edges it saw.
int CheckSharedEdges(const std::string& xml, const char* label, int W, int H, int dpi) {
  Window one(xml), scaled(xml);
  EXPECT_TRUE(one.built.ok() && scaled.built.ok()) << label;
  if (!one.built.ok() || !scaled.built.ok()) return 0;
  one.Place(W, H, UiScale{96});
  scaled.Place(ScaleLength(W, UiScale{dpi}), ScaleLength(H, UiScale{dpi}), UiScale{dpi});
  const std::vector<UiRect> a = Rects(one.root()), b = Rects(scaled.root());
  EXPECT_EQ(a.size(), b.size()) << label;
  int shared = 0;
  auto xs = [](const UiRect& r) { return std::vector<int>{r.left, r.right}; };
  auto ys = [](const UiRect& r) { return std::vector<int>{r.top, r.bottom}; };
  for (auto axis : {+xs, +ys}) {
    for (size_t i = 0; i < a.size(); ++i) {
      for (size_t j = 0; j < a.size(); ++j) {
        if (i == j) continue;
        const std::vector<int> ea = axis(a[i]), eb = axis(a[j]), sa = axis(b[i]), sb = axis(b[j]);
        for (size_t m = 0; m < 2; ++m) {
          for (size_t n = 0; n < 2; ++n) {
            if (ea[m] == eb[n]) {
              ++shared;
              EXPECT_EQ(sa[m], sb[n]) << label << " at " << dpi << ": controls " << i << " and " << j
                                      << " share an edge at 1x (" << ea[m] << "), at the scale " << RectText(b[i])
                                      << " and " << RectText(b[j]);
            } else if (ea[m] < eb[n]) {
              EXPECT_LE(sa[m], sb[n]) << label << " at " << dpi << ": controls " << i << " and " << j << ", 1x "
                                      << RectText(a[i]) << " and " << RectText(a[j]) << ", at the scale "
                                      << RectText(b[i]) << " and " << RectText(b[j]);
            }
          }
        }
      }
    }
  }
  return shared;
}

TEST(LayoutSkinScale, NeighboursShareTheirEdgesAtEveryScale) {
  struct Layout {
    const char* file;
    int W, H;
  } layouts[] = {
      {"login.xml", 996, 681}, {"GameWnd.xml", 900, 600}, {"GameWnd.xml", 1280, 800},  {"GameWnd.xml", 1097, 581},
      {"web.xml", 516, 320},   {"TipWnd.xml", 160, 30},   {"NoticeWnd.xml", 516, 320}, {"NoticeWnd.xml", 1596, 964},
  };
  for (const Layout& l : layouts) {
    const std::string xml = ReadFixture(l.file);
    for (int dpi : kDpis) {
      const int shared = CheckSharedEdges(xml, l.file, l.W, l.H, dpi);
      EXPECT_GT(shared, 4) << l.file << ": the check saw neighbours";
    }
  }
}

}  // namespace
}  // namespace qv::layout
