#include <algorithm>

#include "toolkit/layout/controls.h"

using namespace std::string_view_literals;

// ---------------------------------------------------------------- CContainerUI

CContainerUI::CContainerUI() = default;
CContainerUI::~CContainerUI() = default;

std::u16string_view CContainerUI::GetClass() const { return u"Container"; }

void* CContainerUI::GetInterface(std::u16string_view name) {
  if (name == u"Container"sv) return static_cast<IContainerUI*>(this);
  return CControlUI::GetInterface(name);
}

int CContainerUI::GetCount() const { return int(m_items.size()); }

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= int(m_items.size())) return nullptr;
  return m_items[size_t(index)].get();
}

bool CContainerUI::Add(std::unique_ptr<CControlUI> child) {
  if (!child) return false;
  child->SetHost(m_pHost, this);
  m_items.push_back(std::move(child));
  if (m_pHost) {
    SetRect(m_rcItem);
    Invalidate();
  }
  return true;
}

bool CContainerUI::Remove(CControlUI* child) {
  auto it = std::find_if(m_items.begin(), m_items.end(), [child](const auto& p) { return p.get() == child; });
  if (it == m_items.end()) return false;
  if (m_pHost) m_pHost->ControlRemoved(child);
  std::unique_ptr<CControlUI> gone = std::move(*it);
  m_items.erase(it);
  if (m_pHost) {
    SetRect(m_rcItem);
    Invalidate();
  }
  return true;
}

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

CControlUI* CContainerUI::FindByName(std::u16string_view name) {
  if (CControlUI* self = CControlUI::FindByName(name)) return self;
  for (auto& item : m_items)
    if (CControlUI* found = item->FindByName(name)) return found;
  return nullptr;
}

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
  for (auto& item : m_items) item->Paint(target, inner);
  target.PopClip();
}

UiRect CContainerUI::FloatRect(const CControlUI& child, const UiRect& rc) {
  const UiRect& pos = child.GetFloatPos();
  int64_t w = child.GetFixedWidth(), h = child.GetFixedHeight();
  int64_t x, y;
  // A negative l (t) takes r (b) as the offset; a negative offset counts from the right (bottom).
  if (pos.left >= 0) {
    x = int64_t(rc.left) + pos.left;
  } else if (pos.right >= 0) {
    x = int64_t(rc.left) + pos.right;
  } else {
    x = int64_t(rc.right) + pos.right - w;
  }
  if (pos.top >= 0) {
    y = int64_t(rc.top) + pos.top;
  } else if (pos.bottom >= 0) {
    y = int64_t(rc.top) + pos.bottom;
  } else {
    y = int64_t(rc.bottom) + pos.bottom - h;
  }
  return UiRectFromSize(x, y, w, h);  // without a fixed width or height: no area
}

void CContainerUI::SetRect(const UiRect& rc) {
  CControlUI::SetRect(rc);
  for (auto& item : m_items) {
    if (item->IsFloat()) {
      item->SetRect(FloatRect(*item, rc));
    } else if (!item->IsVisible()) {
      item->SetRect(UiRect{rc.left, rc.top, rc.left, rc.top});  // hidden: no place in the flow
    }
  }
  PlaceFlowChildren(rc);
}

void CContainerUI::PlaceFlowChildren(const UiRect& rc) {
  for (auto& item : m_items)
    if (item->IsVisible() && !item->IsFloat()) item->SetRect(rc);
}

// ---------------------------------------------------------------- flow layouts

namespace {

// Shares `length` among the flow children along one axis: fixed sizes as given, the rest split
// equally (integer division) with the remainder to the last flexible child; a negative rest
// counts as 0.
template <typename FixedOf, typename Place>
void Flow(const std::vector<std::unique_ptr<CControlUI>>& items, int64_t start, int64_t length, FixedOf fixedOf,
          Place place) {
  int64_t fixedSum = 0;
  int64_t flexCount = 0;
  for (auto& item : items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    int64_t f = fixedOf(*item);
    if (f > 0)
      fixedSum += f;
    else
      ++flexCount;
  }
  int64_t rest = std::max<int64_t>(0, length - fixedSum);
  int64_t share = flexCount ? rest / flexCount : 0;
  int64_t pos = start;
  int64_t flexSeen = 0;
  for (auto& item : items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    int64_t f = fixedOf(*item);
    int64_t size = f;
    if (f <= 0) {
      ++flexSeen;
      size = flexSeen == flexCount ? rest - share * (flexCount - 1) : share;
    }
    place(*item, pos, size);
    pos += size;
  }
}

}  // namespace

std::u16string_view CVerticalLayoutUI::GetClass() const { return u"VerticalLayout"; }

void* CVerticalLayoutUI::GetInterface(std::u16string_view name) {
  if (name == u"VerticalLayout"sv) return this;
  return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::PlaceFlowChildren(const UiRect& rc) {
  int64_t fullWidth = std::max<int64_t>(0, rc.Width());
  Flow(
      m_items, rc.top, rc.Height(), [](const CControlUI& c) { return int64_t(c.GetFixedHeight()); },
      [&](CControlUI& c, int64_t y, int64_t height) {
        int64_t width = c.GetFixedWidth() > 0 ? c.GetFixedWidth() : fullWidth;
        c.SetRect(UiRectFromSize(rc.left, y, width, height));
      });
}

std::u16string_view CHorizontalLayoutUI::GetClass() const { return u"HorizontalLayout"; }

void* CHorizontalLayoutUI::GetInterface(std::u16string_view name) {
  if (name == u"HorizontalLayout"sv) return this;
  return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::PlaceFlowChildren(const UiRect& rc) {
  int64_t fullHeight = std::max<int64_t>(0, rc.Height());
  Flow(
      m_items, rc.left, rc.Width(), [](const CControlUI& c) { return int64_t(c.GetFixedWidth()); },
      [&](CControlUI& c, int64_t x, int64_t width) {
        int64_t height = c.GetFixedHeight() > 0 ? c.GetFixedHeight() : fullHeight;
        c.SetRect(UiRectFromSize(x, rc.top, width, height));
      });
}
