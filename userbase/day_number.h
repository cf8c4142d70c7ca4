// The Taltu door's dates: a count of days from 1 January of year 00, every fourth year
// a leap year.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"

namespace taltu {

using DayNumber = std::uint16_t;

struct DayNumberTexts {
  BoundedString DayText{2};
  BoundedString MonthText{2};
  BoundedString YearText{2};  // the last two digits of the year
};

// Two digits each, zero-filled. n is a DayNumber widened without sign.
DayNumberTexts DayNumberToText(std::int32_t n);
// MM-DD-YY, as the record screen shows the day.
std::string DayNumberDate(std::int32_t n);

// Year 00 of the door's dates is 1900 (its "87" is 1987).
inline constexpr int kDayNumberFirstYear = 1900;

// The day as a date of the calendar (day 0: 1 January 1900). n is a DayNumber widened
// without sign.
CalendarDate DayNumberToCalendar(std::int32_t n);
// The day number of a date: below 0 before 1900 and past 65535 after 5 June 2079, days
// no DayNumber reaches.
std::int32_t DayNumberOfCalendar(const CalendarDate& date);

}  // namespace taltu
