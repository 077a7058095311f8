// What drawing a window's control tree needs of the window (internal to the toolkit's window
// side): the GDI font of a declared font number and the pixels of a decoded picture. The control
// manager provides them; the GDI surface and the layered frame cache ask through this interface,
// so they do not depend on the manager.
#pragma once
#include <windows.h>

#include "toolkit/layout/render.h"
#include "toolkit/win/picture_cache.h"

namespace qv::win {

class IPaintResources {
 public:
  // GDI font of a declared number; the default font for −1 or a number that names none.
  virtual HFONT GetFontHandle(int index) = 0;
  // The decoded premultiplied pixels of a cached picture (0xAARRGGBB, top row first), or null.
  virtual const PicturePixels* GetPicturePixels(const UiPicture& picture) const = 0;
  virtual ~IPaintResources() = default;
};

}  // namespace qv::win
