#include "toolkit/layout/values.h"

namespace qv::layout {

namespace {
bool IsIntSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

int ParseInt(std::u16string_view s, size_t* end) {
  size_t i = 0;
  while (i < s.size() && IsIntSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  size_t digits = i;
  int64_t v = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
    // Growth stops once v passes INT_MAX + 1, so v cannot overflow 64 bits, yet the remaining
    // digits are still consumed and counted in the end index. Twenty nines stop at 9999999999,
    // which UiClamp then limits.
    if (v <= int64_t(INT_MAX) + 1) v = v * 10 + (s[i] - u'0');
    ++i;
  }
  if (i == digits) {  // no digits: nothing read
    if (end) *end = 0;
    return 0;
  }
  if (end) *end = i;
  return UiClamp(negative ? -v : v);
}

UiRect ParseRect(std::u16string_view s) {
  auto v = ParseIntList<4>(s);
  return UiRect{v[0], v[1], v[2], v[3]};
}

bool ParseBool(std::u16string_view s) { return s == u"true"; }

uint32_t ParseColor(std::u16string_view s) {
  size_t i = 0;
  if (i < s.size() && s[i] == u'#') ++i;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = HexDigit(s[i]);
    if (d < 0) break;
    v = v * 16 + unsigned(d);
    if (v > 0xFFFFFFFFu) v = 0x100000000ull;  // saturated; stays above the 32-bit range
  }
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

std::string_view ValueSyntaxName(ValueSyntax syntax) {
  switch (syntax) {
    case ValueSyntax::Text: return "text";
    case ValueSyntax::Length: return "length";
    case ValueSyntax::FontIndex: return "font-index";
    case ValueSyntax::Opacity: return "opacity";
    case ValueSyntax::Size: return "size";
    case ValueSyntax::Position: return "position";
    case ValueSyntax::Edges: return "edges";
    case ValueSyntax::Corners: return "corners";
    case ValueSyntax::Boolean: return "boolean";
    case ValueSyntax::Colour: return "colour";
    case ValueSyntax::Align: return "align";
    case ValueSyntax::Image: return "image";
    case ValueSyntax::ClassId: return "class-id";
  }
  return "text";
}

}  // namespace qv::layout
