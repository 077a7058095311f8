#include "toolkit/layout/factory.h"

#include "toolkit/layout/controls.h"

CControlFactory CControlFactory::Standard() {
  CControlFactory f;
  f.Register(u"Control", [] { return std::make_unique<CControlUI>(); });
  f.Register(u"Label", [] { return std::make_unique<CLabelUI>(); });
  f.Register(u"Button", [] { return std::make_unique<CButtonUI>(); });
  f.Register(u"VerticalLayout", [] { return std::make_unique<CVerticalLayoutUI>(); });
  f.Register(u"HorizontalLayout", [] { return std::make_unique<CHorizontalLayoutUI>(); });
  // The browser control exists only on Windows; natively it keeps its place in the layout.
  f.Register(u"WebBrowser", [] { return std::make_unique<CPlaceholderUI>(u"WebBrowser"); });
  return f;
}

// Replaces in place: registering WebBrowser again on a standard factory leaves six entries.
void CControlFactory::Register(std::u16string_view elementName, Creator creator) {
  for (auto& entry : m_creators) {
    if (entry.first == elementName) {
      entry.second = std::move(creator);
      return;
    }
  }
  m_creators.emplace_back(std::u16string(elementName), std::move(creator));
}

// An entry with an empty creator is skipped, since calling it would throw, and the name goes to
// the fallback.
std::unique_ptr<CControlUI> CControlFactory::Create(std::u16string_view elementName) const {
  for (const auto& entry : m_creators)
    if (entry.first == elementName && entry.second) return entry.second();
  return m_fallback ? m_fallback(elementName) : nullptr;
}

bool CControlFactory::Knows(std::u16string_view elementName) const {
  for (const auto& entry : m_creators)
    if (entry.first == elementName && entry.second) return true;
  return false;
}

std::vector<std::u16string> CControlFactory::Names() const {
  std::vector<std::u16string> names;
  for (const auto& entry : m_creators)
    if (entry.second) names.push_back(entry.first);
  return names;
}
