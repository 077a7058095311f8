/*
 * Copies argv unchanged, program name included, without converting the text.
 */
#include "skintools/args.h"

namespace qv::skintools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace qv::skintools
