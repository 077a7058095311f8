#include "site/command_line.h"

namespace qv::site {

std::u16string QuoteCommandLineArgument(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 2);
  out += u'"';
  size_t backslashes = 0;
  for (char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      // 2n + 1 backslashes and the quote read back as n backslashes and a literal quote.
      out.append(backslashes * 2 + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote, 2n backslashes read back as n.
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

}  // namespace qv::site
