/*
 * Climbs the parent links from a label until one step below the root control.
 */
#include "game/title_bar.h"

namespace qv::game {

CControlUI* TitleBarRow(CControlUI* titleLabel) {
  if (!titleLabel || !titleLabel->GetParent()) return nullptr;
  CControlUI* row = titleLabel;
  while (row->GetParent()->GetParent()) row = row->GetParent();
  return row;
}

}  // namespace qv::game
