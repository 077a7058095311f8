// The process-wide registry of control classes for layouts and the layout builder of the window
// side (CDialogBuilder), which builds a layout of the skin source or of a module resource.
#include "toolkit/win/dialog_builder.h"

#include <string>
#include <utility>
#include <vector>

#include "toolkit/archive/skin_archive.h"
#include "toolkit/base/wide.h"
#include "toolkit/layout/builder.h"
#include "toolkit/layout/values.h"
#include "toolkit/win/instance.h"
#include "toolkit/win/loaded_resource.h"
#include "toolkit/win/ui_manager.h"

using qv::win::ControlCreateFn;
using qv::win::CSkinSource;
using qv::win::LayoutFailure;

namespace {

struct ControlClass {
  std::u16string name;
  ControlCreateFn create;
};

std::vector<ControlClass>& Registry() {
  static std::vector<ControlClass> r;
  return r;
}

}  // namespace

namespace qv::win {

void RegisterControlClass(const char16_t* elementName, ControlCreateFn create) {
  if (!elementName) return;
  for (ControlClass& c : Registry()) {
    if (c.name == elementName) {
      c.create = create;
      return;
    }
  }
  Registry().push_back(ControlClass{elementName, create});
}

}  // namespace qv::win

std::unique_ptr<CControlUI> CDialogBuilder::Create(LPCWSTR xml, LPCWSTR type, IDialogBuilderCallback* callback,
                                                   CPaintManagerUI* manager, LayoutFailure* why) {
  LayoutFailure failure;
  if (!why) why = &failure;
  *why = LayoutFailure();
  if (!xml) {
    why->step = LayoutFailure::Step::NoName;
    return nullptr;
  }
  std::string bytes;
  if (type) {
    // The layout is a resource of the module: its name is a decimal resource number.
    int id = qv::layout::ParseInt(qv::AsUtf16(xml));
    const qv::win::LoadedResource res(g_hInstance, MAKEINTRESOURCEW(id), type);
    if (!res.data() || !qv::archive::IsAcceptedLayoutLength(res.size())) {
      why->step = LayoutFailure::Step::Resource;
      return nullptr;
    }
    bytes.assign(reinterpret_cast<const char*>(res.data()), res.size());
  } else if (!CSkinSource::ReadLayoutFile(xml, &bytes, why)) {
    return nullptr;
  }
  return CreateFromBytes(bytes, callback, manager, why);
}

std::unique_ptr<CControlUI> CDialogBuilder::CreateFromBytes(std::string_view bytes, IDialogBuilderCallback* callback,
                                                            CPaintManagerUI* manager, LayoutFailure* why) {
  CControlFactory factory = CControlFactory::Standard();
  for (const ControlClass& c : Registry()) {
    ControlCreateFn fn = c.create;
    factory.Register(c.name, [fn]() { return std::unique_ptr<CControlUI>(fn ? fn() : nullptr); });
  }
  if (callback) {
    // Element names that no class knows go to the window's custom-control hook ("Font" never does).
    factory.SetFallback([callback](std::u16string_view name) {
      if (name == u"Font") return std::unique_ptr<CControlUI>();
      const std::wstring wn = qv::ToWide(std::u16string(name));
      return std::unique_ptr<CControlUI>(callback->CreateControl(wn.c_str()));
    });
  }
  qv::layout::BuildResult result = qv::layout::BuildLayout(bytes, factory);
  if (!result.ok()) {
    if (why) {
      why->step = LayoutFailure::Step::Build;
      why->build = result.error;
      why->markup = result.markupError;
      why->pos = result.errorPos;
    }
    return nullptr;
  }
  if (manager) {
    // The attributes first: they settle the window's scale, at which the fonts are made.
    manager->SetWindowAttributes(result.window);
    manager->SetFonts(result.fonts);
  }
  return std::move(result.root);
}
