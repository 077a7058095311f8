#include "toolkit/layout/controls.h"

#include "toolkit/layout/image_desc.h"
#include "toolkit/layout/values.h"

// Literals with their length known at compile time (u"..." alone is measured when compared).
using namespace std::string_view_literals;

// ---------------------------------------------------------------- CControlUI

CControlUI::CControlUI() = default;
CControlUI::~CControlUI() = default;

std::u16string_view CControlUI::GetClass() const { return u"Control"; }

// Each class answers for its own name and passes others to its base, so null comes back once this
// last step does not match either.
void* CControlUI::GetInterface(std::u16string_view name) {
  if (name == u"Control"sv) return this;
  return nullptr;
}

namespace {

using qv::layout::FindAttribute;
using qv::layout::UiAttribute;
using qv::layout::ValueSyntax;

// The common attributes of every control.
const UiAttribute<CControlUI> kControlAttributes[] = {
    {u"name", ValueSyntax::Text, [](CControlUI& c, std::u16string_view v) { c.SetName(v); }},
    {u"float", ValueSyntax::Boolean,
     [](CControlUI& c, std::u16string_view v) { c.SetFloat(qv::layout::ParseBool(v)); }},
    {u"pos", ValueSyntax::Position,
     [](CControlUI& c, std::u16string_view v) { c.SetFloatPos(qv::layout::ParseRect(v)); }},
    {u"width", ValueSyntax::Length,
     [](CControlUI& c, std::u16string_view v) { c.SetFixedWidth(qv::layout::ParseInt(v)); }},
    {u"height", ValueSyntax::Length,
     [](CControlUI& c, std::u16string_view v) { c.SetFixedHeight(qv::layout::ParseInt(v)); }},
    {u"bkcolor", ValueSyntax::Colour,
     [](CControlUI& c, std::u16string_view v) { c.SetBkColor(qv::layout::ParseColor(v)); }},
    {u"bkimage", ValueSyntax::Image, [](CControlUI& c, std::u16string_view v) { c.SetBkImage(v); }},
    {u"text", ValueSyntax::Text, [](CControlUI& c, std::u16string_view v) { c.SetText(v); }},
    {u"tooltip", ValueSyntax::Text, [](CControlUI& c, std::u16string_view v) { c.SetToolTip(v); }},
    {u"visible", ValueSyntax::Boolean,
     [](CControlUI& c, std::u16string_view v) { c.SetVisible(qv::layout::ParseBool(v)); }},
};

}  // namespace

void CControlUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (const auto* a = FindAttribute(kControlAttributes, name)) a->apply(*this, value);
  // any other attribute: not one of this class chain's, ignored
}

// Reads the same table as SetAttribute, so a name added there is both applied and reported as
// known.
bool CControlUI::KnowsAttribute(std::u16string_view name) const {
  return FindAttribute(kControlAttributes, name) != nullptr;
}

// Both pointers are only borrowed. A null host is a valid state, which the code here checks for
// before each use.
void CControlUI::SetHost(IControlHost* host, CControlUI* parent) {
  m_pHost = host;
  m_pParent = parent;
}

// An empty name never matches; otherwise a search for it would return the first control that has
// no name.
CControlUI* CControlUI::FindByName(std::u16string_view name) {
  if (!name.empty() && m_sName == name) return this;
  return nullptr;
}

void CControlUI::SetFloat(bool floating) {
  if (m_bFloat == floating) return;
  m_bFloat = floating;
  NeedParentUpdate();
}

// Also sets the fixed size when the rectangle has one: "10,20,110,70" gives 100 by 50. A negative
// width or height, as in "10,20,0,0", leaves the fixed size as it was, so pos can act as a bare
// offset.
void CControlUI::SetFloatPos(const UiRect& pos) {
  m_rcFloatPos = pos;
  if (pos.Width() >= 0) m_cxFixed = UiClamp(pos.Width());
  if (pos.Height() >= 0) m_cyFixed = UiClamp(pos.Height());
  NeedParentUpdate();
}

// A negative width is ignored and the old one stays. 0 is accepted, and makes the control flexible
// in a horizontal layout.
void CControlUI::SetFixedWidth(int cx) {
  if (cx < 0 || cx == m_cxFixed) return;
  m_cxFixed = cx;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0 || cy == m_cyFixed) return;
  m_cyFixed = cy;
  NeedParentUpdate();
}

void CControlUI::SetBkColor(uint32_t argb) {
  if (m_dwBkColor == argb) return;
  m_dwBkColor = argb;
  Invalidate();
}

void CControlUI::SetBkImage(std::u16string_view desc) {
  if (m_sBkImage == desc) return;
  m_sBkImage.assign(desc);
  Invalidate();
}

void CControlUI::SetText(std::u16string_view text) {
  if (m_sText == text) return;
  m_sText.assign(text);
  Invalidate();
  // Sent after the text is stored, so a host that reads the control sees the new value.
  if (m_pHost) m_pHost->ControlChanged(this, IControlHost::Change::Text);
}

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  m_bVisible = visible;
  // The parent places its children before the host is told, so a receiver finds the new layout
  // already in force.
  NeedParentUpdate();
  if (m_pHost) m_pHost->ControlChanged(this, visible ? IControlHost::Change::Shown : IControlHost::Change::Hidden);
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  Invalidate();
  if (m_pHost) m_pHost->ControlChanged(this, IControlHost::Change::State);
}

void CControlUI::SetRect(const UiRect& rc) {
  // Keeps the exact place when rc is merely its rounded form. If an edge at 10.4 pixels rounds to
  // 10, setting the control's current rectangle again must not move that edge to 10.0, or each new
  // layout pass would lose the fraction.
  if (qv::layout::RoundRect(m_exact) != rc) m_exact = qv::layout::ExactOfRect(rc);
  if (rc == m_rcItem) return;
  // Called before and after the change, so both the area left behind and the new one are
  // repainted.
  Invalidate();
  m_rcItem = rc;
  Invalidate();
}

// The exact place and the scale must be stored before SetRect, which is virtual: a container's
// override reads both to place its children.
void CControlUI::PlaceAt(const qv::layout::UiExactRect& exact, qv::layout::UiScale scale) {
  m_exact = qv::layout::ClampExactRect(exact);
  m_scale = qv::layout::ScaleOfDpi(scale.dpi);
  SetRect(qv::layout::RoundRect(exact));
}

CControlUI* CControlUI::FindControlAt(UiPoint pt) {
  if (!m_bVisible || !m_rcItem.Contains(pt)) return nullptr;
  return this;
}

// The order is the stacking: colour lowest, then background image, state image and text.
// Subclasses override single steps and so keep it.
void CControlUI::Paint(IRenderTarget& target, const UiRect& paintRect) {
  if (!m_bVisible || !m_rcItem.Intersects(paintRect)) return;
  PaintBkColor(target);
  PaintBkImage(target);
  PaintStatusImage(target);
  PaintText(target);
}

void CControlUI::PaintBkColor(IRenderTarget& target) {
  // The top eight bits are alpha, so 0x00FFFFFF draws nothing although its colour part is white.
  if ((m_dwBkColor >> 24) == 0) return;  // alpha 0: no background
  target.FillRect(m_rcItem, m_dwBkColor);
}

void CControlUI::PaintBkImage(IRenderTarget& target) {
  if (!m_sBkImage.empty()) DrawImage(target, m_sBkImage);
}

bool CControlUI::DrawImage(IRenderTarget& target, std::u16string_view desc) {
  using namespace qv::layout;
  if (!m_pHost) return false;
  bool all = true;
  for (const ImageDraw& d : ParseImageDescription(desc)) {
    const UiPicture* pic = m_pHost->GetPicture(PictureName(d), d.restype, d.mask);
    if (!pic) {
      all = false;
      continue;
    }
    bool blend = pic->hasAlpha || d.fade < 255;
    for (const DrawPiece& piece : ComputeDrawPieces(d, m_exact, m_scale, pic->width, pic->height, UiScale{pic->dpi}))
      target.DrawPicture(*pic, piece.source, piece.target, d.fade, blend);
  }
  return all;
}

void CControlUI::DoEvent(const UiEvent& event) { (void)event; }

void CControlUI::Invalidate() {
  if (m_pHost && !m_rcItem.IsEmpty()) m_pHost->Invalidate(m_rcItem);
}

// Siblings may move when this control changes, so the whole parent is placed and repainted.
// Ancestors further up are not placed again, since a container's size comes from above and not
// from its children. Without a parent there is only a repaint.
void CControlUI::NeedParentUpdate() {
  if (m_pParent) {
    m_pParent->SetRect(m_pParent->GetRect());  // containers place their children again
    m_pParent->Invalidate();
  } else {
    Invalidate();
  }
}

// ---------------------------------------------------------------- CLabelUI

CLabelUI::CLabelUI() : m_uTextStyle(qv::layout::kDtLeft | qv::layout::kDtVCenter | qv::layout::kDtSingleLine) {}

std::u16string_view CLabelUI::GetClass() const { return u"Label"; }

void* CLabelUI::GetInterface(std::u16string_view name) {
  if (name == u"Label"sv) return this;
  return CControlUI::GetInterface(name);
}

namespace {

const UiAttribute<CLabelUI> kLabelAttributes[] = {
    {u"textcolor", ValueSyntax::Colour,
     [](CLabelUI& c, std::u16string_view v) { c.SetTextColor(qv::layout::ParseColor(v)); }},
    {u"font", ValueSyntax::FontIndex, [](CLabelUI& c, std::u16string_view v) { c.SetFont(qv::layout::ParseInt(v)); }},
    {u"align", ValueSyntax::Align,
     [](CLabelUI& c, std::u16string_view v) { c.SetTextStyle(qv::layout::AlignToTextStyle(v, c.GetTextStyle())); }},
    {u"textpadding", ValueSyntax::Edges,
     [](CLabelUI& c, std::u16string_view v) { c.SetTextPadding(qv::layout::ParseRect(v)); }},
};

}  // namespace

// The label's own table is asked first, so an entry there would take precedence over one of the
// same name in the base.
void CLabelUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (const auto* a = FindAttribute(kLabelAttributes, name)) return a->apply(*this, value);
  CControlUI::SetAttribute(name, value);
}

bool CLabelUI::KnowsAttribute(std::u16string_view name) const {
  return FindAttribute(kLabelAttributes, name) || CControlUI::KnowsAttribute(name);
}

void CLabelUI::SetTextColor(uint32_t argb) {
  if (m_dwTextColor == argb) return;
  m_dwTextColor = argb;
  Invalidate();
}

// The index is not checked here. PaintText looks it up at each paint, so it may be set before the
// control has a host.
void CLabelUI::SetFont(int index) {
  if (m_iFont == index) return;
  m_iFont = index;
  Invalidate();
}

// Example at one pixel per unit: a control 100 wide with left padding 10 and right padding 5 gets
// a text rectangle from 10 to 95. Padding that uses up the whole width or height means no text is
// drawn.
void CLabelUI::PaintText(IRenderTarget& target) {
  using namespace qv::layout;
  if (m_sText.empty()) return;
  // The padding's edges are exact edges of the control's place, rounded as every edge is.
  UiRect rc = RoundRect(UiExactRect{AddExact(m_exact.left, ExactOf(m_rcTextPadding.left, m_scale)),
                                    AddExact(m_exact.top, ExactOf(m_rcTextPadding.top, m_scale)),
                                    AddExact(m_exact.right, -ExactOf(m_rcTextPadding.right, m_scale)),
                                    AddExact(m_exact.bottom, -ExactOf(m_rcTextPadding.bottom, m_scale))});
  if (rc.IsEmpty()) return;  // the text would be clipped away entirely
  int font = (m_pHost && m_pHost->GetFont(m_iFont)) ? m_iFont : -1;
  // kDtNoPrefix is added here and not kept in m_uTextStyle, because align replaces the stored
  // style and would drop it.
  target.DrawString(m_sText, rc, m_uTextStyle | kDtNoPrefix, font, TextDrawColor(m_dwTextColor));
}

// ---------------------------------------------------------------- CButtonUI

CButtonUI::CButtonUI() {
  using namespace qv::layout;
  // Replaces the left alignment that the label's constructor has just set.
  m_uTextStyle = kDtCenter | kDtVCenter | kDtSingleLine;
}

std::u16string_view CButtonUI::GetClass() const { return u"Button"; }

void* CButtonUI::GetInterface(std::u16string_view name) {
  if (name == u"Button"sv) return this;
  return CLabelUI::GetInterface(name);
}

namespace {

const UiAttribute<CButtonUI> kButtonAttributes[] = {
    {u"normalimage", ValueSyntax::Image, [](CButtonUI& c, std::u16string_view v) { c.SetNormalImage(v); }},
    {u"hotimage", ValueSyntax::Image, [](CButtonUI& c, std::u16string_view v) { c.SetHotImage(v); }},
    {u"pushedimage", ValueSyntax::Image, [](CButtonUI& c, std::u16string_view v) { c.SetPushedImage(v); }},
};

}  // namespace

void CButtonUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (const auto* a = FindAttribute(kButtonAttributes, name)) return a->apply(*this, value);
  CLabelUI::SetAttribute(name, value);
}

bool CButtonUI::KnowsAttribute(std::u16string_view name) const {
  return FindAttribute(kButtonAttributes, name) || CLabelUI::KnowsAttribute(name);
}

void CButtonUI::SetNormalImage(std::u16string_view desc) {
  if (m_sNormalImage == desc) return;
  m_sNormalImage.assign(desc);
  Invalidate();
}
void CButtonUI::SetHotImage(std::u16string_view desc) {
  if (m_sHotImage == desc) return;
  m_sHotImage.assign(desc);
  Invalidate();
}
void CButtonUI::SetPushedImage(std::u16string_view desc) {
  if (m_sPushedImage == desc) return;
  m_sPushedImage.assign(desc);
  Invalidate();
}

// Pushed wins over hot, since a pressed button is normally both. A state without a description
// uses the normal image: a pushed button with no pushed image shows the normal one, not the hot
// one.
const std::u16string& CButtonUI::CurrentStateImage() const {
  if (m_bPushed) return m_sPushedImage.empty() ? m_sNormalImage : m_sPushedImage;
  if (m_bHot) return m_sHotImage.empty() ? m_sNormalImage : m_sHotImage;
  return m_sNormalImage;
}

void CButtonUI::PaintStatusImage(IRenderTarget& target) {
  // A state whose picture cannot be obtained draws nothing: no fall-back to the normal picture.
  const std::u16string& desc = CurrentStateImage();
  if (!desc.empty()) DrawImage(target, desc);
}

void CButtonUI::SetEnabled(bool enabled) {
  if (!enabled) {
    // Cleared before the base call, which triggers the repaint, so the button is not drawn hot or
    // pushed. Dropping the capture also means that a release after this sends no click.
    m_bHot = m_bPushed = m_bCaptured = false;
  }
  CLabelUI::SetEnabled(enabled);
}

// Checks for a host and for being enabled, so the keyboard path in DoEvent needs no check of its
// own.
void CButtonUI::Activate() {
  if (m_pHost && m_bEnabled) m_pHost->SendNotify(this, u"click");
}

void CButtonUI::DoEvent(const UiEvent& event) {
  auto set = [this](bool hot, bool pushed) {
    if (hot == m_bHot && pushed == m_bPushed) return;
    const bool pressChanged = pushed != m_bPushed;
    m_bHot = hot;
    m_bPushed = pushed;
    Invalidate();
    if (pressChanged && m_pHost) m_pHost->ControlChanged(this, IControlHost::Change::State);
  };
  switch (event.type) {
    case UiEventType::MouseEnter:
      if (m_bEnabled) set(true, m_bPushed);
      break;
    case UiEventType::MouseLeave: set(false, m_bPushed); break;
    case UiEventType::ButtonDown:
      if (!m_bEnabled) break;
      m_bCaptured = true;
      set(true, true);
      break;
    case UiEventType::MouseMove:
      if (m_bCaptured) {
        // While the press is held, leaving the button clears pushed and coming back sets it again.
        bool inside = m_rcItem.Contains(event.pt);
        set(inside, inside);
      }
      break;
    case UiEventType::ButtonUp:
      if (m_bCaptured) {
        m_bCaptured = false;
        bool inside = m_rcItem.Contains(event.pt) && m_bVisible;
        set(inside && m_bEnabled, false);
        if (inside) Activate();  // last: the receiver may change the tree
      }
      break;
    case UiEventType::PressCancelled:
      m_bCaptured = false;
      set(false, false);
      break;
    case UiEventType::KeyDown:
      if (event.key == kUiKeySpace || event.key == kUiKeyReturn) Activate();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- CPlaceholderUI

bool CPlaceholderUI::KnowsAttribute(std::u16string_view name) const {
  // The hosting attributes count as known only when the placeholder stands for one of these two
  // classes; for other classes the common attributes alone are known.
  const bool hosting = m_sClass == u"WebBrowser"sv || m_sClass == u"ActiveX"sv;
  return (hosting && qv::layout::FindHostingAttribute(name) >= 0) || CControlUI::KnowsAttribute(name);
}

// ---------------------------------------------------------------- helpers

namespace qv::layout {

// The host is set through the whole tree before the first DoInit, so a DoInit can already rely on
// it in other controls. Children are read after their parent's DoInit, so ones it adds are
// initialised too. DoInit must not destroy a control still waiting on the stack.
void AttachTree(CControlUI* root, IControlHost* host) {
  if (!root) return;
  root->SetHost(host, nullptr);
  // DoInit in tree order, parents first.
  std::vector<CControlUI*> stack{root};
  while (!stack.empty()) {
    CControlUI* c = stack.back();
    stack.pop_back();
    c->DoInit();
    if (IContainerUI* box = c->AsContainer()) {
      // Pushed in reverse so that the first child is popped first: a root with A (holding a1) and
      // B is initialised as root, A, a1, B.
      for (int i = box->GetCount() - 1; i >= 0; --i) stack.push_back(box->GetItemAt(i));
    }
  }
}

// The root starts at 0,0, and placing it places the whole tree below it.
void PlaceRoot(CControlUI* root, int width, int height, UiScale scale) {
  if (root) root->PlaceAt(ExactOfRect(UiRect{0, 0, width, height}), scale);
}

// For a change of size alone: the scale of the last placement is kept.
void PlaceRoot(CControlUI* root, int width, int height) {
  if (root) PlaceRoot(root, width, height, root->GetScale());
}

uint32_t AlignToTextStyle(std::u16string_view align, uint32_t fallback) {
  static const struct {
    std::u16string_view keyword;
    uint32_t flags;
  } kKeywords[] = {
      {u"left+top", kDtLeft | kDtTop},
      {u"left+vcenter", kDtLeft | kDtVCenter},
      {u"left+bottom", kDtLeft | kDtBottom},
      {u"center+top", kDtCenter | kDtTop},
      {u"center+vcenter", kDtCenter | kDtVCenter},
      {u"center+bottom", kDtCenter | kDtBottom},
      {u"right+top", kDtRight | kDtTop},
      {u"right+vcenter", kDtRight | kDtVCenter},
      {u"right+bottom", kDtRight | kDtBottom},
  };
  for (const auto& k : kKeywords)
    if (align.find(k.keyword) != std::u16string_view::npos) return k.flags | kDtSingleLine;
  return fallback;
}

// Drops the alpha and never returns 0: 0xFF000000 becomes 0x000001, a black that differs from 0 by
// one step of blue, while 0x80FF0000 becomes 0xFF0000.
uint32_t TextDrawColor(uint32_t argb) {
  uint32_t rgb = argb & 0x00FFFFFFu;
  return rgb == 0 ? 0x000001u : rgb;
}

namespace {
// The attribute names are ASCII.
std::string AsciiName(std::u16string_view name) { return std::string(name.begin(), name.end()); }

template <typename T, std::size_t N>
void AppendTable(const char* owner, const UiAttribute<T> (&table)[N], std::vector<AttributeInfo>* out) {
  for (const UiAttribute<T>& a : table) out->push_back(AttributeInfo{owner, AsciiName(a.name), a.syntax});
}
}  // namespace

std::vector<AttributeInfo> ControlAttributes() {
  std::vector<AttributeInfo> out;
  AppendTable("Control", kControlAttributes, &out);
  AppendTable("Label", kLabelAttributes, &out);
  AppendTable("Button", kButtonAttributes, &out);
  for (std::size_t i = 0; i < std::size(kHostingAttributeNames); ++i)
    out.push_back(AttributeInfo{"WebBrowser", AsciiName(kHostingAttributeNames[i]), kHostingAttributeSyntax[i]});
  return out;
}

}  // namespace qv::layout
