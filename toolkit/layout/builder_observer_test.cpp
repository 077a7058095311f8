// What a build reports to an observer: unknown elements and attributes, ignored elements and the
// controls built; and that an observer changes nothing in the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/builder.h"
#include "toolkit/layout/values.h"

namespace qv::layout {
namespace {

// Turns the callbacks of a layout build into lines of text, so that one comparison checks what was
// reported, where and in which order. The first test builds a document full of oddities with a
// Recorder attached, then builds it again without one and compares the two trees. The second asks
// directly which attribute names a control class, Window or Font accepts, without parsing a
// layout. A Recorder must be given the same bytes as the build, since the offsets it receives are
// only meaningful in them.
struct Recorder : IBuildObserver {
  explicit Recorder(std::string_view bytes) : source(bytes) {}
  // A view, not a copy: the text has to outlive the recorder.
  std::string_view source;  // the layout being built: positions are counted in it
  std::vector<std::string> events;
  // Gives "line:column", both counted from 1; an element's offset is that of its opening bracket,
  // so Fancy is at 5:3.
  std::string At(size_t offset) const {
    const markup::Position p = markup::PositionAt(source, offset);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  }
  void OnUnknownElement(const markup::Element& e) override {
    events.push_back("element " + std::string(e.name) + " " + At(e.offset));
  }
  void OnUnknownAttribute(const markup::Element& e, const markup::Attribute& a) override {
    events.push_back("attribute " + std::string(e.name) + "." + std::string(a.name) + " " + At(a.offset));
  }
  void OnIgnoredElement(const markup::Element& e) override {
    events.push_back("ignored " + std::string(e.name) + " " + At(e.offset));
  }
  void OnControlBuilt(const markup::Element& e, CControlUI& c) override {
    // The name can be read here because the build reports a control only after applying its
    // attributes.
    events.push_back("built " + std::string(e.name) + " " + Utf16ToUtf8(c.GetName()));
  }
};

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += e + "\n";
  return s;
}

TEST(LayoutBuilderObserver, ReportsWhatTheBuildPassesOver) {
  const char* xml =
      "<Window size=\"10,10\" colour=\"1\">\n"
      "<Font name=\"a\" weight=\"700\"/>\n"
      "<VerticalLayout name=\"root\" bkcolour=\"#FF000000\">\n"
      "  <Button name=\"b\" normalimage=\"x.png\" textcolor=\"#FF000000\" clsid=\"{0}\"/>\n"
      "  <Fancy name=\"f\"><Button name=\"inside\"/></Fancy>\n"
      "  <Label name=\"l\" normalimage=\"y.png\"><Control name=\"child\"/></Label>\n"
      "  <WebBrowser name=\"web\" clsid=\"{1}\" delaycreate=\"false\"/>\n"
      "</VerticalLayout>\n"
      "<Control name=\"second\"/>\n"
      "</Window>\n";
  Recorder rec(xml);
  BuildResult r = BuildLayout(xml, CControlFactory::Standard(), &rec);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Join(rec.events),
            "attribute Font.weight 2:16\n"
            "attribute Window.colour 1:22\n"
            "attribute Button.clsid 4:62\n"
            "built Button b\n"
            "element Fancy 5:3\n"
            "ignored Control 6:39\n"
            "attribute Label.normalimage 6:19\n"
            "built Label l\n"
            "built WebBrowser web\n"
            "attribute VerticalLayout.bkcolour 3:29\n"
            "built VerticalLayout root\n"
            "ignored Control 9:1\n");

  // The same build without an observer gives the same tree.
  BuildResult plain = BuildLayout(xml);
  ASSERT_TRUE(plain.ok());
  IContainerUI* a = r.root->AsContainer();
  IContainerUI* b = plain.root->AsContainer();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Must stop the test on a mismatch, as the loop uses one index for both trees. Both should hold
  // three children: b, l and web.
  ASSERT_EQ(a->GetCount(), b->GetCount());
  for (int i = 0; i < a->GetCount(); ++i) EXPECT_EQ(a->GetItemAt(i)->GetName(), b->GetItemAt(i)->GetName()) << i;
  EXPECT_EQ(r.fonts.size(), plain.fonts.size());
}

// Each class accepts its own attributes and those of the classes it builds on, but not those
// further down the chain: Button takes textpadding from Label, while Label refuses hotimage.
TEST(LayoutBuilderObserver, KnownAttributesFollowTheClassChain) {
  struct Case {
    const char* label;
    const char16_t* element;
    const char16_t* attribute;
    bool known;
  };
  const Case cases[] = {
      {"common on Control", u"Control", u"tooltip", true},
      {"label attribute on Control", u"Control", u"textcolor", false},
      {"label attribute on Button", u"Button", u"textpadding", true},
      {"button attribute on Label", u"Label", u"hotimage", false},
      {"button attribute on Button", u"Button", u"pushedimage", true},
      {"hosting attribute on WebBrowser", u"WebBrowser", u"delaycreate", true},
      {"hosting attribute on layout", u"HorizontalLayout", u"clsid", false},
      {"names are case-sensitive", u"Button", u"NormalImage", false},
  };
  CControlFactory f = CControlFactory::Standard();
  for (const Case& c : cases) {
    auto control = f.Create(c.element);
    // ASSERT, because the next line dereferences the pointer and Create returns null for an
    // unknown class.
    ASSERT_NE(control, nullptr) << c.label;
    EXPECT_EQ(KnowsAttribute(*control, c.attribute), c.known) << c.label;
  }
  EXPECT_TRUE(IsWindowAttribute("bktrans"));
  // A valid Font attribute, refused here because Window has its own table.
  EXPECT_FALSE(IsWindowAttribute("name"));
  EXPECT_TRUE(IsFontAttribute("italic"));
  EXPECT_FALSE(IsFontAttribute("underline"));
}

}  // namespace
}  // namespace qv::layout
