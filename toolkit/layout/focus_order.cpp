#include "toolkit/layout/focus_order.h"

namespace qv::layout {

namespace {

using namespace std::string_view_literals;

// Pre-order, depth first: the document order of the layout file.
template <typename Visit>
void WalkDocumentOrder(CControlUI* root, Visit&& visit) {
  if (!root) return;
  std::vector<CControlUI*> stack{root};
  while (!stack.empty()) {
    CControlUI* c = stack.back();
    stack.pop_back();
    visit(c);
    // Children are pushed last to first so that the first is popped next. With children A and B,
    // and A1 inside A, the visits run A, A1, B.
    if (IContainerUI* box = c->AsContainer())
      for (int i = box->GetCount() - 1; i >= 0; --i)
        if (CControlUI* child = box->GetItemAt(i)) stack.push_back(child);
  }
}

CButtonUI* AsButton(CControlUI* c) { return InterfaceOf<CButtonUI>(c, u"Button"); }

bool IsBrowserHost(const CControlUI* c) {
  std::u16string_view cls = c->GetClass();
  return cls == u"WebBrowser"sv || cls == u"ActiveX"sv;
}

bool IsFocusable(CButtonUI* b) { return b && b->IsEnabled() && IsShown(b); }

// Buttons, browser hosts, and labels with a text or a layout name.
bool IsAccessibleControl(CControlUI* c) {
  // Visibility plays no part here, so hiding a control shifts no ids. Giving an unnamed, empty
  // label a text does renumber the controls after it.
  if (AsButton(c) || IsBrowserHost(c)) return true;
  return c->GetInterface(u"Label") && (!c->GetText().empty() || !c->GetName().empty());
}

}  // namespace

bool IsShown(const CControlUI* control) {
  if (!control) return false;
  for (const CControlUI* c = control; c; c = c->GetParent())
    if (!c->IsVisible()) return false;
  return true;
}

std::vector<CButtonUI*> FocusOrder(CControlUI* root) {
  std::vector<CButtonUI*> order;
  WalkDocumentOrder(root, [&](CControlUI* c) {
    CButtonUI* b = AsButton(c);
    if (IsFocusable(b)) order.push_back(b);
  });
  return order;
}

CButtonUI* NextFocus(CControlUI* root, const CControlUI* current, bool forward) {
  std::vector<CButtonUI*> order = FocusOrder(root);
  if (order.empty()) return nullptr;
  // Adding n before the remainder keeps the backward step from going negative: with six buttons,
  // index 0 goes back to 5, and index 5 goes forward to 0.
  const int n = int(order.size());
  for (int i = 0; i < n; ++i)
    if (order[size_t(i)] == current) return order[size_t(forward ? (i + 1) % n : (i + n - 1) % n)];
  return forward ? order.front() : order.back();
}

CButtonUI* FocusAfterHiding(CControlUI* root, const CControlUI* hidden) {
  CButtonUI* inPlace = nullptr;
  CButtonUI* first = nullptr;
  CButtonUI* after = nullptr;
  bool passed = false;  // the walk is past the hidden control (its own subtree is hidden)
  WalkDocumentOrder(root, [&](CControlUI* c) {
    if (c == hidden) passed = true;
    CButtonUI* b = AsButton(c);
    if (!IsFocusable(b)) return;
    if (!first) first = b;
    if (passed && !after) after = b;
    if (hidden && !inPlace && b->GetRect() == hidden->GetRect()) inPlace = b;
  });
  return inPlace ? inPlace : after ? after : first;
}

CControlUI* PageHost(CControlUI* root) {
  CControlUI* host = nullptr;
  WalkDocumentOrder(root, [&](CControlUI* c) {
    if (!host && c->NativeWindow() && IsShown(c)) host = c;
  });
  return host;
}

std::vector<CControlUI*> AccessibleControls(CControlUI* root) {
  std::vector<CControlUI*> list;
  WalkDocumentOrder(root, [&](CControlUI* c) {
    if (IsAccessibleControl(c)) list.push_back(c);
  });
  return list;
}

AccessibleChild DescribeAccessible(CControlUI* control, const AccessibleNameFn& names) {
  AccessibleChild a;
  a.control = control;
  if (!control) return a;
  CButtonUI* button = AsButton(control);
  a.role = button                   ? AccessibleRole::PushButton
           : IsBrowserHost(control) ? AccessibleRole::Client
                                    : AccessibleRole::StaticText;
  if (!control->GetText().empty()) {
    a.name = control->GetText();
    a.description = control->GetToolTip();
  } else if (!control->GetToolTip().empty()) {
    a.name = control->GetToolTip();
  } else if (names && !control->GetName().empty()) {
    a.name.assign(names(control->GetName()));
  }
  a.rect = control->GetRect();
  const bool shown = IsShown(control);
  if (!shown) a.state |= kAccInvisible;
  if (!control->IsEnabled()) a.state |= kAccUnavailable;
  if (control->IsFocused()) a.state |= kAccFocused;
  if (button) {
    if (button->IsHot()) a.state |= kAccHot;
    if (button->IsPushed()) a.state |= kAccPressed;
    if (IsFocusable(button)) a.state |= kAccFocusable;
    a.hasDefaultAction = shown && button->IsEnabled();
  }
  return a;
}

// Counts with the same test as AccessibleControls, so the two must stay in step for ids to match
// list positions.
int AccessibleIdOf(CControlUI* root, const CControlUI* control) {
  if (!control) return 0;
  int id = 0, found = 0;
  WalkDocumentOrder(root, [&](CControlUI* c) {
    // The walk cannot be stopped early, so visits after the match do nothing.
    if (found) return;
    if (!IsAccessibleControl(c)) return;
    ++id;
    if (c == control) found = id;
  });
  return found;
}

}  // namespace qv::layout
