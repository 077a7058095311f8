// UTF-8 and UTF-16 conversion, the one converter of the toolkit and the programs built on it.
// Portable (no <windows.h>): layout text, page titles, the probe's and the tests' output all
// go through it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// UTF-8 to UTF-16. A malformed sequence (stray continuation byte, truncated or overlong sequence,
// surrogate code point, value above U+10FFFF) becomes U+FFFD, one per offending byte; a byte order
// mark and zero bytes are ordinary characters (U+FEFF, U+0000). `invalidBytes`, when given,
// receives the number of offending bytes (0: the text was valid UTF-8).
std::u16string Utf8ToUtf16(std::string_view s, std::size_t* invalidBytes = nullptr);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);

}  // namespace qv
