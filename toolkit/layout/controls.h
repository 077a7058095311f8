// The control classes of layouts: CControlUI (element Control), CLabelUI (Label), CButtonUI (Button),
// CContainerUI with IContainerUI, CVerticalLayoutUI (VerticalLayout), CHorizontalLayoutUI
// (HorizontalLayout), and CPlaceholderUI for elements whose real class lives on the window side
// (WebBrowser natively).
//
// Each class handles its own attributes in SetAttribute and passes every other one to its base
// class, so an element accepts the attributes of its whole class chain; an attribute that no class
// of the chain knows is ignored. A class's attributes are one table (name and how the value is
// applied) that both SetAttribute and KnowsAttribute read, so the builder's and the skin check's
// question "is this attribute known" always has the answer SetAttribute gives. Controls are owned by their container
// (the root by whoever built it) and live in one window, reached through IControlHost once the tree is attached.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout/events.h"
#include "toolkit/layout/geometry.h"
#include "toolkit/layout/host.h"
#include "toolkit/layout/render.h"
#include "toolkit/layout/scale.h"
#include "toolkit/layout/values.h"

class IContainerUI;

namespace qv::layout {

// One attribute a class handles itself: its name, the syntax of its value and how its value
// (already UTF-16) is applied.
template <typename T, typename Char = char16_t>
struct UiAttribute {
  std::basic_string_view<Char> name;
  ValueSyntax syntax;
  void (*apply)(T& target, std::u16string_view value);
};

// The entry of `name` in an attribute table, or null. Names are case-sensitive.
template <typename T, typename Char, std::size_t N>
const UiAttribute<T, Char>* FindAttribute(const UiAttribute<T, Char> (&table)[N], std::basic_string_view<Char> name) {
  for (const UiAttribute<T, Char>& a : table)
    if (a.name == name) return &a;
  return nullptr;
}

// The attributes of the browser-hosting classes ("ActiveX", "WebBrowser"): CActiveXUI on the
// window side applies them, and a placeholder of those classes knows them.
enum class HostingAttribute { Clsid, DelayCreate };
inline constexpr std::u16string_view kHostingAttributeNames[] = {u"clsid", u"delaycreate"};
inline constexpr ValueSyntax kHostingAttributeSyntax[] = {ValueSyntax::ClassId, ValueSyntax::Boolean};
// The hosting attribute of that name, or -1.
inline int FindHostingAttribute(std::u16string_view name) {
  for (std::size_t i = 0; i < std::size(kHostingAttributeNames); ++i)
    if (kHostingAttributeNames[i] == name) return int(i);
  return -1;
}

}  // namespace qv::layout

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The element name the control was made for ("Control", "Label", …).
  virtual std::u16string_view GetClass() const;
  // Interfaces by name: "Control" for every control, "Label", "Button", "Container" (IContainerUI)
  // where the class has them; derived classes on the window side add their own ("ActiveX",
  // "WebBrowser"). Null when the control has no such interface.
  virtual void* GetInterface(std::u16string_view name);
  // The container interface, or null for a leaf control.
  virtual IContainerUI* AsContainer() { return nullptr; }
  // The native window the control holds (an HWND on Windows: a hosted ActiveX control's own
  // window), or null for a drawn control and while the hosted object has none. Keyboard focus and
  // accessibility reach a hosted page through it.
  virtual void* NativeWindow() const { return nullptr; }

  // Applies one layout attribute (value already UTF-16). Common attributes: name, float, pos,
  // width, height, bkcolor, bkimage, text, tooltip, visible.
  virtual void SetAttribute(std::u16string_view name, std::u16string_view value);
  // True when SetAttribute of this class or of a base class handles `name` (both read the same
  // attribute tables).
  virtual bool KnowsAttribute(std::u16string_view name) const;

  // ---- tree and host
  CControlUI* GetParent() const { return m_pParent; }
  IControlHost* GetHost() const { return m_pHost; }
  // Attaches this control and its descendants to a window (null: detaches). Called for the root
  // by whoever attaches the tree; containers pass it on to their children.
  virtual void SetHost(IControlHost* host, CControlUI* parent);
  // Called once for every control, in tree order (parents first), after the whole tree has been
  // attached to its host with AttachTree; the window side creates hosted objects here.
  virtual void DoInit() {}
  // Pre-order search of this control and its descendants: the first control of that name, or null.
  virtual CControlUI* FindByName(std::u16string_view name);

  // ---- properties
  const std::u16string& GetName() const { return m_sName; }
  void SetName(std::u16string_view name) { m_sName.assign(name); }

  bool IsFloat() const { return m_bFloat; }
  void SetFloat(bool floating);
  // The `pos` attribute: offset l,t (or, for a negative l or t, r or b as offset; a negative offset
  // counts from the parent's right or bottom edge) and, where r − l and b − t are not negative, the
  // fixed width and height.
  void SetFloatPos(const UiRect& pos);
  const UiRect& GetFloatPos() const { return m_rcFloatPos; }

  // Fixed size, 0 meaning none (the parent's layout decides); a negative value is ignored.
  int GetFixedWidth() const { return m_cxFixed; }
  int GetFixedHeight() const { return m_cyFixed; }
  void SetFixedWidth(int cx);
  void SetFixedHeight(int cy);

  // Background colour 0xAARRGGBB; alpha 0 draws nothing. Repaints only when the value changes.
  uint32_t GetBkColor() const { return m_dwBkColor; }
  void SetBkColor(uint32_t argb);
  const std::u16string& GetBkImage() const { return m_sBkImage; }
  void SetBkImage(std::u16string_view desc);

  // The control's text (drawn by Label and Button). Repaints only when the text changes.
  const std::u16string& GetText() const { return m_sText; }
  virtual void SetText(std::u16string_view text);
  const std::u16string& GetToolTip() const { return m_sToolTip; }
  void SetToolTip(std::u16string_view text) { m_sToolTip.assign(text); }

  // Visibility. Changing it lays the parent container out again (so flow siblings move) and
  // repaints; a hidden control is not drawn, takes no place and is not hit by the mouse.
  bool IsVisible() const { return m_bVisible; }
  virtual void SetVisible(bool visible);
  bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled);
  bool IsFocused() const { return m_bFocused; }

  // ---- geometry
  // The control's rectangle in client coordinates, as its parent's layout placed it.
  const UiRect& GetRect() const { return m_rcItem; }
  // Places the control (and, for a container, its children). Repaints the old and new rectangles
  // when they differ. A rectangle given here, in pixels, is also the control's exact place, unless
  // it is the rounding of the exact place the control has (so placing again keeps the exact edges);
  // the scale stays.
  virtual void SetRect(const UiRect& rc);
  // Places the control at exact edges (toolkit/layout/scale.h) laid out at `scale`: the rectangle
  // becomes the rounded edges (through SetRect), and a container places its children inside the
  // exact edges at the same scale. Lengths of the control's own attributes (text padding, the
  // `dest` and `corner` of its pictures) are drawn at this scale too.
  void PlaceAt(const qv::layout::UiExactRect& exact, qv::layout::UiScale scale);
  // The exact place and the scale the control was last placed at (96 dots per inch until placed at
  // another scale; a DPI outside kMinDpi..kMaxDpi is kept as the nearest of them).
  const qv::layout::UiExactRect& GetExactRect() const { return m_exact; }
  qv::layout::UiScale GetScale() const { return m_scale; }
  // The visible control under the point: among visible controls that contain it, the last child in
  // document order, searched depth first; null when this control is hidden or does not contain it.
  virtual CControlUI* FindControlAt(UiPoint pt);

  // ---- painting
  // Paints the control if it is visible and meets `paintRect`: background colour, background
  // picture, state picture, text (containers then their children, clipped to the container).
  virtual void Paint(IRenderTarget& target, const UiRect& paintRect);
  virtual void PaintBkColor(IRenderTarget& target);
  virtual void PaintBkImage(IRenderTarget& target);
  virtual void PaintStatusImage(IRenderTarget& target) { (void)target; }
  virtual void PaintText(IRenderTarget& target) { (void)target; }
  // Draws an image description into the control's rectangle (its `dest` and `corner` at the
  // control's scale, its `source` at the scale of the picture the host hands out). False when a
  // picture of it cannot be obtained (then nothing of that picture is drawn) or there is no host;
  // true otherwise.
  bool DrawImage(IRenderTarget& target, std::u16string_view desc);

  // ---- input (delivered by CInputRouter)
  virtual void DoEvent(const UiEvent& event);
  // True when the pointer over this control is the hand cursor (buttons).
  virtual bool WantsHandCursor() const { return false; }
  // Whether this control takes the keyboard focus when pressed.
  virtual bool WantsFocus() const { return true; }
  // Called by CInputRouter when the focus comes or goes.
  void SetFocusedState(bool focused) { m_bFocused = focused; }

  // Asks the host to repaint the control's rectangle.
  void Invalidate();

 protected:
  // Lays the parent out again (or repaints this control when it is the root).
  void NeedParentUpdate();

  CControlUI* m_pParent = nullptr;
  IControlHost* m_pHost = nullptr;
  std::u16string m_sName;
  std::u16string m_sText;
  std::u16string m_sToolTip;
  std::u16string m_sBkImage;
  uint32_t m_dwBkColor = 0;
  bool m_bFloat = false;
  bool m_bVisible = true;
  bool m_bEnabled = true;
  bool m_bFocused = false;
  UiRect m_rcFloatPos;
  int m_cxFixed = 0;
  int m_cyFixed = 0;
  UiRect m_rcItem;
  qv::layout::UiExactRect m_exact;
  qv::layout::UiScale m_scale;
};

namespace qv::layout {

// True when `control` is `ancestor` or lies below it; false for a null control.
inline bool IsWithin(const CControlUI* control, const CControlUI* ancestor) {
  for (; control; control = control->GetParent())
    if (control == ancestor) return true;
  return false;
}

// The control as the class that answers GetInterface(name) with itself, or null (also for a null
// control), e.g. InterfaceOf<CLabelUI>(c, u"Label").
template <typename T>
T* InterfaceOf(CControlUI* control, std::u16string_view name) {
  return control ? static_cast<T*>(control->GetInterface(name)) : nullptr;
}

}  // namespace qv::layout

// A control that draws a text: textcolor, font, align, textpadding.
class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  std::u16string_view GetClass() const override;
  void* GetInterface(std::u16string_view name) override;
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  bool KnowsAttribute(std::u16string_view name) const override;
  void PaintText(IRenderTarget& target) override;

  // Text colour 0xAARRGGBB as set (0: the default, black); the alpha byte is not used.
  // Repaints only when the value changes.
  uint32_t GetTextColor() const { return m_dwTextColor; }
  void SetTextColor(uint32_t argb);
  // Font number of the window; −1 (or a number that names no declared font) is the default font.
  int GetFont() const { return m_iFont; }
  void SetFont(int index);
  // DrawString flags (kDt*), without kDtNoPrefix, which painting always adds.
  uint32_t GetTextStyle() const { return m_uTextStyle; }
  void SetTextStyle(uint32_t flags) { m_uTextStyle = flags; }
  // The text padding in 1x units, as read; painting scales it with the control's place.
  const UiRect& GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(const UiRect& rc) { m_rcTextPadding = rc; }

 protected:
  uint32_t m_dwTextColor = 0;
  int m_iFont = -1;
  uint32_t m_uTextStyle;
  UiRect m_rcTextPadding;
};

// A label with one picture per state that reports clicks: normalimage, hotimage, pushedimage.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::u16string_view GetClass() const override;
  void* GetInterface(std::u16string_view name) override;
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  bool KnowsAttribute(std::u16string_view name) const override;
  void PaintStatusImage(IRenderTarget& target) override;
  void DoEvent(const UiEvent& event) override;
  bool WantsHandCursor() const override { return true; }
  void SetEnabled(bool enabled) override;

  // Sends "click" to the window (pointer released over the button, or space/return with focus).
  virtual void Activate();

  const std::u16string& GetNormalImage() const { return m_sNormalImage; }
  const std::u16string& GetHotImage() const { return m_sHotImage; }
  const std::u16string& GetPushedImage() const { return m_sPushedImage; }
  void SetNormalImage(std::u16string_view desc);
  void SetHotImage(std::u16string_view desc);
  void SetPushedImage(std::u16string_view desc);

  bool IsHot() const { return m_bHot; }
  bool IsPushed() const { return m_bPushed; }
  bool IsCaptured() const { return m_bCaptured; }
  // The image description drawn for the current state (empty: none).
  const std::u16string& CurrentStateImage() const;

 protected:
  std::u16string m_sNormalImage;
  std::u16string m_sHotImage;
  std::u16string m_sPushedImage;
  bool m_bHot = false;
  bool m_bPushed = false;
  bool m_bCaptured = false;
};

// The container side of a control.
class IContainerUI {
 public:
  virtual ~IContainerUI() = default;
  virtual int GetCount() const = 0;
  // The child at that index in document order, or null.
  virtual CControlUI* GetItemAt(int index) const = 0;
  // Appends a child; the container owns it from now on. False (and the child deleted) for null.
  virtual bool Add(std::unique_ptr<CControlUI> child) = 0;
  // Removes and deletes the child; false when it is not a child of this container.
  virtual bool Remove(CControlUI* child) = 0;
  virtual void RemoveAll() = 0;
  // Makes room for that many children in all (a builder that knows the count calls it first).
  virtual void Reserve(int count) { (void)count; }
};

class CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI();
  ~CContainerUI() override;
  std::u16string_view GetClass() const override;
  void* GetInterface(std::u16string_view name) override;
  IContainerUI* AsContainer() override { return this; }

  int GetCount() const override;
  CControlUI* GetItemAt(int index) const override;
  bool Add(std::unique_ptr<CControlUI> child) override;
  bool Remove(CControlUI* child) override;
  void RemoveAll() override;
  void Reserve(int count) override;

  void SetHost(IControlHost* host, CControlUI* parent) override;
  CControlUI* FindByName(std::u16string_view name) override;
  CControlUI* FindControlAt(UiPoint pt) override;
  void Paint(IRenderTarget& target, const UiRect& paintRect) override;
  // Sets the container's rectangle, then places its children inside its exact place at its scale:
  // floating children by the float rule (here for every container), flow children by the
  // container's flow (none in a plain container: each gets the whole rectangle).
  void SetRect(const UiRect& rc) override;

 protected:
  // Places the visible flow children inside the exact place `box` at the container's scale. The
  // plain container gives each the whole area.
  virtual void PlaceFlowChildren(const qv::layout::UiExactRect& box);
  // The exact place of a floating child inside the container's exact place `box` at `scale`.
  static qv::layout::UiExactRect FloatRect(const CControlUI& child, const qv::layout::UiExactRect& box,
                                           qv::layout::UiScale scale);

  std::vector<std::unique_ptr<CControlUI>> m_items;
};

// Stacks its children from top to bottom.
class CVerticalLayoutUI : public CContainerUI {
 public:
  std::u16string_view GetClass() const override;
  void* GetInterface(std::u16string_view name) override;

 protected:
  void PlaceFlowChildren(const qv::layout::UiExactRect& box) override;
};

// Lines its children up from left to right.
class CHorizontalLayoutUI : public CContainerUI {
 public:
  std::u16string_view GetClass() const override;
  void* GetInterface(std::u16string_view name) override;

 protected:
  void PlaceFlowChildren(const qv::layout::UiExactRect& box) override;
};

// A plain control standing in for a class that only the window side has (WebBrowser in native
// builds): it takes the element's place and the common attributes and draws like a Control.
class CPlaceholderUI : public CControlUI {
 public:
  explicit CPlaceholderUI(std::u16string_view className) : m_sClass(className) {}
  std::u16string_view GetClass() const override { return m_sClass; }
  // A placeholder of a hosting class ("WebBrowser", "ActiveX") knows the hosting attributes.
  bool KnowsAttribute(std::u16string_view name) const override;

 private:
  std::u16string m_sClass;
};

namespace qv::layout {

// Attaches a built tree to its window: sets the host of every control, then calls DoInit on every
// control in tree order (parents first).
void AttachTree(CControlUI* root, IControlHost* host);
// The root control always covers the whole client area of width × height (window pixels), laid out
// at `scale`: every length of the layout is multiplied by it (toolkit/layout/scale.h).
void PlaceRoot(CControlUI* root, int width, int height, UiScale scale);
// The same at the scale the root was last placed at (1x for a tree never placed at another).
void PlaceRoot(CControlUI* root, int width, int height);
// DrawString flags for an `align` value: the first of the nine keywords (left/center/right +
// top/vcenter/bottom) found in it as a substring; `fallback` when none is found.
uint32_t AlignToTextStyle(std::u16string_view align, uint32_t fallback);
// The colour a text colour is drawn with: red, green and blue of 0xAARRGGBB (alpha dropped), with
// black drawn as red 0, green 0, blue 1 so that it stays visible in per-pixel transparent windows.
uint32_t TextDrawColor(uint32_t argb);

// The attributes the control classes apply, from the same tables SetAttribute reads: the common
// ones ("Control"), Label's (for Label and Button), Button's and the hosting classes'
// ("WebBrowser"), each table in its order.
std::vector<AttributeInfo> ControlAttributes();

}  // namespace qv::layout
