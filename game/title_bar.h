// The game window's title bar as its layout gives it: the row of the window's root layout that
// holds the title label "label_title". Fullscreen hides that row and shows it again; a skin that
// keeps the layout's names keeps that behaviour without naming the row itself.
#pragma once
#include "toolkit/layout/controls.h"

namespace qv::game {

// The child of the root control on the way up from `titleLabel` (the label itself when it is a
// child of the root), or null for a null label and for a label that is the root: the whole window
// is never taken for its title bar.
CControlUI* TitleBarRow(CControlUI* titleLabel);

}  // namespace qv::game
