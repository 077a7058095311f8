// Rendering a built layout to pixels exactly as its window paints it. The Windows build paints
// with the toolkit's own control manager and GDI drawing surface; other builds cannot render.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/layout/builder.h"
#include "skintools/skin_source.h"

namespace qv::skintools {

struct RenderRequest {
  const LoadedSkin* skin = nullptr;
  layout::BuildResult* build = nullptr;  // its tree is taken over by the renderer
  int width = 0;
  int height = 0;
  int dpi = 96;           // the display scale it is laid out and drawn at (96 = 1x, 144 = 1.5x)
  std::u16string hot;     // a button shown hot (pointer over it), or empty
  std::u16string pushed;  // a button shown pushed (pressed with the pointer over it), or empty
  bool outline = false;   // outline every visible control's rectangle and write its name
};

// Premultiplied pixels 0xAARRGGBB, top row first. With the window attribute bktrans, alpha is the
// per-pixel transparency the layered window gets; otherwise every pixel is opaque. False with a
// message when the request cannot be met (no Windows, a state control that is not a visible button).
bool RenderLayout(const RenderRequest& request, std::vector<uint32_t>* pixels, std::string* error);

}  // namespace qv::skintools
