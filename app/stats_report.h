// --stats written out: the figures as a text table with the histogram as a bar chart
// fitted to a width, or as one JSON object.
#pragma once

#include <string>

#include "platform/clock.h"
#include "userbase/balance_stats.h"

namespace taltu {

struct StatsDay {
  CalendarDate today;
  CalendarDate visitBefore;  // a last visit before this day is over a year old
};

// The figures, a blank line, then the histogram: each range's label and count, and a
// bar whose longest one ends in the last of `columns` columns. With unicode the bars are
// block characters to an eighth of a column; without, '#' to a whole column. A range
// with users always shows some bar.
std::string StatsText(const BalanceStats& stats, const StatsDay& day, int columns, bool unicode);

// One JSON object and a line end.
std::string StatsJson(const BalanceStats& stats, const StatsDay& day);

// The histogram's bar of `count` users against the largest count, in `width` columns.
std::string HistogramBar(std::uint32_t count, std::uint32_t largest, int width, bool unicode);

}  // namespace taltu
