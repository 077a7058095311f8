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

}  // namespace qv::layout
