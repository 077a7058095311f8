/*
 * Owns child controls, passes the host, searches and painting down to them, and places them. A
 * placement arrives through SetRect, which first stores the container's own place, then places
 * floating and hidden children, and leaves the visible rest to the virtual PlaceFlowChildren. The
 * vertical and horizontal layouts override that step and share one algorithm, run along different
 * axes. Positions are computed from the exact box and the scale, so rounding to pixels happens per
 * control and does not add up from child to child.
 */
#include <algorithm>

#include "toolkit/layout/controls.h"

using namespace std::string_view_literals;
using qv::layout::AddExact;
using qv::layout::ExactOf;
using qv::layout::kBaseDpi;
using qv::layout::UiExactRect;
using qv::layout::UiScale;

// ---------------------------------------------------------------- CContainerUI

CContainerUI::CContainerUI() = default;
CContainerUI::~CContainerUI() = default;

std::u16string_view CContainerUI::GetClass() const { return u"Container"; }

// The result is a void pointer, so the caller must cast it back to exactly the type it asked for.
// The cast to IContainerUI matters because a base subobject may have a different address from the
// whole object.
void* CContainerUI::GetInterface(std::u16string_view name) {
  if (name == u"Container"sv) return static_cast<IContainerUI*>(this);
  return CControlUI::GetInterface(name);
}

int CContainerUI::GetCount() const { return int(m_items.size()); }

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= int(m_items.size())) return nullptr;
  return m_items[size_t(index)].get();
}

// Takes ownership, and refuses null. The child gets its host and parent before layout runs, and a
// child that is itself a container passes the host on to its own children. Without a host nothing
// is placed here; that waits for the next SetRect.
bool CContainerUI::Add(std::unique_ptr<CControlUI> child) {
  if (!child) return false;
  child->SetHost(m_pHost, this);
  m_items.push_back(std::move(child));
  if (m_pHost) {
    // Setting the same rectangle is not a no-op for a container: it places the children again.
    SetRect(m_rcItem);
    Invalidate();
  }
  return true;
}

bool CContainerUI::Remove(CControlUI* child) {
  auto it = std::find_if(m_items.begin(), m_items.end(), [child](const auto& p) { return p.get() == child; });
  if (it == m_items.end()) return false;
  // The host is told while the child is still alive and in the list, so it can drop pointers it
  // holds to it.
  if (m_pHost) m_pHost->ControlRemoved(child);
  // Keeps the child alive until the function returns, so its destructor runs only after the list
  // is consistent and the siblings have their new places.
  std::unique_ptr<CControlUI> gone = std::move(*it);
  m_items.erase(it);
  if (m_pHost) {
    SetRect(m_rcItem);
    Invalidate();
  }
  return true;
}

// The host hears about all children before the first one is destroyed. No layout is needed, since
// nothing is left to place.
void CContainerUI::RemoveAll() {
  if (m_pHost)
    for (auto& item : m_items) m_pHost->ControlRemoved(item.get());
  m_items.clear();
  Invalidate();
}

void CContainerUI::Reserve(int count) {
  if (count > 0) m_items.reserve(size_t(count));
}

void CContainerUI::SetHost(IControlHost* host, CControlUI* parent) {
  CControlUI::SetHost(host, parent);
  for (auto& item : m_items) item->SetHost(host, this);
}

// Searches depth first, starting with the container itself, so among duplicate names the first in
// document order is found.
CControlUI* CContainerUI::FindByName(std::u16string_view name) {
  if (CControlUI* self = CControlUI::FindByName(name)) return self;
  for (auto& item : m_items)
    if (CControlUI* found = item->FindByName(name)) return found;
  return nullptr;
}

// Children are asked only when the point lies in the container, so a part of a child that sticks
// out cannot be hit, just as the clip in Paint keeps it from being drawn.
CControlUI* CContainerUI::FindControlAt(UiPoint pt) {
  if (!m_bVisible || !m_rcItem.Contains(pt)) return nullptr;
  // Later children lie on top: the last one in document order that has the point wins.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    if (CControlUI* found = (*it)->FindControlAt(pt)) return found;
  return this;
}

void CContainerUI::Paint(IRenderTarget& target, const UiRect& paintRect) {
  if (!m_bVisible || !m_rcItem.Intersects(paintRect)) return;
  CControlUI::Paint(target, paintRect);
  if (m_items.empty()) return;
  UiRect inner = paintRect.Intersection(m_rcItem);
  target.PushClip(m_rcItem);
  // Painting runs forward so that later children cover earlier ones. FindControlAt walks backward
  // for the same reason, and the two orders must stay matched.
  for (auto& item : m_items) item->Paint(target, inner);
  target.PopClip();
}

// Example at a scale of one pixel per unit: with l = -1, r = -10, a fixed width of 40 and a box
// ending at 200, x is 200 + (-10 - 40) = 150, so the child ends at 190, 10 short of the right
// edge.
UiExactRect CContainerUI::FloatRect(const CControlUI& child, const UiExactRect& box, UiScale scale) {
  const UiRect& pos = child.GetFloatPos();
  const int64_t w = ExactOf(child.GetFixedWidth(), scale), h = ExactOf(child.GetFixedHeight(), scale);
  int64_t x, y;
  // A negative l (t) takes r (b) as the offset; a negative offset counts from the right (bottom).
  if (pos.left >= 0) {
    x = AddExact(box.left, ExactOf(pos.left, scale));
  } else if (pos.right >= 0) {
    x = AddExact(box.left, ExactOf(pos.right, scale));
  } else {
    // Widened to 64 bits before subtracting, since a large negative offset minus a large width
    // could overflow int.
    x = AddExact(box.right, ExactOf(int64_t(pos.right) - child.GetFixedWidth(), scale));
  }
  if (pos.top >= 0) {
    y = AddExact(box.top, ExactOf(pos.top, scale));
  } else if (pos.bottom >= 0) {
    y = AddExact(box.top, ExactOf(pos.bottom, scale));
  } else {
    y = AddExact(box.bottom, ExactOf(int64_t(pos.bottom) - child.GetFixedHeight(), scale));
  }
  return UiExactRect{x, y, AddExact(x, w), AddExact(y, h)};  // without a fixed width or height: no area
}

// There is no early return for an unchanged rectangle: NeedParentUpdate, Add and Remove pass the
// current one just to have the children placed again. A hidden floating child takes the first
// branch and still gets its place.
void CContainerUI::SetRect(const UiRect& rc) {
  CControlUI::SetRect(rc);  // keeps the exact place when rc is its rounding
  const UiExactRect box = m_exact;
  for (auto& item : m_items) {
    if (item->IsFloat()) {
      item->PlaceAt(FloatRect(*item, box, m_scale), m_scale);
    } else if (!item->IsVisible()) {
      item->PlaceAt(UiExactRect{box.left, box.top, box.left, box.top}, m_scale);  // hidden: no place in the flow
    }
  }
  PlaceFlowChildren(box);
}

// Gives each visible flow child the whole box, so they lie on top of one another.
void CContainerUI::PlaceFlowChildren(const UiExactRect& box) {
  for (auto& item : m_items)
    if (item->IsVisible() && !item->IsFloat()) item->PlaceAt(box, m_scale);
}

// ---------------------------------------------------------------- flow layouts

namespace {

// Shares the exact `length` among the flow children along one axis: fixed sizes as given (at the
// scale), the rest split equally in whole pixels with the remainder to the last flexible child; a
// negative rest counts as 0. Each child starts where the one before it ends, on exact edges.
template <typename FixedOf, typename Place>
void Flow(const std::vector<std::unique_ptr<CControlUI>>& items, int64_t start, int64_t length, UiScale scale,
          FixedOf fixedOf, Place place) {
  // Example at one pixel per unit: length 100 with one child fixed at 30 and three flexible ones
  // leaves a rest of 70. The share is 23, and the last flexible child gets 70 - 46 = 24, so the
  // row ends exactly at 100. A fixed size of 0 means flexible, and both loops must apply the same
  // test.
  int64_t fixedSum = 0;
  int64_t flexCount = 0;
  for (auto& item : items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    int64_t f = fixedOf(*item);
    if (f > 0)
      fixedSum = AddExact(fixedSum, ExactOf(f, scale));
    else
      ++flexCount;
  }
  // When the fixed sizes exceed the length, flexible children get size 0 while fixed ones keep
  // theirs and run past the end.
  int64_t rest = std::max<int64_t>(0, length - fixedSum);
  // One pixel is kBaseDpi exact units, so dividing and multiplying back cuts the share to whole
  // pixels. The condition avoids dividing by zero when no child is flexible.
  int64_t share = flexCount ? rest / (flexCount * kBaseDpi) * kBaseDpi : 0;
  int64_t pos = start;
  int64_t flexSeen = 0;
  for (auto& item : items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    int64_t f = fixedOf(*item);
    int64_t size = f > 0 ? ExactOf(f, scale) : 0;
    if (f <= 0) {
      ++flexSeen;
      size = flexSeen == flexCount ? rest - share * (flexCount - 1) : share;
    }
    place(*item, pos, size);
    pos = AddExact(pos, size);
  }
}

}  // namespace

std::u16string_view CVerticalLayoutUI::GetClass() const { return u"VerticalLayout"; }

void* CVerticalLayoutUI::GetInterface(std::u16string_view name) {
  if (name == u"VerticalLayout"sv) return this;
  return CContainerUI::GetInterface(name);
}

// Stacks downward. Across the stack a child takes its fixed width, starting at the left edge, or
// else the full width; a fixed width larger than the box is not cut down.
void CVerticalLayoutUI::PlaceFlowChildren(const UiExactRect& box) {
  const int64_t fullWidth = std::max<int64_t>(0, box.right - box.left);
  Flow(
      m_items, box.top, box.bottom - box.top, m_scale, [](const CControlUI& c) { return int64_t(c.GetFixedHeight()); },
      [&](CControlUI& c, int64_t y, int64_t height) {
        int64_t width = c.GetFixedWidth() > 0 ? ExactOf(c.GetFixedWidth(), m_scale) : fullWidth;
        c.PlaceAt(UiExactRect{box.left, y, AddExact(box.left, width), AddExact(y, height)}, m_scale);
      });
}

std::u16string_view CHorizontalLayoutUI::GetClass() const { return u"HorizontalLayout"; }

void* CHorizontalLayoutUI::GetInterface(std::u16string_view name) {
  if (name == u"HorizontalLayout"sv) return this;
  return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::PlaceFlowChildren(const UiExactRect& box) {
  const int64_t fullHeight = std::max<int64_t>(0, box.bottom - box.top);
  Flow(
      m_items, box.left, box.right - box.left, m_scale, [](const CControlUI& c) { return int64_t(c.GetFixedWidth()); },
      [&](CControlUI& c, int64_t x, int64_t width) {
        int64_t height = c.GetFixedHeight() > 0 ? ExactOf(c.GetFixedHeight(), m_scale) : fullHeight;
        c.PlaceAt(UiExactRect{x, box.top, AddExact(x, width), AddExact(box.top, height)}, m_scale);
      });
}
