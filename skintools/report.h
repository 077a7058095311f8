// The report of skincheck, also printed by skinview for a layout it cannot build.
#pragma once
#include <string>

#include "skintools/check.h"

namespace qv::skintools {

// The problem lines of one layout, each ending in a line feed.
std::string ReportLayout(const LayoutCheck& check);

}  // namespace qv::skintools
