// The layout builder of the window side and the registry of control classes it builds from.
//
//   IDialogBuilderCallback  custom-control factory of a window, asked for unknown element names
//   RegisterControlClass    process-wide element-name → control-class registry for the builder
//   CDialogBuilder          builds a layout file into a control tree for one manager
#pragma once
#include <windows.h>

#include <memory>
#include <string_view>

#include "toolkit/layout/controls.h"
#include "toolkit/win/skin_source.h"

class CPaintManagerUI;

// The window's custom-control hook of the layout builder: asked for element names that no
// registered class knows. Returns a new control (the builder owns it from then on) or null, in
// which case the element and its subtree are skipped.
class IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(LPCWSTR pstrClass) = 0;
  virtual ~IDialogBuilderCallback() = default;
};

namespace qv::win {

// Registers (or replaces) the control class the layout builder creates for an element name
// (case-sensitive). The standard classes (Control, Label, Button, VerticalLayout,
// HorizontalLayout) are known without registration; toolkit/activex registers "ActiveX" and
// "WebBrowser" here. Call from the user-interface thread before the first layout is built.
using ControlCreateFn = CControlUI* (*)();
void RegisterControlClass(const char16_t* elementName, ControlCreateFn create);

}  // namespace qv::win

// Builds layouts for a manager. The factory is the standard one with the registered classes over
// it; element names that neither knows are offered to the callback.
class CDialogBuilder {
 public:
  // Builds the layout named `xml`: with `type` null a file name read through
  // qv::win::CSkinSource::ReadLayoutFile, otherwise `xml` is a resource number (decimal text) of
  // that resource type in the module. Applies the window attributes to the manager (`size`
  // resizes its window at once) and adds the declared fonts. Null when the layout cannot be built;
  // `why` (may be null) then says which step failed and the core's reason.
  std::unique_ptr<CControlUI> Create(LPCWSTR xml, LPCWSTR type, IDialogBuilderCallback* callback,
                                     CPaintManagerUI* manager, qv::win::LayoutFailure* why = nullptr);
  // The same from the file's bytes.
  std::unique_ptr<CControlUI> CreateFromBytes(std::string_view bytes, IDialogBuilderCallback* callback,
                                              CPaintManagerUI* manager, qv::win::LayoutFailure* why = nullptr);
};
