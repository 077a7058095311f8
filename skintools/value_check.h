// Checking an attribute's value against its syntax (toolkit/layout/values.h) the way a designer
// means it: the launcher reads every value without complaint (a colour that is no colour is
// black, a boolean other than "true" is false, missing numbers of a list are 0), so skincheck
// warns where the value does not read as written.
// Portable: no Windows headers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout/values.h"

namespace qv::skintools {

struct ValueProblem {
  std::string rule;     // "bad-colour", "bad-boolean", "bad-number", "bad-list", "out-of-range", "bad-align"
  std::string message;  // names the attribute and its value
};

// The problem of `value` for the attribute `name` of that syntax, or none.
std::vector<ValueProblem> CheckValue(std::string_view name, layout::ValueSyntax syntax, std::string_view value);

// The problems of the keyed pairs of an image description (each key's value against its syntax,
// and keys the description language does not know), or none for a bare description.
std::vector<ValueProblem> CheckImageDescription(std::string_view attribute, std::string_view value);

}  // namespace qv::skintools
