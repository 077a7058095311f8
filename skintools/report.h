// The report of skincheck, also printed by skinview for a layout it cannot build and on every
// round of --watch.
#pragma once
#include <string>

#include "skintools/check.h"
#include "skintools/skin_source.h"

namespace qv::skintools {

// The problem lines of one layout, each ending in a line feed.
std::string ReportLayout(const LayoutCheck& check);

// The whole skin checked: package.txt's problems, every layout's, the orphaned variants', and
// the summary line "skincheck: N layouts, U cannot be built, W warnings[, E package.txt errors]".
struct SkinReport {
  std::string text;  // the lines, each ending in a line feed, the summary last
  int layouts = 0;
  int unbuilt = 0;
  int warnings = 0;
  int packageErrors = 0;
  bool ok() const { return layouts > 0 && unbuilt == 0 && packageErrors == 0; }
};
// `label` names the skin in the line for a skin without layouts.
SkinReport CheckSkin(const LoadedSkin& skin, const std::string& label);

}  // namespace qv::skintools
