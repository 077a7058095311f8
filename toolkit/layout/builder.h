// Builds the control tree, window attributes and font list of a layout file.
//
//   1. Parse the bytes with the markup reader; any fault of the document fails the build.
//   2. Each Font child of the root with a non-empty `name` appends a font (size 12, regular, not
//      italic unless stated); a Font without name takes no number.
//   3. If the root element is Window, its attributes are the window attributes.
//   4. The first child of the root that the factory knows becomes the root control; below it each
//      element is built depth first: the control is created, its children are built and added in
//      order, then its attributes are applied in document order. Elements the factory does not know
//      are skipped with their subtrees.
//   5. Without a root control the build fails.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/layout/controls.h"
#include "toolkit/layout/factory.h"
#include "toolkit/layout/geometry.h"
#include "toolkit/layout/render.h"
#include "toolkit/markup/xml.h"

namespace qv::layout {

// The attributes of the Window element, as read (integer lists with missing numbers 0).
struct WindowAttributes {
  bool hasSize = false;  // `size` given: resize the native window once to width × height
  UiSize size;
  UiRect caption;        // drag area l,t,r,b (b measured from the top)
  UiRect sizebox;        // resize border widths l,t,r,b
  UiRect roundcorner;    // a,b,c,d as left,top,right,bottom
  UiSize mininfo;        // minimum tracking size
  bool bktrans = false;  // per-pixel transparent window
};

enum class BuildError {
  None,
  Markup,         // the document is not in the accepted form (see markupError)
  NoRootControl,  // no child of the root names a control class
  OutOfMemory,    // the tree could not be allocated
};

struct BuildResult {
  BuildError error = BuildError::None;
  markup::XmlError markupError = markup::XmlError::None;
  markup::Position errorPos;  // markup fault position, or the root element's for NoRootControl
  std::unique_ptr<CControlUI> root;
  WindowAttributes window;
  std::vector<UiFontDesc> fonts;  // numbered from 0 in document order

  bool ok() const { return error == BuildError::None; }
};

// Reads window attributes and fonts from a Window element (exposed for tools and tests).
WindowAttributes ReadWindowAttributes(const markup::Element& window);
// The font a Font element declares, or false when it declares none (no or empty `name`).
bool ReadFont(const markup::Element& font, UiFontDesc* out);

// Receives what a build passes over without failing, for tools that report it to skin designers.
// The launcher builds without an observer; an observer changes nothing in the result.
class IBuildObserver {
 public:
  virtual ~IBuildObserver() = default;
  // An element that names no control class: it and its subtree are skipped.
  virtual void OnUnknownElement(const markup::Element& element) { (void)element; }
  // An attribute that neither the element's class chain (or, for Window and Font, their own list)
  // knows: ignored.
  virtual void OnUnknownAttribute(const markup::Element& element, const markup::Attribute& attribute) {
    (void)element;
    (void)attribute;
  }
  // An element that is read but builds nothing although its class is known: a child element of a
  // control that is no container, or a control element of Window after the root control.
  virtual void OnIgnoredElement(const markup::Element& element) { (void)element; }
  // A control was built from the element (children added, attributes applied).
  virtual void OnControlBuilt(const markup::Element& element, CControlUI& control) {
    (void)element;
    (void)control;
  }
};

// Whether an attribute is one of the class chain of `control` (common, Label, Button, ActiveX).
bool KnowsAttribute(CControlUI& control, std::u16string_view name);
// Whether an attribute is one of the Window element, of the Font element.
bool IsWindowAttribute(std::string_view name);
bool IsFontAttribute(std::string_view name);

// Every attribute the builder applies, from the tables it reads: Window's, Font's, the control
// classes' (ControlAttributes) and the keys of an image description (ImageDescriptionKeys), in
// that order. The skinning manual's attribute table is held against it.
std::vector<AttributeInfo> LayoutVocabulary();

BuildResult BuildLayout(std::string_view bytes, const CControlFactory& factory);
// The same, telling `observer` (may be null) what it skips or ignores.
BuildResult BuildLayout(std::string_view bytes, const CControlFactory& factory, IBuildObserver* observer);
// Builds with CControlFactory::Standard().
BuildResult BuildLayout(std::string_view bytes);

}  // namespace qv::layout
