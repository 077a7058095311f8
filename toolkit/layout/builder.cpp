#include "toolkit/layout/builder.h"

#include <cstddef>
#include <new>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/image_desc.h"
#include "toolkit/layout/values.h"

namespace qv::layout {

namespace {

// UTF-16 of a name or value for the controls, without a heap allocation for the common case: ASCII
// text of up to kInline bytes is widened into the object itself; anything else is converted.
class Utf16Of {
 public:
  explicit Utf16Of(std::string_view s) {
    if (s.size() <= kInline && WidenAscii(s, m_inline)) {
      m_view = std::u16string_view(m_inline, s.size());
      return;
    }
    m_converted = Utf8ToUtf16(s);
    m_view = m_converted;
  }
  Utf16Of(const Utf16Of&) = delete;
  Utf16Of& operator=(const Utf16Of&) = delete;
  std::u16string_view view() const { return m_view; }

 private:
  static constexpr size_t kInline = 120;

  // Widens the text into `out` in one pass, four characters per step, and tells whether it was
  // ASCII (no byte with its high bit set); otherwise what `out` holds is of no use.
  static bool WidenAscii(std::string_view s, char16_t* out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    unsigned high = 0;
    for (; n >= 4; p += 4, out += 4, n -= 4) {
      high |= p[0] | p[1] | p[2] | p[3];
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      out[3] = p[3];
    }
    for (; n; ++p, ++out, --n) {
      high |= *p;
      *out = *p;
    }
    return high < 0x80;
  }

  char16_t m_inline[kInline];
  std::u16string m_converted;
  std::u16string_view m_view;
};

// The attributes of <Window> and of <Font>; reading and IsWindowAttribute/IsFontAttribute use the
// same tables.
const UiAttribute<WindowAttributes, char> kWindowAttributes[] = {
    {"size", ValueSyntax::Size,
     [](WindowAttributes& w, std::u16string_view v) {
       auto s = ParseIntList<2>(v);
       w.hasSize = true;
       w.size = UiSize{s[0], s[1]};
     }},
    {"caption", ValueSyntax::Edges, [](WindowAttributes& w, std::u16string_view v) { w.caption = ParseRect(v); }},
    {"sizebox", ValueSyntax::Edges, [](WindowAttributes& w, std::u16string_view v) { w.sizebox = ParseRect(v); }},
    {"roundcorner", ValueSyntax::Corners,
     [](WindowAttributes& w, std::u16string_view v) { w.roundcorner = ParseRect(v); }},
    {"mininfo", ValueSyntax::Size,
     [](WindowAttributes& w, std::u16string_view v) {
       auto s = ParseIntList<2>(v);
       w.mininfo = UiSize{s[0], s[1]};
     }},
    {"bktrans", ValueSyntax::Boolean, [](WindowAttributes& w, std::u16string_view v) { w.bktrans = ParseBool(v); }},
};

const UiAttribute<UiFontDesc, char> kFontAttributes[] = {
    {"name", ValueSyntax::Text, [](UiFontDesc& f, std::u16string_view v) { f.face = v; }},
    {"size", ValueSyntax::Length, [](UiFontDesc& f, std::u16string_view v) { f.size = ParseInt(v); }},
    {"bold", ValueSyntax::Boolean, [](UiFontDesc& f, std::u16string_view v) { f.bold = ParseBool(v); }},
    {"italic", ValueSyntax::Boolean, [](UiFontDesc& f, std::u16string_view v) { f.italic = ParseBool(v); }},
};

// Applies the attributes of `el` that `table` names to `target`, in document order.
template <typename T, std::size_t N>
void ApplyAttributes(const markup::Element& el, const UiAttribute<T, char> (&table)[N], T& target) {
  for (const markup::Attribute& a : el.attributes)
    if (const auto* entry = FindAttribute(table, std::string_view(a.name)))
      entry->apply(target, Utf16Of(a.value).view());
}

}  // namespace

WindowAttributes ReadWindowAttributes(const markup::Element& window) {
  WindowAttributes w;
  ApplyAttributes(window, kWindowAttributes, w);
  return w;
}

bool ReadFont(const markup::Element& font, UiFontDesc* out) {
  UiFontDesc f;
  ApplyAttributes(font, kFontAttributes, f);
  if (f.face.empty()) return false;  // declares nothing and takes no number
  if (out) *out = f;
  return true;
}

namespace {

// Creates the control of an element, builds and adds its children, then applies its attributes
// in document order. Null for an element that names no class (its subtree is skipped).
std::unique_ptr<CControlUI> BuildControl(const markup::Element& el, const CControlFactory& factory,
                                         IBuildObserver* observer) {
  std::unique_ptr<CControlUI> control = factory.Create(Utf16Of(el.name).view());
  if (!control) {
    if (observer) observer->OnUnknownElement(el);
    return nullptr;
  }
  if (IContainerUI* box = control->AsContainer()) {
    box->Reserve(int(el.children.size()));  // an upper bound: unknown children are skipped
    for (const markup::Element& child : el.children)
      if (auto built = BuildControl(child, factory, observer)) box->Add(std::move(built));
  } else if (observer) {
    for (const markup::Element& child : el.children) observer->OnIgnoredElement(child);
  }
  for (const markup::Attribute& a : el.attributes) {
    const Utf16Of name(a.name);
    if (observer && !KnowsAttribute(*control, name.view())) observer->OnUnknownAttribute(el, a);
    control->SetAttribute(name.view(), Utf16Of(a.value).view());
  }
  if (observer) observer->OnControlBuilt(el, *control);
  return control;
}

}  // namespace

bool KnowsAttribute(CControlUI& control, std::u16string_view name) { return control.KnowsAttribute(name); }

bool IsWindowAttribute(std::string_view name) { return FindAttribute(kWindowAttributes, name) != nullptr; }

bool IsFontAttribute(std::string_view name) { return FindAttribute(kFontAttributes, name) != nullptr; }

std::vector<AttributeInfo> LayoutVocabulary() {
  std::vector<AttributeInfo> out;
  for (const auto& a : kWindowAttributes) out.push_back(AttributeInfo{"Window", std::string(a.name), a.syntax});
  for (const auto& a : kFontAttributes) out.push_back(AttributeInfo{"Font", std::string(a.name), a.syntax});
  for (AttributeInfo& a : ControlAttributes()) out.push_back(std::move(a));
  for (AttributeInfo& a : ImageDescriptionKeys()) out.push_back(std::move(a));
  return out;
}

BuildResult BuildLayout(std::string_view bytes, const CControlFactory& factory) {
  return BuildLayout(bytes, factory, nullptr);
}

BuildResult BuildLayout(std::string_view bytes, const CControlFactory& factory, IBuildObserver* observer) {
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
      if (child.name != "Font") continue;
      if (ReadFont(child, &f)) result.fonts.push_back(f);
      if (observer) {
        for (const markup::Attribute& a : child.attributes)
          if (!IsFontAttribute(a.name)) observer->OnUnknownAttribute(child, a);
        for (const markup::Element& inner : child.children) observer->OnIgnoredElement(inner);
      }
    }
    if (top.name == "Window") {
      result.window = ReadWindowAttributes(top);
      if (observer)
        for (const markup::Attribute& a : top.attributes)
          if (!IsWindowAttribute(a.name)) observer->OnUnknownAttribute(top, a);
    }
    for (const markup::Element& child : top.children) {
      if (child.name == "Font") continue;
      if (result.root) {
        // Only the first control element becomes the root; the others are read and not built.
        if (observer) observer->OnIgnoredElement(child);
        continue;
      }
      result.root = BuildControl(child, factory, observer);
    }
    if (!result.root) {
      result.error = BuildError::NoRootControl;
      result.errorPos = markup::PositionAt(bytes, top.offset);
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
