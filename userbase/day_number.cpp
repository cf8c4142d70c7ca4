#include "userbase/day_number.h"

#include <array>
#include <cstdio>

namespace taltu {

namespace {

// Days of the year before each month.
constexpr std::array<std::int32_t, 12> kCommonYearDays = {0,   31,  59,  90,  120, 151,
                                                          181, 212, 243, 273, 304, 334};
constexpr std::array<std::int32_t, 12> kLeapYearDays = {0,   31,  60,  91,  121, 152,
                                                        182, 213, 244, 274, 305, 335};

BoundedString TwoDigits(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%2lld", static_cast<long long>(value));
  if (text[0] == ' ') text[0] = '0';
  return BoundedString(2, text);
}

struct YearMonthDay {
  std::int64_t year = 0;   // counted from year 00
  std::int64_t month = 0;  // 1-12
  std::int64_t day = 0;    // of the month
};

YearMonthDay Split(std::int32_t n) {
  // 64-bit so that no argument can overflow; for day numbers the results are those of
  // 32-bit arithmetic. Division truncates toward zero in both.
  const std::int64_t year = static_cast<std::int64_t>(n) * 100 / 36525;
  const std::int64_t t = year * 36525;
  std::int64_t day = n - t / 100;
  const bool leap = t % 100 == 0;
  if (leap) ++day;
  const auto& table = leap ? kLeapYearDays : kCommonYearDays;
  std::size_t month = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] < day) month = i;
  }
  return {year, static_cast<std::int64_t>(month) + 1, day - table[month]};
}

}  // namespace

DayNumberTexts DayNumberToText(std::int32_t n) {
  const YearMonthDay date = Split(n);
  DayNumberTexts out;
  out.DayText = TwoDigits(date.day);
  out.MonthText = TwoDigits(date.month);
  // Years 100 to 179 have three digits; two characters show the last two.
  out.YearText = TwoDigits(date.year % 100);
  return out;
}

CalendarDate DayNumberToCalendar(std::int32_t n) {
  const YearMonthDay date = Split(n);
  return {static_cast<int>(date.year) + kDayNumberFirstYear, static_cast<int>(date.month),
          static_cast<int>(date.day)};
}

std::int32_t DayNumberOfCalendar(const CalendarDate& date) {
  const std::int64_t year = date.year - kDayNumberFirstYear;
  // A year starts on 365.25 x year rounded up (a leap year on the whole number), the
  // first day number the year's split gives; before 1900 the count goes on below 0.
  const std::int64_t quarters = year * 36525;
  const std::int64_t start = quarters >= 0 ? (quarters + 99) / 100 : -(-quarters / 100);
  const auto& table = year % 4 == 0 ? kLeapYearDays : kCommonYearDays;
  return static_cast<std::int32_t>(start + table[static_cast<std::size_t>(date.month - 1)] + date.day - 1);
}

std::string DayNumberDate(std::int32_t n) {
  const DayNumberTexts date = DayNumberToText(n);
  return date.MonthText.Str() + "-" + date.DayText.Str() + "-" + date.YearText.Str();
}

}  // namespace taltu
