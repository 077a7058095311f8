// The value of an HTTP Retry-After header, read as RFC 9110 gives it: a number of seconds, or an
// HTTP date (the fixed form "Sun, 06 Nov 1994 08:49:37 GMT", the old "Sunday, 06-Nov-94 08:49:37
// GMT" and asctime's "Sun Nov  6 08:49:37 1994"). Portable: no <windows.h>; the value comes from a
// server and is treated as hostile (its length is bounded, every character checked).
#pragma once

#include <cstdint>
#include <string_view>

namespace qv::site {

enum class RetryAfterError {
  None,
  Empty,     // nothing but white space
  TooLong,   // longer than kMaxRetryAfterText
  NotValid,  // neither a number of seconds nor a date of the three forms
};

struct RetryAfter {
  RetryAfterError error = RetryAfterError::None;
  // The seconds to wait from now when error is None: the number itself (saturated at UINT32_MAX),
  // or the seconds from `now` until the date (0 for a date gone by, saturated likewise).
  std::uint32_t seconds = 0;
};

// The longest value read; a longer one is refused unread.
inline constexpr std::size_t kMaxRetryAfterText = 64;

// Reads a Retry-After value; `nowUnixSeconds` is the current time as seconds since 1970-01-01
// UTC, for the date forms. White space around the value is ignored.
RetryAfter ParseRetryAfter(std::string_view value, std::int64_t nowUnixSeconds);

// Seconds since 1970-01-01 00:00:00 UTC of a date and time of the proleptic Gregorian calendar.
std::int64_t UnixSecondsOf(int year, int month, int day, int hour, int minute, int second);

}  // namespace qv::site
