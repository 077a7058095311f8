// Where the web login pane sits over the login window, at the login window's display scale.
// Portable: no Windows headers.
#pragma once
#include "toolkit/layout/scale.h"

namespace qv::login {

// The pane's place relative to the login window's top-left corner, and its size (1x).
inline constexpr int kPaneOffsetX = 290;
inline constexpr int kPaneOffsetY = 172;
inline constexpr int kPaneWidth = 516;
inline constexpr int kPaneHeight = 320;

// The pane's offset from the login window's top-left corner and its size, in window pixels.
struct PanePlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PanePlace& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// The pane at the login window's scale: its offset scaled as a control's edges are (ScaleLength),
// its size as the window's size is (ScaleSize), so that it lands where the login window's own
// scaled layout keeps room for it. At 96 DPI: (290, 172), 516 × 320.
inline PanePlace PanePlaceAt(qv::layout::UiScale scale) {
  const UiSize size = qv::layout::ScaleSize(UiSize{kPaneWidth, kPaneHeight}, scale);
  return PanePlace{qv::layout::ScaleLength(kPaneOffsetX, scale), qv::layout::ScaleLength(kPaneOffsetY, scale), size.cx,
                   size.cy};
}

}  // namespace qv::login
