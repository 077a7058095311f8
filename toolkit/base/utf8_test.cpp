/*
 * Pins down both directions of the text converter with one table of hand-written rows for each.
 * Expected values are literal code units, so an error that cancelled out in a round trip would
 * still show. The tests share no state. A failed row is named by its label with both texts printed
 * through Hex, and the loop goes on to the next row because EXPECT checks do not end a test.
 */
#include "toolkit/base/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <type_traits>

namespace qv {
namespace {

// The code units of a string in hexadecimal, for failure messages ("E5 85" / "5145 503C").
template <typename Text>
std::string Hex(const Text& s) {
  std::string out;
  char buf[8];
  for (auto c : s) {
    // Two digits per byte of the unit: 2 for char, 4 for char16_t. Without the unsigned cast a
    // signed char 0xE5 would widen to FFFFFFE5 and overrun the width; with it, the longest piece
    // is a space, four digits and the terminator, six of the eight bytes.
    std::snprintf(buf, sizeof buf, "%s%0*X", out.empty() ? "" : " ", int(2 * sizeof c),
                  unsigned(static_cast<std::make_unsigned_t<decltype(c)>>(c)));
    out += buf;
  }
  return out;
}

TEST(Utf8, Utf8ToUtf16) {
  struct Row {
    const char* label;
    std::string utf8;
    std::u16string utf16;
    std::size_t invalidBytes;
  } rows[] = {
      {"empty", "", u"", 0},
      {"ASCII", "abc", u"abc", 0},
      {"two-byte", "\xC3\xA9", u"\u00E9", 0},
      {"smallest two-byte", "\xC2\x80", u"\u0080", 0},
      {"Chinese (three-byte)", "\xE5\x85\x85\xE5\x80\xBC", u"\u5145\u503C", 0},
      {"largest three-byte", "\xEF\xBF\xBF", u"\uFFFF", 0},
      {"outside the BMP becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600", 0},
      {"smallest four-byte", "\xF0\x90\x80\x80", u"\U00010000", 0},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", 0},
      {"byte order mark kept", "\xEF\xBB\xBFx", u"\uFEFFx", 0},
      {"zero bytes kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3), 0},
      {"stray continuation byte", "a\x80z", u"a\uFFFDz", 1},
      {"truncated sequence", "\xE5\x85", u"\uFFFD\uFFFD", 2},
      {"truncated before ASCII", "\xE5\x85z", u"\uFFFD\uFFFDz", 2},
      {"truncated four-byte at the end", "a\xF0\x9F\x98", u"a\uFFFD\uFFFD\uFFFD", 3},
      {"overlong encoding", "\xC0\xAF", u"\uFFFD\uFFFD", 2},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", 3},
      {"overlong four-byte", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 3},
      {"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 5},
      {"bytes FE and FF", "\xFF\xFE", u"\uFFFD\uFFFD", 2},
  };
  for (const Row& r : rows) {
    // A value no row expects, so a converter that left the count unwritten would fail even the
    // rows that expect 0.
    std::size_t bad = 99;
    const std::u16string got = Utf8ToUtf16(r.utf8, &bad);
    EXPECT_EQ(got, r.utf16) << r.label << ": actual " << Hex(got) << ", expected " << Hex(r.utf16);
    EXPECT_EQ(bad, r.invalidBytes) << r.label;
    // The count is optional, so the default null pointer must give the same text.
    EXPECT_EQ(Utf8ToUtf16(r.utf8), r.utf16) << r.label << " (without the count)";
  }
}

TEST(Utf8, Utf16ToUtf8) {
  struct Row {
    const char* label;
    std::u16string utf16;
    std::string utf8;
  } rows[] = {
      {"empty", u"", ""},
      {"one to four bytes", u"\u5145\u503C\U0001F600x", "\xE5\x85\x85\xE5\x80\xBC\xF0\x9F\x98\x80x"},
      {"two-byte", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
      {"largest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"zero kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"unpaired surrogate", std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {"lone low surrogate", std::u16string(1, char16_t(0xDC00)) + u"a",
       "\xEF\xBF\xBD"
       "a"},
      {"high surrogate before a non-surrogate", std::u16string(1, char16_t(0xDBFF)) + u"\u00E9",
       "\xEF\xBF\xBD\xC3\xA9"},
      {"pair in the wrong order", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Row& r : rows) {
    const std::string got = Utf16ToUtf8(r.utf16);
    EXPECT_EQ(got, r.utf8) << r.label << ": actual " << Hex(got) << ", expected " << Hex(r.utf8);
  }
}

}  // namespace
}  // namespace qv
