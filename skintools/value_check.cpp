/*
 * Checks one attribute value against the syntax its attribute takes and returns the problems
 * found, each with a short kind and a message for the skin's author. CheckValue picks the check by
 * syntax; numbers and lists are scanned by ReadNumber, which tells more than the toolkit's parsers
 * do, while those parsers supply the "it reads as" part of the messages. An image description is
 * split into its keys, and each known key with a value goes back through CheckValue under a name
 * such as "ATTRIBUTE's KEY". An empty result means that nothing was found.
 */
#include "skintools/value_check.h"

#include <climits>
#include <cstdio>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/controls.h"
#include "toolkit/layout/image_desc.h"

namespace qv::skintools {
namespace {

using layout::ValueSyntax;

bool IsIntSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One integer as the toolkit reads it (leading white space, a sign, digits) from `pos`: false
// when there are no digits. `value` saturates beyond the int range (`overflow` is then set).
bool ReadNumber(std::string_view s, size_t* pos, long long* value, bool* overflow) {
  // Scans on a copy, so a failed read leaves `pos` and `value` as they were. `overflow` is only
  // ever set, not cleared: the caller starts it at false and can collect it over a whole list.
  size_t i = *pos;
  while (i < s.size() && IsIntSpace(s[i])) ++i;
  bool negative = false;
  // The digits must follow the sign directly; "-" alone or "- 5" fails.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t digits = i;
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Growth stops above 2147483648, far below the limit of long long, but the remaining digits
    // are still consumed so that `pos` ends behind the number. The + 1 matters for negatives:
    // stopping at 2147483648 itself would make "-21474836480" end as INT_MIN and pass as in range.
    if (v <= (long long)INT_MAX + 1) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i == digits) return false;
  v = negative ? -v : v;
  // Tested with the sign applied: -2147483648 fits, 2147483648 does not.
  if (v > INT_MAX || v < INT_MIN) *overflow = true;
  *value = v;
  *pos = i;
  return true;
}

std::string Shown(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + std::string(value) + "\"";
}

// The numbers a list attribute takes, and how the manual writes them.
struct ListShape {
  // `most` is also how many numbers the "reads as" text shows, so it must not exceed the 4 that
  // CheckList parses.
  size_t least;
  size_t most;
  const char* parts;
};

ListShape ShapeOf(ValueSyntax syntax) {
  switch (syntax) {
    case ValueSyntax::Size: return {2, 2, "w,h"};
    case ValueSyntax::Corners: return {2, 4, "a,b or a,b,c,d"};
    default: return {4, 4, "l,t,r,b"};
  }
}

// Reports at most one problem. Leading white space is accepted, but the number must reach the end
// of the value: "12px" stops at position 2 of 4 and is a bad-number.
void CheckNumber(std::string_view name, ValueSyntax syntax, std::string_view value, std::vector<ValueProblem>* out) {
  size_t pos = 0;
  long long v = 0;
  bool overflow = false;
  const bool read = ReadNumber(value, &pos, &v, &overflow);
  const int asRead = layout::ParseInt(Utf8ToUtf16(value));
  if (!read || pos != value.size()) {
    out->push_back(
        {"bad-number", Shown(name, value) + " is not a whole number; it reads as " + std::to_string(asRead)});
    return;
  }
  // Comes before the sign and opacity tests, so "-99999999999" is reported for its size and not as
  // a negative length.
  if (overflow) {
    out->push_back({"out-of-range",
                    Shown(name, value) + " is beyond the range of a number; it reads as " + std::to_string(asRead)});
  } else if (syntax == ValueSyntax::Length && v < 0) {  // a font number that names no font: font-index
    // Matches only the plain attributes; a key inside an image description arrives with its
    // attribute's name in front.
    const bool ignored = name == "width" || name == "height";
    out->push_back({"out-of-range", Shown(name, value) + " is a negative length" + (ignored ? "; it is ignored" : "")});
  } else if (syntax == ValueSyntax::Opacity && (v < 0 || v > 255)) {
    out->push_back(
        {"out-of-range", Shown(name, value) + " is outside 0 to 255; it counts as " + std::to_string(v < 0 ? 0 : 255)});
  }
}

// Reports at most one problem, tested in the order form, count, number range, sign.
void CheckList(std::string_view name, ValueSyntax syntax, std::string_view value, std::vector<ValueProblem>* out) {
  const ListShape shape = ShapeOf(syntax);
  std::vector<long long> numbers;
  bool overflow = false, wellFormed = true;
  size_t pos = 0;
  for (;;) {
    long long v = 0;
    if (!ReadNumber(value, &pos, &v, &overflow)) {
      wellFormed = false;
      break;
    }
    numbers.push_back(v);
    if (pos >= value.size()) break;
    // White space after the separator is skipped by the next ReadNumber, so "1, 2" gives two
    // numbers. After "1,2," no digits are left, which makes the list malformed, as an empty value
    // is.
    ++pos;  // the one separator character
  }
  const auto read = layout::ParseIntList<4>(Utf8ToUtf16(value));
  std::string readAs;
  for (size_t i = 0; i < shape.most; ++i) readAs += (i ? "," : "") + std::to_string(read[i]);
  if (!wellFormed) {
    out->push_back({"bad-list", Shown(name, value) + " is not a list of whole numbers separated by commas (" +
                                    shape.parts + "); it reads as " + readAs});
    return;
  }
  if (numbers.size() < shape.least || numbers.size() > shape.most) {
    std::string takes = shape.least == shape.most ? std::to_string(shape.least)
                                                  : std::to_string(shape.least) + " to " + std::to_string(shape.most);
    out->push_back({"bad-list", Shown(name, value) + " gives " + std::to_string(numbers.size()) +
                                    (numbers.size() == 1 ? " number" : " numbers") + " where " + std::string(name) +
                                    " takes " + takes + " (" + shape.parts + "); it reads as " + readAs});
    return;
  }
  // The flag covers all the numbers, since ReadNumber keeps it set from one call to the next.
  if (overflow) {
    out->push_back({"out-of-range", Shown(name, value) + " holds a number beyond the range of a number"});
    return;
  }
  // Positions may be negative; for the other list syntaxes the first negative number is enough to
  // report.
  if (syntax != ValueSyntax::Position) {
    for (long long v : numbers) {
      if (v < 0) {
        out->push_back({"out-of-range", Shown(name, value) + " holds a negative length"});
        return;
      }
    }
  }
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void CheckColour(std::string_view name, std::string_view value, std::vector<ValueProblem>* out) {
  std::string_view digits = value;
  if (!digits.empty() && digits[0] == '#') digits.remove_prefix(1);
  // Starts false for an empty value or a lone "#", which the loop below would otherwise let
  // through as hex.
  bool hex = !digits.empty();
  for (char c : digits) hex = hex && IsHex(c);
  if (hex && (digits.size() == 8 || digits.size() == 6)) return;
  char readAs[16];
  std::snprintf(readAs, sizeof readAs, "#%08X", unsigned(layout::ParseColor(Utf8ToUtf16(value))));
  out->push_back({"bad-colour", Shown(name, value) +
                                    " is not a colour written \"#AARRGGBB\" (or \"#RRGGBB\", "
                                    "alpha 0); it reads as " +
                                    std::string(readAs)});
}

}  // namespace

// Text and ClassId accept whatever is written.
std::vector<ValueProblem> CheckValue(std::string_view name, ValueSyntax syntax, std::string_view value) {
  std::vector<ValueProblem> out;
  switch (syntax) {
    case ValueSyntax::Text:
    case ValueSyntax::ClassId: break;
    case ValueSyntax::Image: return CheckImageDescription(name, value);
    case ValueSyntax::Length:
    case ValueSyntax::FontIndex:
    case ValueSyntax::Opacity: CheckNumber(name, syntax, value, &out); break;
    case ValueSyntax::Size:
    case ValueSyntax::Position:
    case ValueSyntax::Edges:
    case ValueSyntax::Corners: CheckList(name, syntax, value, &out); break;
    case ValueSyntax::Boolean:
      if (value != "true" && value != "false")
        out.push_back({"bad-boolean", Shown(name, value) + " is neither \"true\" nor \"false\"; it reads as false "
                                                           "(only \"true\", in small letters, is true)"});
      break;
    case ValueSyntax::Colour: CheckColour(name, value, &out); break;
    case ValueSyntax::Align: {
      // A fallback style with all bits set: getting it back is taken to mean that no keyword was
      // recognised.
      constexpr uint32_t kNone = 0xFFFFFFFFu;
      if (layout::AlignToTextStyle(Utf8ToUtf16(value), kNone) == kNone)
        out.push_back({"bad-align", Shown(name, value) + " holds none of the keywords left, center or right joined "
                                                         "by \"+\" to top, vcenter or bottom (\"left+vcenter\"); the "
                                                         "control's default alignment stays"});
      break;
    }
  }
  return out;
}

std::vector<ValueProblem> CheckImageDescription(std::string_view attribute, std::string_view value) {
  std::vector<ValueProblem> out;
  // The keyed form: the first word is followed by "=" (image_desc.h); pairs key='value' separated
  // by one space, read up to the first deviation, as the toolkit reads them.
  size_t first = 0;
  while (first < value.size() && value[first] > ' ' && value[first] != '=') ++first;
  // A value without a keyed first word, such as "a.png" or an empty one, has no pairs to check.
  if (first >= value.size() || value[first] != '=') return out;
  // Built on the first call and kept; `info` below points into it.
  static const std::vector<layout::AttributeInfo> keys = layout::ImageDescriptionKeys();
  size_t pos = 0;
  while (pos < value.size()) {
    size_t k = pos;
    while (k < value.size() && value[k] != '=' && value[k] > ' ') ++k;
    // The bounds tests stand before each access, so a value ending in "=" is not read past its
    // end.
    if (k == pos || k >= value.size() || value[k] != '=' || k + 1 >= value.size() || value[k + 1] != '\'') break;
    // For "x='12'" k is 1, start 3 and end 5; v is "12" and pos moves to 6, the end of the value.
    const size_t start = k + 2;
    const size_t end = value.find('\'', start);
    if (end == std::string_view::npos) break;
    const std::string_view key = value.substr(pos, k - pos), v = value.substr(start, end - start);
    const layout::AttributeInfo* info = nullptr;
    for (const layout::AttributeInfo& i : keys)
      if (i.name == key) info = &i;
    const std::string where = std::string(attribute) + "'s ";
    if (!info) {
      out.push_back({"unknown-key", std::string(attribute) + ": the image description knows no key \"" +
                                        std::string(key) + "\"; it is ignored"});
    } else if (!v.empty()) {
      // A key with an empty value is not checked.
      for (ValueProblem& p : CheckValue(where + std::string(key), info->syntax, v)) out.push_back(std::move(p));
    }
    pos = end + 1;
    if (pos >= value.size()) break;
    if (value[pos] != ' ') {
      out.push_back({"bad-image-description", std::string(attribute) +
                                                  ": the pairs of the image description must "
                                                  "be separated by one space; reading stops after \"" +
                                                  std::string(value.substr(0, pos)) + "\""});
      break;
    }
    // Steps over exactly one space. If nothing follows it, the loop ends without a problem.
    ++pos;
  }
  return out;
}

}  // namespace qv::skintools
