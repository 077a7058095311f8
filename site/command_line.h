// Building a Windows command line: one argument, quoted so that the rules CommandLineToArgvW and
// the C runtime read give back exactly the original text as one argument.
#pragma once
#include <string>
#include <string_view>

namespace qv::site {

// Wraps the text in double quotes; a run of backslashes before a quote (or before the closing
// quote) is doubled and every quote is escaped with one more backslash. The result always reads
// back as exactly one argument equal to the text, whatever it holds (spaces, tabs, quotes,
// backslashes, a leading dash), so an address taken from a web page can never add arguments.
std::u16string QuoteCommandLineArgument(std::u16string_view text);

}  // namespace qv::site
