// Fuzz target of the layout files' XML reader: any bytes give a result or an error kind, never a
// crash, and positions are always in range; a mismatched end tag names the open element (at its
// start tag) and the other name the end tag gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "toolkit/markup/xml.h"

namespace {
void Check(const qv::markup::ParseResult& r, const qv::markup::Element& e, int depth) {
  const qv::markup::Position p = r.PositionOf(e);
  if (depth > qv::markup::kMaxDepth || e.offset >= r.source.size() || p.line < 1 || p.column < 1 || e.name.empty())
    std::abort();
  for (const auto& a : e.attributes)
    if (a.offset <= e.offset || a.offset >= r.source.size() || r.PositionOf(a).line < p.line || a.name.empty())
      std::abort();
  for (const auto& c : e.children) {
    if (c.offset <= e.offset) std::abort();
    Check(r, c, depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto r = qv::markup::ParseXml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r.ok()) {
    Check(r, r.root, 1);
  } else if (r.errorPos.line < 1 || r.errorPos.column < 1) {
    if (r.error != qv::markup::XmlError::NoRootElement) std::abort();
  }
  if (r.error == qv::markup::XmlError::MismatchedEndTag) {
    const qv::markup::MismatchedTags& m = r.mismatch;
    if (m.startName.empty() || m.endName.empty() || m.startName == m.endName ||
        r.source.substr(m.startOffset, m.startName.size() + 1) != "<" + std::string(m.startName))
      std::abort();
  }
  return 0;
}
