/*
 * Joins the formatted problems in their stored order; no problems give an empty string.
 */
#include "skintools/report.h"

namespace qv::skintools {

std::string ReportLayout(const LayoutCheck& check) {
  std::string out;
  for (const Problem& p : check.problems) out += FormatProblem(p) + "\n";
  return out;
}

}  // namespace qv::skintools
