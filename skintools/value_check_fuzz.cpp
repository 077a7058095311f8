// Fuzz target of skincheck's value checks: the first byte picks the syntax, the rest is the value
// (UTF-8). Any value gives problems or none, never a crash; each problem has a code and a message
// that names the attribute; a boolean is fine exactly when the launcher would read what it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "skintools/value_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qv::layout::ValueSyntax;
  if (size < 1) return 0;
  constexpr int kSyntaxes = int(ValueSyntax::ClassId) + 1;
  const ValueSyntax syntax = ValueSyntax(data[0] % kSyntaxes);
  const std::string_view value(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto problems = qv::skintools::CheckValue("attr", syntax, value);
  for (const auto& p : problems)
    if (p.rule.empty() || p.message.find("attr") == std::string::npos) std::abort();
  if (syntax == ValueSyntax::Boolean && problems.empty() != (value == "true" || value == "false")) std::abort();
  for (const auto& p : qv::skintools::CheckImageDescription("bkimage", value))
    if (p.rule.empty() || p.message.find("bkimage") == std::string::npos) std::abort();
  return 0;
}
