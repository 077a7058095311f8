// Geometry of the native window's frame, as pure functions: centring a window, the hit-test
// code of a point (drag area and resize borders), the rounded-corner region's shape, and the
// alpha fix-ups of per-pixel transparent drawing. Portable: no Windows headers; the Windows
// side feeds in rectangles and states and turns the results into Win32 calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv::frame {

// A rectangle as Windows gives it: right and bottom lie just outside.
struct FrameRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct FramePoint {
  int x = 0;
  int y = 0;
};

// ---- Centring ---------------------------------------------------------------------------

struct CentreInput {
  FrameRect window;              // the window's rectangle in screen coordinates
  bool has_owner = false;        // GetWindow(GW_OWNER) gave a window
  FrameRect owner;               // its rectangle, when there is one
  bool owner_minimised = false;  // IsIconic(owner)
  bool owner_visible = false;    // IsWindowVisible(owner)
  FrameRect work_area;           // work area of the monitor nearest the owner, else the window
};

// The new top-left corner; the size stays. The reference rectangle is the owner's when the
// owner exists, is not minimised and is visible, otherwise the work area. The window is
// centred on it (each halving rounds toward zero, also for negative coordinates on monitors
// left of or above the primary one), then pushed inside the work area: a left edge left of the
// work area moves to the work area's left, else a right edge past its right moves to it; top
// and bottom likewise. A window larger than the work area ends at its left (top) edge.
FramePoint CentreWindow(const CentreInput& input);

// ---- Minimum and maximum sizes (WM_GETMINMAXINFO) ---------------------------------------

struct MinMaxInput {
  FrameRect monitor;    // the window's monitor (rcMonitor)
  FrameRect work_area;  // its work area (rcWork)
  int min_width = 0;    // the layout's minimum size at the window's scale; 0: none on that side
  int min_height = 0;
};

struct MinMaxSizes {
  FramePoint max_position;  // of the maximised window, from the monitor's top-left corner
  FramePoint max_size;      // of the maximised window
  FramePoint max_track;     // the largest size the border drags to
  FramePoint min_track;     // the least size; 0 on a side: the system's own minimum stays
};

// A maximised window covers the work area, and sizing goes no further. The minimum size is the
// layout's, but never more than the work area: a minimum larger than the screen would make
// Windows size the window past it (the minimum wins over the maximum), its title bar buttons
// off the screen.
MinMaxSizes MinMaxFor(const MinMaxInput& input);

// ---- Hit-testing ------------------------------------------------------------------------

// WM_NCHITTEST results; the values are Windows' own (HTCLIENT, HTCAPTION, HTLEFT ...).
enum class HitCode : int {
  Client = 1,
  Caption = 2,
  Left = 10,
  Right = 11,
  Top = 12,
  TopLeft = 13,
  TopRight = 14,
  Bottom = 15,
  BottomLeft = 16,
  BottomRight = 17,
};

// Widths of the four sides of an area: the layout's `sizebox` and `caption` attributes
// (l,t,r,b). For `caption` the last value is the height of the drag band from the top.
struct FrameEdges {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// What the layout has under a point.
enum class ControlKind {
  None,    // no control found
  Button,  // a Button (or a control derived from it)
  Other,   // any other control
};

struct HitTestInput {
  int width = 0;   // client width W
  int height = 0;  // client height H
  FrameEdges sizebox;
  FrameEdges caption;
  bool maximised = false;
};

// The hit-test code of point (x, y) in client coordinates.
// 1. Unless maximised: y < t is the top border (top-left if also x < l, top-right if also
//    x >= W - r); else y >= H - b the bottom border (same corner rule); else x < l the left
//    and x >= W - r the right border.
// 2. Otherwise a point with cl <= x < W - cr and ct <= y < cb is in the drag area if the
//    control under it exists and is not a Button; over a Button, or where no control is found,
//    it is client area, so buttons in the drag area stay clickable.
// 3. Every other point is client area.
HitCode HitTest(const HitTestInput& input, int x, int y, ControlKind under_point);

// As above, asking `find_control` for the control under the point only when the point lies
// in the drag band (finding a control walks the layout).
HitCode HitTest(const HitTestInput& input, int x, int y, const std::function<ControlKind(int x, int y)>& find_control);

// ---- Rounded corners -------------------------------------------------------------------

// The layout's `roundcorner` a,b,c,d (missing values 0).
struct RoundCorner {
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
};

enum class RegionKind {
  None,             // no region is applied (no rounding, or the window is minimised)
  RoundRect,        // CreateRoundRectRgn(round)
  TopRoundedUnion,  // CreateRectRgn(rect) combined (RGN_OR) with CreateRoundRectRgn(round)
};

// Arguments of CreateRoundRectRgn: the corners (right and bottom just outside, as for that
// call) and the corner ellipse's width and height.
struct RoundRectArgs {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int ellipse_width = 0;
  int ellipse_height = 0;
};

struct RegionShape {
  RegionKind kind = RegionKind::None;
  RoundRectArgs round;  // RoundRect and TopRoundedUnion
  FrameRect rect;       // TopRoundedUnion only: the square-cornered part
};

// The window region for a client of W x H, applied with SetWindowRgn at every size change.
// None while minimised or when a and b are both 0. If c or d is not 0: one rounded rectangle
// (0,0)-(W+1,H+1) with an ellipse a wide (b if a is 0) and c high (d if c is 0). If c and d are
// both 0: rectangle (0,a)-(W,H) united with the rounded rectangle (0,0)-(W+1,H-a) with an
// ellipse a x b, so only the two top corners are rounded.
RegionShape CornerRegion(const RoundCorner& corner, int width, int height, bool minimised);

// ---- Per-pixel transparency ------------------------------------------------------------

// A 32-bit top-down pixel buffer (0xAARRGGBB, premultiplied), `width` pixels per row with no
// padding, as the layered window's off-screen bitmap holds it.
struct PixelBuffer {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Before painting: every pixel of `area` (cut to the buffer) becomes 0, fully transparent.
void ClearArea(const PixelBuffer& buffer, const FrameRect& area);

// After painting: every pixel of `area` (cut to the buffer) whose alpha is 0 but whose colour
// is not black gets alpha 255 — what plain GDI drawing (text, opaque fills) leaves behind.
void FixPaintedAlpha(const PixelBuffer& buffer, const FrameRect& area);
// The same, and the index (y * width + x) of every pixel it changed is added to `fixed`, in
// buffer order.
void FixPaintedAlpha(const PixelBuffer& buffer, const FrameRect& area, std::vector<size_t>* fixed);

}  // namespace qv::frame
