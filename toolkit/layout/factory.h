// Creates controls by element name. The window side copies the standard factory and registers its
// own classes over it (WebBrowser → CWebBrowserUI); natively WebBrowser builds a CPlaceholderUI so
// that layouts build and place the same way.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CControlUI;

class CControlFactory {
 public:
  using Creator = std::function<std::unique_ptr<CControlUI>()>;
  // Asked for an element name that no registered class creates; null: the name stays unknown.
  using Fallback = std::function<std::unique_ptr<CControlUI>(std::u16string_view elementName)>;

  // An empty factory: it creates nothing.
  CControlFactory() = default;
  // The classes of the layout vocabulary: Control, Label, Button, VerticalLayout, HorizontalLayout,
  // and WebBrowser as a CPlaceholderUI.
  static CControlFactory Standard();

  // Registers (or replaces) the creator of an element name; names are case-sensitive.
  void Register(std::u16string_view elementName, Creator creator);
  // The creator of every element name that no registered class creates (none by default).
  void SetFallback(Fallback fallback) { m_fallback = std::move(fallback); }
  // A new control for the element name: its registered class, else the fallback's; null when
  // neither makes one.
  std::unique_ptr<CControlUI> Create(std::u16string_view elementName) const;
  // True when a registered class creates the element name (the fallback is not asked).
  bool Knows(std::u16string_view elementName) const;
  // The registered element names, in the order of their registration.
  std::vector<std::u16string> Names() const;

 private:
  std::vector<std::pair<std::u16string, Creator>> m_creators;
  Fallback m_fallback;
};
