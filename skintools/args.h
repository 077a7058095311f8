// Command-line arguments as UTF-8, and standard output in binary mode (lines end in LF on every
// system, so that outputs compare equal).
#pragma once
#include <string>
#include <vector>

namespace qv::skintools {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace qv::skintools
