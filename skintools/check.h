// Checking the layouts of a skin the way the launcher builds them, reporting every problem with
// file, line, column and the rule broken.
//
// Errors are the faults that make a layout fail to build (the launcher then shows its message box
// and ends with exit code 1): a missing, unreadable, empty or too long layout file, a document not
// in the accepted XML form (a mismatched end tag named with both tags and where the start tag
// stands), no control element; and a package.txt line naming a file the folder lacks (the build
// stops there). Warnings are what the launcher passes over silently: unknown elements (subtree
// skipped) and attributes, elements that build nothing, repeated attributes, an "&" that starts
// no entity, values that do not read as written (a colour that is no colour, a boolean other than
// "true" or "false", a list of the wrong length, a number out of range, an alignment without a
// keyword, a picture descriptor's unknown key or broken pairs), font numbers that name no font, a
// control name the launcher's window needs that is missing or given to another element
// (skin/layout_names.h), skin files the folder holds but package.txt does not list, and pictures
// that are missing, unlisted, unreadable, undecodable, refused (16 bits per sample, progressive
// JPEG) or of another size than the rectangle they are drawn into, and scaled variants of a
// picture ("name@1.5x.png", "name@2x.png", which the launcher draws from at a larger display
// scale) that are not the 1x size times their factor (rounded as every scaled length: to the
// nearest, a half up), reported at the first place in a layout that names the 1x picture, or that
// have no 1x picture at all (reported for the archive entry). docs/skinning.md lists every rule.
// Portable: no Windows headers.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolkit/archive/skin_archive.h"
#include "toolkit/layout/builder.h"
#include "skintools/skin_source.h"

namespace qv::skintools {

enum class Severity { Error, Warning };

struct Problem {
  std::string file;  // the layout's entry name
  int line = 0;      // 1-based; 0 for a fault of the whole file
  int column = 0;
  Severity severity = Severity::Warning;
  std::string rule;  // short fixed name of the rule ("single-quote", "picture-size", …)
  std::string message;
};

// "FILE:LINE:COLUMN: error|warning: MESSAGE [RULE]" ("FILE: …" for a fault of the whole file).
std::string FormatProblem(const Problem& problem);

struct LayoutCheck {
  bool built = false;
  std::vector<Problem> problems;  // in document order of their places, whole-file faults first
  layout::BuildResult build;      // the built layout (root null when it cannot be built)
};

// The skin files of a folder that its package.txt does not list, as entry names with "/" and in
// small letters: a layout that names one is told so instead of the picture being missing.
using UnlistedFiles = std::set<std::string>;

// Reads the layout entry `name` from the archive and builds it with the standard controls; then
// checks every attribute's value against its syntax, repeated attributes, "&" that starts no
// entity, and the control names the launcher's window looks up in that layout file
// (skin/layout_names.h).
LayoutCheck CheckLayout(const qv::archive::SkinArchive& archive, const std::string& name,
                        const UnlistedFiles* unlisted = nullptr);

// The problems of a skin folder's package.txt: each listed file the folder lacks
// ("package-missing-file", an error at package.txt's line: the build stops there) and each skin
// file of the folder it does not list ("unlisted-file", a warning for the file); `unlisted`
// receives the latter as CheckLayout takes them.
std::vector<Problem> PackageProblems(const LoadedSkin& skin, UnlistedFiles* unlisted);

// The variants in the archive without their 1x picture ("picture-variant-orphan", one warning for
// each such entry, with the entry's name as the file and no line): layouts name only the 1x
// picture, so such a variant is never drawn.
std::vector<Problem> CheckVariantOrphans(const qv::archive::SkinArchive& archive);

// The control rectangles of a built tree for a window of width × height: the root is placed over
// the whole client area, as the window does.
void PlaceLayout(layout::BuildResult& build, int width, int height);

// What the window base does to every built layout: the first control named "btn_sys_restore", if
// it is a button, is hidden.
void ApplyWindowBaseDefaults(CControlUI* root);

// "Window W H", then one line per control in depth-first document order:
// "CLASS NAME X Y W H VISIBLE" (NAME "-" when empty, rectangle in client coordinates).
std::string DumpLayout(CControlUI* root, int width, int height);

}  // namespace qv::skintools
