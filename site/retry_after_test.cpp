// Retry-After values as servers send them, and as they should not: seconds, the three date forms,
// dates gone by, garbage and values too large for any wait.
#include "site/retry_after.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::site;

namespace {

// 1994-11-06 08:49:00 UTC: 37 seconds before the date of the examples.
const std::int64_t kNow = UnixSecondsOf(1994, 11, 6, 8, 49, 0);

// Lets a failed comparison print the error's name instead of a bare number. The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a new one.
const char* NameOf(RetryAfterError e) {
  switch (e) {
    case RetryAfterError::None: return "None";
    case RetryAfterError::Empty: return "Empty";
    case RetryAfterError::TooLong: return "TooLong";
    case RetryAfterError::NotValid: return "NotValid";
  }
  return "?";
}

struct Case {
  const char* label;
  // A std::string rather than a C string, so that a row can carry a zero byte inside its value.
  std::string value;
  RetryAfterError error;
  std::uint32_t seconds;
};

// Every row is read against the same current time, kNow. Date rows count from there: 16 November
// at 08:49:37 is ten days and 37 seconds later, hence 10 * 86400 + 37. The 1900 row passes the
// year limit and is refused by the length of February alone. 63 blanks and a digit make exactly 64
// characters, the longest text let through.
TEST(RetryAfterParse, Table) {
  const Case cases[] = {
      {"seconds", "120", RetryAfterError::None, 120},
      {"zero seconds", "0", RetryAfterError::None, 0},
      {"white space around", " \t5 ", RetryAfterError::None, 5},
      {"leading zeros", "007", RetryAfterError::None, 7},
      {"huge seconds saturate", "99999999999999999999999999", RetryAfterError::None, UINT32_MAX},
      {"just above 32 bits", "4294967296", RetryAfterError::None, UINT32_MAX},
      {"32-bit limit exactly", "4294967295", RetryAfterError::None, UINT32_MAX},
      {"fixed date", "Sun, 06 Nov 1994 08:49:37 GMT", RetryAfterError::None, 37},
      {"rfc 850 date", "Sunday, 06-Nov-94 08:49:37 GMT", RetryAfterError::None, 37},
      {"asctime date", "Sun Nov  6 08:49:37 1994", RetryAfterError::None, 37},
      {"asctime two-digit day", "Sun Nov 16 08:49:37 1994", RetryAfterError::None, 10 * 86400 + 37},
      {"date gone by", "Sat, 05 Nov 1994 08:49:37 GMT", RetryAfterError::None, 0},
      {"date far ahead saturates", "Fri, 31 Dec 9999 23:59:59 GMT", RetryAfterError::None, UINT32_MAX},
      {"leap day", "Thu, 29 Feb 1996 00:00:00 GMT", RetryAfterError::None,
       static_cast<std::uint32_t>(UnixSecondsOf(1996, 2, 29, 0, 0, 0) - kNow)},
      {"empty", "", RetryAfterError::Empty, 0},
      {"blanks only", "   ", RetryAfterError::Empty, 0},
      {"negative seconds", "-5", RetryAfterError::NotValid, 0},
      {"fraction", "1.5", RetryAfterError::NotValid, 0},
      {"seconds with a unit", "10s", RetryAfterError::NotValid, 0},
      {"plus sign", "+5", RetryAfterError::NotValid, 0},
      {"word", "soon", RetryAfterError::NotValid, 0},
      {"no leap day in 1900", "Thu, 29 Feb 1900 00:00:00 GMT", RetryAfterError::NotValid, 0},
      {"month 13 of sorts", "Sun, 06 Now 1994 08:49:37 GMT", RetryAfterError::NotValid, 0},
      {"hour 24", "Sun, 06 Nov 1994 24:00:00 GMT", RetryAfterError::NotValid, 0},
      {"zone other than GMT", "Sun, 06 Nov 1994 08:49:37 UTC", RetryAfterError::NotValid, 0},
      {"lower-case month", "Sun, 06 nov 1994 08:49:37 GMT", RetryAfterError::NotValid, 0},
      {"one-digit day in the fixed form", "Sun, 6 Nov 1994 08:49:37 GMT", RetryAfterError::NotValid, 0},
      {"text behind the date", "Sun, 06 Nov 1994 08:49:37 GMTx", RetryAfterError::NotValid, 0},
      {"control character", "5\r\nX: y", RetryAfterError::NotValid, 0},
      {"zero byte", std::string("5\0", 2), RetryAfterError::NotValid, 0},
      {"longest accepted", std::string(63, ' ') + "9", RetryAfterError::None, 9},
      {"too long", std::string(65, '9'), RetryAfterError::TooLong, 0},
  };
  for (const Case& c : cases) {
    const RetryAfter r = ParseRetryAfter(c.value, kNow);
    EXPECT_STREQ(NameOf(r.error), NameOf(c.error)) << c.label;
    // Compared for refused rows as well, where seconds must still be 0.
    EXPECT_EQ(r.seconds, c.seconds) << c.label;
  }
}

// The table takes its current time from the same UnixSecondsOf that the parser uses, so a constant
// offset would cancel out there; these absolute numbers would show it.
TEST(RetryAfterParse, UnixSecondsOfKnownDates) {
  EXPECT_EQ(UnixSecondsOf(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(UnixSecondsOf(1994, 11, 6, 8, 49, 37), 784111777);
  // The first day of a 400-year era, right after a leap day: 5 * 146097 - 719468 is 11017 days.
  EXPECT_EQ(UnixSecondsOf(2000, 3, 1, 0, 0, 0), 951868800);
  // One second past the largest signed 32-bit count, so a result narrowed to 32 bits would fail
  // here.
  EXPECT_EQ(UnixSecondsOf(2038, 1, 19, 3, 14, 8), 2147483648LL);
}

}  // namespace
