// The game window's title bar row, found from the title label, in the shipped layout and in
// layouts that place the label otherwise.
#include "game/title_bar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/layout/test_util.h"

namespace qv::game {
namespace {

using qv::test::RectText;
using qv::test::Window;

// Reads the layout from the source tree in binary mode, so its bytes arrive unchanged; a file that
// cannot be opened gives an empty string.
std::string ShippedGameLayout() {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/skin/GameWnd.xml", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names a control by its position: "1" is the root and "1.2" its second child, so a failed
// comparison shows where the wrong row lies. A walk that runs past the top without meeting the
// root gives "outside the tree".
std::string PathOf(CControlUI* root, CControlUI* c) {
  if (!c) return "none";
  std::string path;
  for (; c && c != root; c = c->GetParent()) {
    IContainerUI* box = c->GetParent() ? c->GetParent()->AsContainer() : nullptr;
    // The search below ends on finding c, so it relies on each parent listing its child.
    int index = 0;
    while (box && box->GetItemAt(index) != c) ++index;
    // Put in front because the walk goes upward, from the last index to the first.
    path = "." + std::to_string(index + 1) + path;
  }
  return c == root ? "1" + path : "outside the tree";
}

TEST(GameTitleBar, TheShippedLayoutsRowIsTheWholeBarWithItsButtons) {
  Window w(ShippedGameLayout(), 1280, 720);
  ASSERT_TRUE(w.built.ok());
  CControlUI* row = TitleBarRow(w.Find("label_title"));
  // Has to stop the test on failure, since row is dereferenced from here on; a null row reads
  // "none".
  ASSERT_EQ(PathOf(w.root(), row), "1.1") << "the title bar is the root layout's first row";
  EXPECT_EQ(RectText(row->GetRect()), RectText(UiRect{0, 0, 1280, 34}));
  for (const char* name : {"label_title", "option_cz", "option_set", "btn_hide", "btn_sys_min", "btn_sys_max",
                           "btn_sys_restore", "btn_sys_close"})
    EXPECT_TRUE(qv::layout::IsWithin(w.Find(name), row)) << name << " lies in the title bar";
  EXPECT_FALSE(qv::layout::IsWithin(w.Find("web"), row));

  // Hidden, as fullscreen hides it: the browser's row starts at the top edge.
  row->SetVisible(false);
  // Laid out again so that the hidden row gives up its 34 pixels: the browser's top goes from 34
  // to 0, while its two-pixel margins stay, 1280 - 2 = 1278 and 720 - 2 = 718.
  w.Place(1280, 720);
  EXPECT_EQ(RectText(w.Find("web")->GetRect()), RectText(UiRect{2, 0, 1278, 718}));
  row->SetVisible(true);
  w.Place(1280, 720);
  EXPECT_EQ(RectText(w.Find("web")->GetRect()), RectText(UiRect{2, 34, 1278, 718}));
}

TEST(GameTitleBar, WhereverTheLabelSitsTheRowIsTheRootsChildThatHoldsIt) {
  const std::string head = "<Window size=\"400,300\"><VerticalLayout>";
  const std::string tail = "</VerticalLayout></Window>";
  const std::string label = "<Label name=\"label_title\" />";
  struct Case {
    const char* label;
    std::string body;
    const char* row;  // path of the expected row, "none" for no row
  } cases[] = {
      {"the label in the row itself", "<HorizontalLayout height=\"34\">" + label + "</HorizontalLayout><Control />",
       "1.1"},
      {"the label two levels inside the second row",
       "<Control height=\"4\" /><HorizontalLayout height=\"34\"><VerticalLayout><HorizontalLayout>" + label +
           "</HorizontalLayout></VerticalLayout></HorizontalLayout>",
       "1.2"},
      {"the label a child of the root", "<Control />" + label, "1.2"},
  };
  for (const Case& c : cases) {
    Window w(head + c.body + tail);
    ASSERT_TRUE(w.built.ok()) << c.label;
    EXPECT_EQ(PathOf(w.root(), TitleBarRow(w.Find("label_title"))), c.row) << c.label;
  }
}

TEST(GameTitleBar, NoLabelOrALabelThatIsTheRootGivesNoRow) {
  EXPECT_EQ(TitleBarRow(nullptr), nullptr) << "no label";
  // The label is the sole element and so has no parent, which TitleBarRow answers with null in its
  // first check.
  Window w("<Window size=\"400,300\"><Label name=\"label_title\" /></Window>");
  ASSERT_TRUE(w.built.ok());
  EXPECT_EQ(TitleBarRow(w.Find("label_title")), nullptr) << "the label is the whole window";
}

}  // namespace
}  // namespace qv::game
