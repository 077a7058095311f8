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

// The syntax an attribute's value is read with, as the attribute tables of the layout builder
// name it for each attribute (tools check values and list the vocabulary by it):
//   Text       taken as written            Boolean    "true" or anything else (false)
//   Length     integer, negative ignored   Colour     "#AARRGGBB" (ParseColor)
//   FontIndex  font number, -1 the default Align      one of the nine keywords of `align`
//   Opacity    integer 0 to 255            Image      an image description (image_desc.h)
//   Size       two lengths w,h             ClassId    "{…}" class identifier or a programmatic one
//   Edges      four lengths l,t,r,b        Position   four integers l,t,r,b (a negative l or t counts
//   Corners    two to four lengths a,b,c,d            from the parent's right or bottom)
enum class ValueSyntax {
  Text,
  Length,
  FontIndex,
  Opacity,
  Size,
  Position,
  Edges,
  Corners,
  Boolean,
  Colour,
  Align,
  Image,
  ClassId,
};

// The syntax's name in the skinning manual and the tools ("length", "position", …).
std::string_view ValueSyntaxName(ValueSyntax syntax);

// One attribute of the vocabulary: the element or class that handles it ("Window", "Font",
// "Control" for every control, "Label" for Label and Button, "Button", "WebBrowser", and "image"
// for the keys of an image description), its name and its syntax.
struct AttributeInfo {
  std::string owner;
  std::string name;
  ValueSyntax syntax;
};

}  // namespace qv::layout
