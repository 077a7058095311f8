// The window's own lengths at a display scale: the Window element's attributes and the declared
// fonts, rounded as the control tree's edges are (toolkit/layout/scale.h), so that the drag area,
// the resize borders and the corner region meet the scaled controls pixel for pixel.
#pragma once
#include "toolkit/layout/builder.h"
#include "toolkit/layout/render.h"
#include "toolkit/layout/scale.h"

namespace qv::layout {

// The window attributes at `scale`:
//   - `size` and `mininfo`: each length scaled;
//   - `caption`: left, top and bottom are edges from the window's left or top edge, scaled; right
//     is a width from the right edge, scaled as that edge is (ScaleLengthFromEnd), so the band ends
//     where a control anchored at the same distance from the right edge ends;
//   - `sizebox`: left and top scaled, right and bottom as widths from their edges;
//   - `roundcorner`: each value scaled;
//   - `hasSize` and `bktrans` as they are.
// At 96 dots per inch the attributes are returned unchanged.
WindowAttributes ScaleWindowAttributes(const WindowAttributes& attributes, UiScale scale);

// The size (pixel height) of a declared font at `scale`, at least 1 for a positive size. Which
// face a font takes is decided on its unscaled size (`UiFontDesc::size`), so that a window draws
// with the same faces at every scale.
int ScaleFontSize(int size, UiScale scale);

// The scale a window takes on its monitor, and its size there.
struct WindowFit {
  UiScale scale;        // the scale it is laid out at
  UiSize size;          // its size at that scale (ScaleSize of the 1x size)
  int pictureDpi = 96;  // the picture set it draws from (PictureSetDpi): the next larger one
};

// A window of `size` (1x) on a monitor at `monitor` whose work area is `workArea` window pixels
// never opens larger than the work area: it takes the monitor's scale when its scaled size fits
// there, else the largest whole DPI below it at which both scaled sides fit. It never goes below
// 1x (nor below the monitor's scale when that is smaller): a window too large for its work area at
// 96 dots per inch keeps its size, as it always has.
WindowFit FitWindowScale(UiSize size, UiScale monitor, UiSize workArea);

// The scale of a window laid out from `attributes` on a monitor at `monitor` whose work area is
// `workArea`: FitWindowScale of the larger, side by side, of its `size` (when it has one) and its
// `mininfo`, so that neither the size it opens at nor the least size it can be made lies outside
// the work area. A window with neither takes the monitor's scale.
UiScale FitLayoutScale(const WindowAttributes& attributes, UiScale monitor, UiSize workArea);

}  // namespace qv::layout
