/*
 * Turns the problems found by the checks into report text and counts. CheckSkin takes
 * package.txt's problems first, since that pass also fills the set of unlisted files that each
 * CheckLayout call is given, then the layouts in the order LayoutEntries gives, then the orphaned
 * variants, and ends with the totals.
 */
#include "skintools/report.h"

namespace qv::skintools {

std::string ReportLayout(const LayoutCheck& check) {
  std::string out;
  for (const Problem& p : check.problems) out += FormatProblem(p) + "\n";
  return out;
}

SkinReport CheckSkin(const LoadedSkin& skin, const std::string& label) {
  SkinReport r;
  UnlistedFiles unlisted;
  for (const Problem& p : PackageProblems(skin, &unlisted)) {
    r.text += FormatProblem(p) + "\n";
    (p.severity == Severity::Error ? r.packageErrors : r.warnings) += 1;
  }
  const std::vector<std::string> layouts = LayoutEntries(skin.archive);
  if (layouts.empty()) {
    r.text += label + ": error: the skin holds no layout file (.xml) [no-layout]\n";
    return r;
  }
  r.layouts = int(layouts.size());
  for (const std::string& name : layouts) {
    LayoutCheck check = CheckLayout(skin.archive, name, &unlisted);
    r.text += ReportLayout(check);
    if (!check.built) ++r.unbuilt;
    // A layout's errors are not counted here; a layout that fails to build adds one to unbuilt,
    // however many errors it has.
    for (const Problem& p : check.problems)
      if (p.severity == Severity::Warning) ++r.warnings;
  }
  for (const Problem& p : CheckVariantOrphans(skin.archive)) {
    r.text += FormatProblem(p) + "\n";
    ++r.warnings;
  }
  r.text += "skincheck: " + std::to_string(r.layouts) + " layouts, " + std::to_string(r.unbuilt) +
            " cannot be built, " + std::to_string(r.warnings) + " warnings";
  if (r.packageErrors) r.text += ", " + std::to_string(r.packageErrors) + " package.txt errors";
  r.text += "\n";
  return r;
}

}  // namespace qv::skintools
