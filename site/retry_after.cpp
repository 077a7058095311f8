/*
 * Turns the header's text into a count of seconds that fits 32 bits. ParseRetryAfter bounds and
 * trims the text, then its first character decides: a digit means a plain number, anything else is
 * tried as each of three date forms in turn. A form reads through its own Cursor and must use up
 * the whole text, but checks only the shape; Valid must pass before UnixSecondsOf, which checks no
 * ranges itself. The difference from the caller's time is then clamped.
 */
#include "site/retry_after.h"

#include <array>

namespace qv::site {

namespace {

// Only membership counts for the day names, as the date readers drop the index; the order of
// kMonths matters, since index + 1 becomes the month.
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Reads the text from the front; every step is all or nothing and leaves the rest unread on failure.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_text(text) {}
  bool AtEnd() const { return m_text.empty(); }
  bool Take(std::string_view word) {
    // substr shortens the count when less text is left, so a word longer than the rest simply
    // fails to match.
    if (m_text.substr(0, word.size()) != word) return false;
    m_text.remove_prefix(word.size());
    return true;
  }
  // Exactly `count` digits.
  bool Digits(std::size_t count, int& out) {
    if (m_text.size() < count) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!IsDigit(m_text[i])) return false;
      value = value * 10 + (m_text[i] - '0');
    }
    m_text.remove_prefix(count);
    // Written only after every character has passed, so a failed read leaves out as it was; with
    // the counts used here, at most 4, the value cannot overflow.
    out = value;
    return true;
  }
  // One name of the table, by its index.
  template <std::size_t N>
  bool OneOf(const std::array<std::string_view, N>& names, int& index) {
    for (std::size_t i = 0; i < N; ++i) {
      // The longest names first would matter only for prefixes; none of these is one of another.
      if (Take(names[i])) {
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }

 private:
  std::string_view m_text;
};

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDaysIn[month - 1];
}

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool TimeOfDay(Cursor& c, DateTime& d) {
  return c.Digits(2, d.hour) && c.Take(":") && c.Digits(2, d.minute) && c.Take(":") && c.Digits(2, d.second);
}

bool Month(Cursor& c, DateTime& d) {
  int index = 0;
  if (!c.OneOf(kMonths, index)) return false;
  d.month = index + 1;
  return true;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
bool FixDate(std::string_view text, DateTime& d) {
  Cursor c(text);
  int day = 0;
  return c.OneOf(kDays, day) && c.Take(", ") && c.Digits(2, d.day) && c.Take(" ") && Month(c, d) && c.Take(" ") &&
         c.Digits(4, d.year) && c.Take(" ") && TimeOfDay(c, d) && c.Take(" GMT") && c.AtEnd();
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year below 70 is in this century.
bool Rfc850Date(std::string_view text, DateTime& d) {
  Cursor c(text);
  int day = 0, year = 0;
  if (!(c.OneOf(kLongDays, day) && c.Take(", ") && c.Digits(2, d.day) && c.Take("-") && Month(c, d) && c.Take("-") &&
        c.Digits(2, year) && c.Take(" ") && TimeOfDay(c, d) && c.Take(" GMT") && c.AtEnd()))
    return false;
  d.year = year < 70 ? 2000 + year : 1900 + year;
  return true;
}

// "Sun Nov  6 08:49:37 1994"
bool AscTimeDate(std::string_view text, DateTime& d) {
  Cursor c(text);
  int day = 0;
  if (!(c.OneOf(kDays, day) && c.Take(" ") && Month(c, d) && c.Take(" "))) return false;
  // The separating blank is already taken, so a second one means a padded one-digit day, as in
  // "Nov  6"; "Nov 16" takes the two-digit branch.
  if (!(c.Take(" ") ? c.Digits(1, d.day) : c.Digits(2, d.day))) return false;
  return c.Take(" ") && TimeOfDay(c, d) && c.Take(" ") && c.Digits(4, d.year) && c.AtEnd();
}

bool Valid(const DateTime& d) {
  // The month is tested before DaysInMonth uses it as an index. Digits yields no negative numbers,
  // so the time needs upper limits only; second 60 admits a leap second.
  return d.year >= 1900 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= DaysInMonth(d.year, d.month) &&
         d.hour <= 23 && d.minute <= 59 && d.second <= 60;
}

std::uint32_t Saturated(std::int64_t seconds) {
  if (seconds <= 0) return 0;
  return seconds >= std::int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<std::uint32_t>(seconds);
}

}  // namespace

std::int64_t UnixSecondsOf(int year, int month, int day, int hour, int minute, int second) {
  // Days from the civil date (March-based years, so the leap day ends a year).
  const std::int64_t y = month <= 2 ? std::int64_t{year} - 1 : year;
  // Rounds down for negative years too: -1 gives era -1, where plain division would give 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t m = month;
  // Days since 1 March: for 6 November m - 3 is 8, (153 * 8 + 2) / 5 is 245, and day - 1 makes it
  // 250.
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
}

RetryAfter ParseRetryAfter(std::string_view value, std::int64_t nowUnixSeconds) {
  RetryAfter out;
  if (value.size() > kMaxRetryAfterText) {
    out.error = RetryAfterError::TooLong;
    return out;
  }
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
  if (value.empty()) {
    out.error = RetryAfterError::Empty;
    return out;
  }
  if (IsDigit(value.front())) {
    std::uint64_t seconds = 0;
    for (char ch : value) {
      if (!IsDigit(ch)) {
        out.error = RetryAfterError::NotValid;
        return out;
      }
      // Growth stops at the limit, so the value stays below 43 billion and cannot wrap in 64 bits,
      // while the loop still checks the remaining characters.
      if (seconds < UINT32_MAX) seconds = seconds * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    out.seconds = seconds >= UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(seconds);
    return out;
  }
  DateTime d;
  // A form that fails midway may have filled some fields, so each further form starts from a fresh
  // DateTime.
  if (!(FixDate(value, d) || Rfc850Date(value, (d = DateTime{})) || AscTimeDate(value, (d = DateTime{}))) ||
      !Valid(d)) {
    out.error = RetryAfterError::NotValid;
    return out;
  }
  out.seconds = Saturated(UnixSecondsOf(d.year, d.month, d.day, d.hour, d.minute, d.second) - nowUnixSeconds);
  return out;
}

}  // namespace qv::site
