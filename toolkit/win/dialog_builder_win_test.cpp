// The layout builder under Wine: registered control classes, the window's custom-control hook,
// and the reason a layout cannot be built.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/win/toolkit_test_util.h"

using qv::test::EnsureArchive;
using qv::test::TestWnd;
using qv::win::CSkinSource;

namespace {

// The class name it reports is the evidence in the first test that the registered function, and
// not the hook, made the element.
class CFancyUI : public CControlUI {
 public:
  std::u16string_view GetClass() const override { return u"Fancy"; }
};

// Notes each name before deciding on it, so refused names show up in the list as well, in the
// order the builder asked. The control returned from new is handed over to the builder.
struct RecordingCallback final : IDialogBuilderCallback {
  std::vector<std::wstring> asked;
  CControlUI* CreateControl(LPCWSTR pstrClass) override {
    asked.push_back(pstrClass);
    if (std::wstring(pstrClass) == L"Custom") return new CLabelUI();
    return nullptr;
  }
};

// Registered classes and the custom-control hook: the builder consults both.
TEST(ToolkitBuilder, RegisteredClassesAndCustomControlHook) {
  // The lambda captures nothing, so it converts to the plain function pointer the registry stores.
  // The registry belongs to the process and has no removal: "Fancy" stays known to tests that run
  // later in it.
  qv::win::RegisterControlClass(u"Fancy", []() -> CControlUI* { return new CFancyUI(); });
  // One element for each way a name is resolved: Fancy by the registry, Custom by the hook,
  // Unknown refused by both. The Label inside Unknown is a standard class, so only the skipped
  // subtree can explain its absence.
  const std::string xml =
      "<Window size=\"50,50\"><VerticalLayout>"
      "<Fancy name=\"f\" /><Custom name=\"c\" /><Unknown name=\"u\"><Label name=\"inner\" /></Unknown>"
      "</VerticalLayout></Window>";
  RecordingCallback cb;
  CPaintManagerUI pm;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root = builder.CreateFromBytes(xml, &cb, &pm);
  ASSERT_NE(nullptr, root);
  CControlUI* f = root->FindByName(u"f");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(u"Fancy", f->GetClass());
  EXPECT_NE(nullptr, root->FindByName(u"c")) << "created by the hook";
  EXPECT_EQ(nullptr, root->FindByName(u"u"));
  EXPECT_EQ(nullptr, root->FindByName(u"inner")) << "an unknown element's subtree is skipped";
  // The exact list also proves the order of lookup: Fancy is missing from it because a registered
  // class is found before the hook is asked.
  EXPECT_EQ((std::vector<std::wstring>{L"Custom", L"Unknown"}), cb.asked);
  EXPECT_EQ(&pm, CPaintManagerUI::FromHost(&pm));
  // The window base's own hook creates nothing.
  TestWnd w(L"basic.xml");
  EXPECT_EQ(nullptr, w.CreateControl(L"Custom"));
}

// A layout that cannot be built says why, up to the caller.
TEST(ToolkitBuilder, FailureKeepsItsReason) {
  EnsureArchive();
  using Step = qv::win::LayoutFailure::Step;
  const struct {
    const char* label;
    const wchar_t* name;  // read through the archive, or null: `bytes` built directly
    std::string bytes;
    Step step;
    qv::archive::ArchiveError archive;
    qv::layout::BuildError build;
    qv::markup::XmlError markup;
    int line, column;
  } cases[] = {
      {"missing entry", L"nothing.xml", "", Step::Archive, qv::archive::ArchiveError::NotFound,
       qv::layout::BuildError::None, qv::markup::XmlError::None, 0, 0},
      {"mismatched end tag", nullptr, "<Window>\n  <VerticalLayout></Label>\n</Window>", Step::Build,
       qv::archive::ArchiveError::None, qv::layout::BuildError::Markup, qv::markup::XmlError::MismatchedEndTag, 2, 19},
      {"no control", nullptr, "<Window><Font name=\"a\"/></Window>", Step::Build, qv::archive::ArchiveError::None,
       qv::layout::BuildError::NoRootControl, qv::markup::XmlError::None, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CDialogBuilder builder;
    // Fresh for each case: CreateFromBytes, unlike Create, does not reset it and leaves the
    // archive field alone, so a shared one would carry NotFound into the next case.
    qv::win::LayoutFailure why;
    std::unique_ptr<CControlUI> root = c.name ? builder.Create(c.name, nullptr, nullptr, nullptr, &why)
                                              : builder.CreateFromBytes(c.bytes, nullptr, nullptr, &why);
    EXPECT_EQ(nullptr, root);
    EXPECT_EQ(int(c.step), int(why.step));
    // Wrapping one side in std::string compares the names as text, and a mismatch prints readable
    // names.
    EXPECT_EQ(qv::archive::ArchiveErrorName(c.archive), std::string(qv::archive::ArchiveErrorName(why.archive)));
    EXPECT_EQ(int(c.build), int(why.build));
    EXPECT_EQ(qv::markup::XmlErrorName(c.markup), std::string(qv::markup::XmlErrorName(why.markup)));
    if (c.step == Step::Build) {
      EXPECT_EQ(c.line, why.pos.line);
      EXPECT_EQ(c.column, why.pos.column);
    }
    EXPECT_FALSE(qv::win::DescribeLayoutFailure(why).empty());
  }
  qv::win::LayoutFailure why;
  std::string bytes;
  EXPECT_TRUE(CSkinSource::ReadLayoutFile(L"basic.xml", &bytes, &why));
  EXPECT_EQ(int(Step::None), int(why.step)) << "a layout that reads leaves no reason";
}

}  // namespace
