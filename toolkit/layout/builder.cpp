#include "toolkit/layout/builder.h"

#include <new>

#include "toolkit/layout/values.h"

namespace qv::layout {

WindowAttributes ReadWindowAttributes(const markup::Element& window) {
  WindowAttributes w;
  for (const markup::Attribute& a : window.attributes) {
    std::u16string v = Utf8ToUtf16(a.value);
    if (a.name == "size") {
      auto s = ParseIntList<2>(v);
      w.hasSize = true;
      w.size = UiSize{s[0], s[1]};
    } else if (a.name == "caption") {
      w.caption = ParseRect(v);
    } else if (a.name == "sizebox") {
      w.sizebox = ParseRect(v);
    } else if (a.name == "roundcorner") {
      w.roundcorner = ParseRect(v);
    } else if (a.name == "mininfo") {
      auto s = ParseIntList<2>(v);
      w.mininfo = UiSize{s[0], s[1]};
    } else if (a.name == "bktrans") {
      w.bktrans = ParseBool(v);
    }
  }
  return w;
}

bool ReadFont(const markup::Element& font, UiFontDesc* out) {
  UiFontDesc f;
  for (const markup::Attribute& a : font.attributes) {
    std::u16string v = Utf8ToUtf16(a.value);
    if (a.name == "name") {
      f.face = v;
    } else if (a.name == "size") {
      f.size = ParseInt(v);
    } else if (a.name == "bold") {
      f.bold = ParseBool(v);
    } else if (a.name == "italic") {
      f.italic = ParseBool(v);
    }
  }
  if (f.face.empty()) return false;  // declares nothing and takes no number
  if (out) *out = f;
  return true;
}

namespace {

// Creates the control of an element, builds and adds its children, then applies its attributes
// in document order. Null for an element that names no class (its subtree is skipped).
std::unique_ptr<CControlUI> BuildControl(const markup::Element& el, const CControlFactory& factory) {
  std::unique_ptr<CControlUI> control = factory.Create(Utf8ToUtf16(el.name));
  if (!control) return nullptr;
  if (IContainerUI* box = control->AsContainer()) {
    for (const markup::Element& child : el.children)
      if (auto built = BuildControl(child, factory)) box->Add(std::move(built));
  }
  for (const markup::Attribute& a : el.attributes) control->SetAttribute(Utf8ToUtf16(a.name), Utf8ToUtf16(a.value));
  return control;
}

}  // namespace

BuildResult BuildLayout(std::string_view bytes, const CControlFactory& factory) {
  BuildResult result;
  try {
    markup::ParseResult parsed = markup::ParseXml(bytes);
    if (!parsed.ok()) {
      result.error = BuildError::Markup;
      result.markupError = parsed.error;
      result.errorPos = parsed.errorPos;
      return result;
    }
    const markup::Element& top = parsed.root;
    for (const markup::Element& child : top.children) {
      UiFontDesc f;
      if (child.name == "Font" && ReadFont(child, &f)) result.fonts.push_back(f);
    }
    if (top.name == "Window") result.window = ReadWindowAttributes(top);
    for (const markup::Element& child : top.children) {
      if (child.name == "Font") continue;
      if ((result.root = BuildControl(child, factory))) break;
    }
    if (!result.root) {
      result.error = BuildError::NoRootControl;
      result.errorPos = top.pos;
    }
  } catch (const std::bad_alloc&) {
    result = BuildResult{};
    result.error = BuildError::OutOfMemory;
  }
  return result;
}

BuildResult BuildLayout(std::string_view bytes) {
  static const CControlFactory standard = CControlFactory::Standard();
  return BuildLayout(bytes, standard);
}

}  // namespace qv::layout
