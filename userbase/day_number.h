// The Taltu door's dates: a count of days from 1 January of year 00, every fourth year
// a leap year.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace taltu
