// What a keyboard user and a screen reader reach of a control tree, without windows: the order in
// which Tab moves the focus through the buttons, and the accessible children of the window with
// their role, name, state and place.
//
// Reading order is document order: the controls in the order the layout file writes them, depth
// first, parents before their children. It is also the paint order, and the shipped layouts write
// their controls left to right the way they are seen (the login window's link buttons, then
// minimise, then close; the game window's title-bar buttons from "充值" to "关闭"). A skin that
// wants another Tab order writes its controls in that order.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout/controls.h"

namespace qv::layout {

// True when the control and every container above it are visible (a null control is not shown).
bool IsShown(const CControlUI* control);

// The buttons Tab moves through: every button that is shown and enabled, in document order.
std::vector<CButtonUI*> FocusOrder(CControlUI* root);

// The button Tab (forward) or Shift+Tab (back) moves the focus to from `current`: the next or
// previous one in FocusOrder, wrapping around at the ends. From a control that is not in the order
// (none, a label, a hidden button) forward gives the first button and back the last. Null when
// the tree has no button to focus.
CButtonUI* NextFocus(CControlUI* root, const CControlUI* current, bool forward);

// Where the focus goes when `hidden` (a control that has just been hidden: the focused button or a
// container above it) took it out of sight: the shown, enabled button in the hidden one's place
// (the same rectangle: restore taking the place of maximise, and back), else the first button of
// the Tab order that follows it in document order, wrapping around. Null when no button can have
// the focus.
CButtonUI* FocusAfterHiding(CControlUI* root, const CControlUI* hidden);

// The first shown control, in document order, that holds a native window (CControlUI::NativeWindow:
// the browser host whose page F6 and screen readers go into), or null.
CControlUI* PageHost(CControlUI* root);

// The roles of the accessible children (the window side maps them to the system's role numbers).
enum class AccessibleRole {
  PushButton,  // a Button
  StaticText,  // a Label
  Client,      // a browser host: the page's own accessible tree is reached through its window
  Alert,       // a text the window announces as an alert (the window marks it; a Label otherwise)
};

// State bits of an accessible child.
inline constexpr uint32_t kAccFocused = 1u << 0;
inline constexpr uint32_t kAccHot = 1u << 1;
inline constexpr uint32_t kAccPressed = 1u << 2;
inline constexpr uint32_t kAccUnavailable = 1u << 3;  // disabled
inline constexpr uint32_t kAccInvisible = 1u << 4;    // the control or a container above it is hidden
inline constexpr uint32_t kAccFocusable = 1u << 5;    // a button Tab can reach now

// A name the window gives a control that has neither text nor tooltip, by the control's layout
// name; empty for none. The launcher's windows name their link buttons from the table of site
// buttons.
using AccessibleNameFn = std::function<std::u16string(std::u16string_view controlName)>;

struct AccessibleChild {
  CControlUI* control = nullptr;
  AccessibleRole role = AccessibleRole::StaticText;
  std::u16string name;
  std::u16string description;  // the tooltip of a control named by its text
  uint32_t state = 0;
  UiRect rect;  // client coordinates
  // Buttons that are shown and enabled: "按下" does what a click does. A hidden or disabled
  // button has none (a press would do nothing).
  bool hasDefaultAction = false;
};

// The controls that are accessible children, in document order: every button, every label that has
// a text or a layout name (a named label is one the program may give a text later, such as the game
// window's title), every browser host. Hidden and disabled ones are included, with their state
// saying so, so that a child keeps its number while the window lives: child id n (1-based) is the
// n-th control of this list.
std::vector<CControlUI*> AccessibleControls(CControlUI* root);

// One child as a screen reader sees it. The name is the text, else the tooltip, else what `names`
// gives for the layout name (empty: no such names); a control named by its text keeps its tooltip
// as the description.
AccessibleChild DescribeAccessible(CControlUI* control, const AccessibleNameFn& names);

// The child id of a control (1-based position in AccessibleControls), or 0 when it is none.
int AccessibleIdOf(CControlUI* root, const CControlUI* control);

}  // namespace qv::layout
