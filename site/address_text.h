// Checks on addresses that come from web pages, shared by the code that requests them and the
// code that hands them to other programs.
#pragma once
#include <string_view>

namespace qv::site {

// True when the text holds a control character (U+0000 to U+001F) or DEL (U+007F). Such a
// character never belongs in an address: CR and LF would end a request line or header line and
// start lines of the address's choosing, NUL would cut the address short where the system reads
// it, and none of them is ever sent or handed on.
inline bool HasControlCharacter(std::u16string_view text) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace qv::site
