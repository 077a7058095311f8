// Helpers of the layout tests: build a layout from text, attach it to a recording host, place it.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/builder.h"
#include "toolkit/layout/recording.h"
#include "toolkit/layout/values.h"

namespace qv::test {

inline std::string RectText(const UiRect& r) {
  std::ostringstream o;
  o << "(" << r.left << "," << r.top << ") " << r.Width() << "x" << r.Height();
  return o.str();
}

// The bytes of a layout fixture of toolkit/layout/testdata (empty when it cannot be read).
inline std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/toolkit/layout/testdata/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The control at a path such as "1.1.2.3": 1 is the root control, each further number a child
// (1-based, document order, hidden children included); null when the path leads nowhere.
inline CControlUI* AtPath(CControlUI* root, const std::string& path) {
  std::istringstream in(path);
  std::string part;
  std::getline(in, part, '.');
  CControlUI* c = root;
  while (c && std::getline(in, part, '.')) {
    IContainerUI* box = c->AsContainer();
    c = box ? box->GetItemAt(std::stoi(part) - 1) : nullptr;
  }
  return c;
}

struct Window {
  layout::BuildResult built;
  layout::CRecordingHost host;

  // Builds, attaches and places at width × height (the layout's own size when 0).
  explicit Window(const std::string& xml, int width = 0, int height = 0) {
    built = layout::BuildLayout(xml);
    if (!built.ok()) return;
    host.fonts = built.fonts;
    layout::AttachTree(root(), &host);
    Place(width ? width : built.window.size.cx, height ? height : built.window.size.cy);
  }
  void Place(int width, int height) { layout::PlaceRoot(root(), width, height); }
  void Place(int width, int height, layout::UiScale scale) { layout::PlaceRoot(root(), width, height, scale); }
  CControlUI* root() const { return built.root.get(); }
  CControlUI* Find(const char* name) const {
    CControlUI* c = root() ? root()->FindByName(Utf8ToUtf16(name)) : nullptr;
    EXPECT_NE(c, nullptr) << "no control named " << name;
    return c;
  }
  template <typename T>
  T* FindAs(const char* name) const {
    return dynamic_cast<T*>(Find(name));
  }
  std::vector<layout::PaintCall> Paint(const UiRect& area) {
    layout::CRecordingRenderer r;
    if (root()) root()->Paint(r, area);
    EXPECT_FALSE(r.unbalanced);
    EXPECT_EQ(r.clipDepth, 0) << "clip pushes and pops pair up";
    return r.calls;
  }
  std::vector<layout::PaintCall> PaintAll() {
    return Paint(UiRect{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2});
  }
};

inline std::string CallsText(const std::vector<layout::PaintCall>& calls) {
  std::string s;
  for (const layout::PaintCall& c : calls) s += "\n    " + c.Describe();
  return s;
}

}  // namespace qv::test
