/*
 * Reads the system clock and converts between time values and fixed-width date text. Parsing
 * checks length and separators before digits, so the fixed indexes stay inside the text, and a
 * failure comes back as an empty optional. A stamp passes through UTC fields and a time value to
 * local fields, while a date is checked against the calendar alone. Today puts the environment's
 * date through that same parser before turning to the clock.
 */
#include "platform/clock.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace taltu {


std::string UtcTimestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}


namespace {

// from_chars reads "-5" as a number, so a leading sign is refused separately; "1x" fails because
// the parse stops short of count characters.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + count, value);
  return ec == std::errc() && end == text.data() + at + count && text[at] != '-' && text[at] != '+';
}

}  // namespace

std::optional<std::string> LocalTimeOfUtcStamp(std::string_view stamp) {
  // YYYY-MM-DDTHH:MM:SSZ
  std::tm utc{};
  int year = 0, month = 0;
  if (stamp.size() != 20 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' || stamp[13] != ':' ||
      stamp[16] != ':' || stamp[19] != 'Z' || !Digits(stamp, 0, 4, year) || !Digits(stamp, 5, 2, month) ||
      !Digits(stamp, 8, 2, utc.tm_mday) || !Digits(stamp, 11, 2, utc.tm_hour) ||
      !Digits(stamp, 14, 2, utc.tm_min) || !Digits(stamp, 17, 2, utc.tm_sec) || month < 1 || month > 12 ||
      utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60) {
    return std::nullopt;
  }
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  // timegm takes the fields as UTC whatever the process's zone. Its failure value, -1, is also
  // 1969-12-31T23:59:59Z, so that one second yields nothing.
  const std::time_t when = ::timegm(&utc);
  std::tm local{};
  if (when == static_cast<std::time_t>(-1) || ::localtime_r(&when, &local) == nullptr) return std::nullopt;
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return std::nullopt;
  return std::string(text);
}

namespace {

bool Digits(std::string_view text, int& value) {
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return !text.empty();
}

// month indexes the table and must be 1-12, which ParseIsoDate tests first. February has 28 days
// in 1900 (divisible by 100, not 400) and 29 in 2000.
int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
  CalendarDate date;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4), date.year) ||
      !Digits(text.substr(5, 2), date.month) || !Digits(text.substr(8, 2), date.day)) {
    return std::nullopt;
  }
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

std::string IsoDateText(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<CalendarDate> Today(std::string& problem) {
  // A variable set to an empty text still counts as given: it ends in a problem, not in the local
  // date.
  if (const char* given = std::getenv(kTodayVariable.data()); given != nullptr) {
    if (auto date = ParseIsoDate(given)) return date;
    problem = std::string(kTodayVariable) + " needs a date YYYY-MM-DD, not '" + given + "'";
    return std::nullopt;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || ::localtime_r(&now, &local) == nullptr) {
    problem = "the local date cannot be worked out";
    return std::nullopt;
  }
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace taltu
