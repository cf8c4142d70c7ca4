// The clock: the time now in UTC and UTC times shown as the operator's local time, for
// the journal; today's date, the local one or the one TALTUCHK_TODAY names
// (YYYY-MM-DD) when that is set, so that a report over "a year ago" can be tested and
// made again as of a given day.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace taltu {

// Now in UTC, ISO 8601 to the second: "2026-12-24T02:40:43Z".
std::string UtcTimestampNow();

// "2026-12-24T02:40:43Z" as local time, "2026-12-24 03:40:43" (the TZ of this process);
// nothing when the text is not such a time.
std::optional<std::string> LocalTimeOfUtcStamp(std::string_view stamp);

struct CalendarDate {
  int year = 0;   // in full: 2026
  int month = 0;  // 1-12
  int day = 0;    // 1-31

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

inline constexpr std::string_view kTodayVariable = "TALTUCHK_TODAY";

// "2026-12-25", four digits of year and two each of month and day; nothing for any other
// text or a day the month does not have (leap years as the Gregorian calendar has them).
std::optional<CalendarDate> ParseIsoDate(std::string_view text);

// "2026-12-25".
std::string IsoDateText(const CalendarDate& date);

// Today: TALTUCHK_TODAY when it is set (why it is not a date in `problem` otherwise),
// else the local date of this process's time zone.
std::optional<CalendarDate> Today(std::string& problem);

}  // namespace taltu
