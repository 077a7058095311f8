// Building layouts: window attributes, fonts, the control tree and the ways a build fails.
#include "toolkit/layout/builder.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/layout/test_util.h"

namespace qv::layout {
namespace {

using qv::test::RectText;
using qv::test::Window;

// Each of the three builds contains a Control even though only window attributes are checked,
// because a layout without a root control fails and ok() would be false.
TEST(LayoutBuilder, WindowAttributes) {
  BuildResult r = BuildLayout(
      "<Window size=\"900,600\" caption=\"0,0,0,34\" sizebox=\"4,4,4,4\" roundcorner=\"2,2\" mininfo=\"900,600\" "
      "bktrans=\"True\"><Control/></Window>");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.window.hasSize);
  EXPECT_EQ(r.window.size, (UiSize{900, 600}));
  EXPECT_EQ(r.window.caption, (UiRect{0, 0, 0, 34}));
  EXPECT_EQ(r.window.sizebox, (UiRect{4, 4, 4, 4}));
  EXPECT_EQ(r.window.roundcorner, (UiRect{2, 2, 0, 0})) << "missing numbers are 0";
  EXPECT_EQ(r.window.mininfo, (UiSize{900, 600}));
  EXPECT_FALSE(r.window.bktrans) << "only lower-case true";

  // With the attributes left out, the fields must hold their defaults. hasSize is what tells a
  // missing size from a given one, so a caller has to look at it before using size.
  BuildResult plain = BuildLayout("<Window><Control/></Window>");
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain.window.hasSize) << "no size: the window keeps its own";
  EXPECT_EQ(plain.window.caption, UiRect{});
  EXPECT_FALSE(plain.window.bktrans);

  // A root with another name still builds. The name only decides whether the window attributes are
  // read, so the size given here must leave no trace in the result.
  BuildResult other = BuildLayout("<Dialog size=\"5,5\"><Control/></Dialog>");
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(other.window.hasSize) << "window attributes only on a Window root";
}

// A font's number is its index in r.fonts, and controls refer to fonts by that number. Five Font
// elements give three entries: the two without a usable name are left out and take no index, so B
// is font 1 although it is the fourth element.
TEST(LayoutBuilder, FontsAndTheirNumbers) {
  BuildResult r = BuildLayout(
      "<Window>"
      "<Font name=\"A\" size=\"14\" bold=\"true\" italic=\"true\"/>"
      "<Font size=\"20\" bold=\"true\"/>"  // no name: declares nothing, takes no number
      "<Font name=\"\" size=\"21\"/>"      // empty name: likewise
      "<Font name=\"B\" bold=\"True\"/>"   // capital T: regular
      "<Control/>"
      "<Font name=\"C\" italic=\"1\"/>"  // after the control: still a font of the window
      "</Window>");
  ASSERT_TRUE(r.ok());
  // This has to be an ASSERT, since the loop below indexes r.fonts up to 2 and a shorter list
  // would be read past its end.
  ASSERT_EQ(r.fonts.size(), 3u);
  struct Row {
    const char* label;
    std::u16string face;
    int size;
    bool bold, italic;
  } rows[] = {
      {"font 0", u"A", 14, true, true},
      {"font 1: the next font with a name, size default 12, bold True is regular", u"B", 12, false, false},
      {"font 2: italic 1 is not italic", u"C", 12, false, false},
  };
  for (size_t i = 0; i < 3; ++i) {
    const UiFontDesc& f = r.fonts[i];
    EXPECT_EQ(f.face, rows[i].face) << rows[i].label;
    EXPECT_EQ(f.size, rows[i].size) << rows[i].label;
    EXPECT_EQ(f.bold, rows[i].bold) << rows[i].label;
    EXPECT_EQ(f.italic, rows[i].italic) << rows[i].label;
  }
}

TEST(LayoutBuilder, ChildrenFirstThenAttributesInDocumentOrder) {
  struct Row {
    const char* label;
    std::string attrs;
    int cx, cy;
  } rows[] = {
      {"pos then width and height", "pos=\"298,128,0,0\" width=\"130\" height=\"43\"", 130, 43},
      {"width and height then pos", "width=\"130\" height=\"43\" pos=\"0,0,0,0\"", 0, 0},
      {"later width overrides", "width=\"10\" width=\"20\"", 20, 0},
      {"malformed number counts as 0", "width=\"10\" width=\"abc\"", 0, 0},
  };
  for (const Row& r : rows) {
    Window w("<Window><VerticalLayout><Control name=\"x\" float=\"true\" " + r.attrs + "/></VerticalLayout></Window>",
             1000, 1000);
    ASSERT_TRUE(w.built.ok()) << r.label;
    CControlUI* x = w.Find("x");
    EXPECT_EQ(x->GetFixedWidth(), r.cx) << r.label;
    EXPECT_EQ(x->GetFixedHeight(), r.cy) << r.label;
  }

  // A container's children are added before its own attributes apply: a visible="false" container
  // still holds its children, which are found and placed once it is shown.
  Window w(
      "<Window><VerticalLayout><HorizontalLayout name=\"h\" visible=\"false\"><Control name=\"c\"/>"
      "</HorizontalLayout></VerticalLayout></Window>",
      50, 40);
  ASSERT_TRUE(w.built.ok());
  CControlUI* h = w.Find("h");
  EXPECT_EQ(w.Find("c")->GetParent(), h);
  h->SetVisible(true);
  EXPECT_EQ(w.Find("c")->GetRect(), (UiRect{0, 0, 50, 40})) << "actual " << RectText(w.Find("c")->GetRect());
}

TEST(LayoutBuilder, UnknownElementsAndAttributes) {
  Window w(
      "<Window><Unknown><VerticalLayout name=\"lost\"/></Unknown>"
      "<VerticalLayout name=\"root\" colour=\"red\"><Edit name=\"e\"><Control name=\"inside\"/></Edit>"
      "<Control name=\"kept\" Name=\"other\" WIDTH=\"5\"/><Font name=\"f\"/></VerticalLayout>"
      "<Control name=\"second\"/></Window>",
      10, 10);
  ASSERT_TRUE(w.built.ok());
  EXPECT_EQ(w.root()->GetName(), u"root") << "the first element that names a class is the root control";
  EXPECT_EQ(w.root()->FindByName(u"lost"), nullptr) << "subtree of an unknown element skipped";
  EXPECT_EQ(w.root()->FindByName(u"inside"), nullptr) << "subtree of an unknown element skipped";
  EXPECT_EQ(w.root()->FindByName(u"second"), nullptr) << "only one root control";
  EXPECT_EQ(w.root()->AsContainer()->GetCount(), 1);
  EXPECT_EQ(w.Find("kept")->GetFixedWidth(), 0) << "attribute names are case-sensitive";
  EXPECT_EQ(w.built.fonts.size(), 0u) << "a Font inside a control declares nothing";
}

TEST(LayoutBuilder, ElementsAndTheirClasses) {
  Window w(
      "<Window><VerticalLayout><HorizontalLayout/><Control/><Label/><Button/><WebBrowser clsid=\"{x}\"/>"
      "</VerticalLayout></Window>",
      10, 10);
  ASSERT_TRUE(w.built.ok());
  IContainerUI* box = w.root()->AsContainer();
  ASSERT_NE(box, nullptr);
  const char16_t* classes[] = {u"HorizontalLayout", u"Control", u"Label", u"Button", u"WebBrowser"};
  ASSERT_EQ(box->GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(box->GetItemAt(i)->GetClass(), classes[i]);
  EXPECT_EQ(w.root()->GetClass(), u"VerticalLayout");
  EXPECT_NE(w.root()->GetInterface(u"Container"), nullptr);
}

TEST(LayoutBuilder, FactoryCanBeExtended) {
  struct Browser : CControlUI {
    std::u16string clsid;
    bool inited = false;
    std::u16string_view GetClass() const override { return u"WebBrowser"; }
    void SetAttribute(std::u16string_view n, std::u16string_view v) override {
      if (n == u"clsid")
        clsid.assign(v);
      else
        CControlUI::SetAttribute(n, v);
    }
    void DoInit() override { inited = GetHost() != nullptr; }
  };
  CControlFactory f = CControlFactory::Standard();
  f.Register(u"WebBrowser", [] { return std::make_unique<Browser>(); });
  BuildResult r = BuildLayout(
      "<Window><VerticalLayout><WebBrowser name=\"web\" clsid=\"{8856F961}\" width=\"3\"/>"
      "</VerticalLayout></Window>",
      f);
  ASSERT_TRUE(r.ok());
  auto* web = dynamic_cast<Browser*>(r.root->FindByName(u"web"));
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->clsid, u"{8856F961}");
  EXPECT_EQ(web->GetFixedWidth(), 3) << "the base class takes the rest";
  CRecordingHost host;
  AttachTree(r.root.get(), &host);
  EXPECT_TRUE(web->inited) << "DoInit runs once the tree is attached";

  EXPECT_FALSE(BuildLayout("<Window><VerticalLayout/></Window>", CControlFactory()).ok())
      << "an empty factory builds nothing";
}

TEST(LayoutBuilder, FallbackIsAskedOnlyForNamesNoClassCreates) {
  std::vector<std::u16string> asked;
  CControlFactory f = CControlFactory::Standard();
  f.SetFallback([&asked](std::u16string_view name) -> std::unique_ptr<CControlUI> {
    asked.emplace_back(name);
    if (name == u"Custom") return std::make_unique<CControlUI>();
    return nullptr;
  });
  BuildResult r = BuildLayout(
      "<Window><Font name=\"a\"/><VerticalLayout><Custom name=\"c\"/><Label name=\"l\"/>"
      "<Unknown name=\"u\"><Custom name=\"inner\"/></Unknown></VerticalLayout></Window>",
      f);
  ASSERT_TRUE(r.ok());
  EXPECT_NE(r.root->FindByName(u"c"), nullptr) << "the fallback's control is built";
  EXPECT_NE(r.root->FindByName(u"l"), nullptr);
  EXPECT_EQ(r.root->FindByName(u"u"), nullptr) << "a name the fallback does not make stays unknown";
  EXPECT_EQ(r.root->FindByName(u"inner"), nullptr) << "and its subtree is skipped";
  const std::vector<std::u16string> expected = {u"Custom", u"Unknown"};
  EXPECT_EQ(asked, expected) << "asked " << asked.size() << " times";
  EXPECT_FALSE(f.Knows(u"Custom")) << "Knows reports registered classes only";
}

// The two error fields go together: markupError names the detail when error is Markup and is None
// when the text parses but yields no root control.
TEST(LayoutBuilder, Failures) {
  struct Row {
    const char* label;
    std::string text;
    BuildError error;
    markup::XmlError markupError;
  } rows[] = {
      {"single-quoted attribute", "<Window size='1,1'><Control/></Window>", BuildError::Markup,
       markup::XmlError::BadQuote},
      {"no control child", "<Window><Font name=\"a\"/></Window>", BuildError::NoRootControl, markup::XmlError::None},
      {"only unknown children", "<Window><Foo/><Bar/></Window>", BuildError::NoRootControl, markup::XmlError::None},
      {"text after a child", "<Window><Control/>x</Window>", BuildError::Markup, markup::XmlError::TextNotAllowed},
      {"empty file", "", BuildError::Markup, markup::XmlError::NoRootElement},
  };
  for (const Row& r : rows) {
    BuildResult b = BuildLayout(r.text);
    EXPECT_EQ(b.error, r.error) << r.label;
    EXPECT_EQ(b.markupError, r.markupError) << r.label << ": got " << markup::XmlErrorName(b.markupError);
    // The root must be null on every failure, also for text after a child, where a valid Control
    // comes before the error.
    EXPECT_EQ(b.root, nullptr) << r.label;
  }
}

TEST(LayoutBuilder, ValuesDecodedAndConverted) {
  Window w(
      "\xEF\xBB\xBF<Window><VerticalLayout><Label name=\"l\" text=\"A &amp; B &#65; &lt;\xE5\x85\x85\xE5\x80\xBC&gt;\" "
      "tooltip=\"file='x'\"/></VerticalLayout></Window>",
      10, 10);
  ASSERT_TRUE(w.built.ok());
  EXPECT_EQ(w.Find("l")->GetText(), u"A & B &#65; <\u5145\u503C>");
  EXPECT_EQ(w.Find("l")->GetToolTip(), u"file='x'");
}

}  // namespace
}  // namespace qv::layout
