/*
 * Checks argument quoting by a round trip: each text is quoted, split again by a small parser kept
 * here, and must come back as one equal argument. A second test pins the exact spelling, since
 * different spellings can read back alike.
 */
#include "site/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::site;

namespace {

// The argument-splitting rules of CommandLineToArgvW for the arguments after the program name.
std::vector<std::u16string> SplitLikeCommandLineToArgv(std::u16string_view s) {
  std::vector<std::u16string> args;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    if (i >= s.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < s.size()) {
      char16_t c = s[i];
      if (!quoted && (c == u' ' || c == u'\t')) break;
      if (c == u'\\') {
        size_t n = 0;
        while (i < s.size() && s[i] == u'\\') ++n, ++i;
        // Before a quote, n backslashes stand for n / 2, and an odd one makes the quote literal:
        // three and a quote give one backslash and a quote. After an even run the quote stays
        // unread and switches quoting in the next round.
        if (i < s.size() && s[i] == u'"') {
          arg.append(n / 2, u'\\');
          if (n % 2) {
            arg += u'"';
            ++i;
          }
        } else {
          arg.append(n, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < s.size() && s[i + 1] == u'"') {
          arg += u'"';  // "" inside quotes: a literal quote
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    // Also reached for a bare pair of quotes, which is how the empty text survives as one empty
    // argument.
    args.push_back(arg);
  }
  return args;
}

TEST(QuoteCommandLineArgument, EveryAddressReadsBackAsOneEqualArgument) {
  const struct {
    const char* label;
    std::u16string text;
  } cases[] = {
      {"plain address", u"http://www.quorvane.com/pay.html"},
      {"empty", u""},
      {"spaces", u"http://a/b c d"},
      {"tab", u"http://a/b\tc"},
      {"quote in the middle", u"http://a/\" -k \"x"},
      {"leading dash", u"-k http://evil/"},
      {"backslash before quote", u"http://a/\\\"b"},
      {"two backslashes before quote", u"http://a/\\\\\"b"},
      {"trailing backslash", u"http://a/b\\"},
      {"trailing backslashes", u"http://a/b\\\\\\"},
      {"only a quote", u"\""},
      {"doubled quotes", u"a\"\"b"},
      {"non-ASCII", u"http://a/\u6e38\u620f?\u4e2d"},
  };
  for (const auto& c : cases) {
    std::u16string quoted = QuoteCommandLineArgument(c.text);
    std::vector<std::u16string> args = SplitLikeCommandLineToArgv(quoted);
    // Stops the test on a wrong count, so args[0] below exists.
    ASSERT_EQ(args.size(), 1u) << c.label;
    EXPECT_TRUE(args[0] == c.text) << c.label;
  }
}

TEST(QuoteCommandLineArgument, Spelling) {
  EXPECT_TRUE(QuoteCommandLineArgument(u"a b") == u"\"a b\"");
  // One backslash before the quote becomes 2 * 1 + 1 = 3.
  EXPECT_TRUE(QuoteCommandLineArgument(u"a\\\"b") == u"\"a\\\\\\\"b\"");
  // The final backslash is doubled, or it would escape the closing quote.
  EXPECT_TRUE(QuoteCommandLineArgument(u"a\\") == u"\"a\\\\\"");
}

}  // namespace
