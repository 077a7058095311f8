// Value syntaxes of layout attributes. Layout text is converted by toolkit/base/utf8.h.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/layout/geometry.h"

namespace qv::layout {

// Integer: leading white space (space, tab, LF, VT, FF, CR) skipped, an optional sign, then decimal
// digits up to the first other character; anything after is ignored; no digits gives 0. Values
// beyond the int range saturate. If `end` is given it receives the index after the last digit
// (or the start index when there were no digits).
int ParseInt(std::u16string_view s, size_t* end = nullptr);

// Integer list: integers as above, each separated from the next by exactly one character (white
// space after it is allowed, being the next integer's leading white space). Missing numbers are 0.
template <size_t N>
std::array<int, N> ParseIntList(std::u16string_view s) {
  std::array<int, N> out{};
  size_t pos = 0;
  for (size_t i = 0; i < N; ++i) {
    size_t used = 0;
    out[i] = ParseInt(s.substr(pos), &used);
    pos += used;
    if (pos >= s.size()) break;
    ++pos;  // the one separator character
  }
  return out;
}

// "l,t,r,b" as a rectangle (missing numbers 0).
UiRect ParseRect(std::u16string_view s);

// Boolean: exactly "true" is true, every other value false ("True" and "1" included).
bool ParseBool(std::u16string_view s);

// Colour: an optional "#", then hexadecimal digits of either case up to the first other character,
// read as one number 0xAARRGGBB. "#FFFFFF" is 0x00FFFFFF (alpha 0). More than 32 bits saturate at
// 0xFFFFFFFF; no digits gives 0.
uint32_t ParseColor(std::u16string_view s);

}  // namespace qv::layout
