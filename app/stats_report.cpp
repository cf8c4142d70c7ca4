/*
 * Formats finished balance statistics, either as an aligned table with a bar chart or as one JSON
 * object; nothing is read or written here. Both forms take the same figures and share the helpers
 * for the mean and the median, so their numbers agree. The text form measures all its labels and
 * counts before it lays out a row, because the bars get the width that is left over.
 */
#include "app/stats_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/shell_text.h"
#include "platform/cp437_utf8.h"
#include "platform/json_string.h"

namespace taltu {

namespace {

// Two decimals; a mean that rounds to zero is 0.00, not -0.00.
std::string MeanText(double mean) {
  double rounded = std::round(mean * 100) / 100;
  // A mean of -0.004 rounds to negative zero, which compares equal to 0 and is replaced by a zero
  // without the sign.
  if (rounded == 0) rounded = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", rounded);
  return text;
}

// A whole number, or one half.
std::string MedianText(double median) {
  char text[64];
  // A median of 12 is written as 12, and one of 12.5 as 12.5.
  std::snprintf(text, sizeof text, median == std::floor(median) ? "%.0f" : "%.1f", median);
  return text;
}

std::string RangeLabel(const BalanceRange& range) {
  // The outermost ranges are labelled as open-ended, which relies on kBalanceRanges running from
  // lowest to highest. The upper end belongs to the range, so a first range ending at -1 would
  // read "below 0".
  if (range.from == kBalanceRanges.front().from) return "below " + std::to_string(range.to + 1);
  if (range.to == kBalanceRanges.back().to) return std::to_string(range.from) + " and up";
  if (range.from == range.to) return std::to_string(range.from);
  return std::to_string(range.from) + "-" + std::to_string(range.to);
}

std::string HolderText(const std::optional<BalanceHolder>& holder) {
  if (!holder) return "none";
  return std::to_string(holder->balance) + " minutes, USERS record " + std::to_string(holder->record) + " \"" +
         BoardTextUtf8(TextView(holder->name)) + "\"";
}

std::string HolderJson(const std::optional<BalanceHolder>& holder) {
  if (!holder) return "null";
  return "{\"balance\":" + std::to_string(holder->balance) + ",\"record\":" + std::to_string(holder->record) +
         ",\"name\":" + JsonStringFromHostText(BoardTextUtf8(TextView(holder->name))) + "}";
}

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t length = Utf8Length(text);
  // Measured in characters, not bytes; a text already as wide as the column is given back uncut.
  return length >= width ? text : std::string(width - length, ' ') + text;
}

}  // namespace

std::string HistogramBar(std::uint32_t count, std::uint32_t largest, int width, bool unicode) {
  if (count == 0 || largest == 0 || width < 1) return "";
  // A step is an eighth of a column with block characters and a whole column with '#'. For 3 users
  // against a largest count of 8 in 10 columns, that is 30 of 80 steps, or 4 of 10 after 3.75 is
  // rounded.
  const std::uint64_t steps = static_cast<std::uint64_t>(width) * (unicode ? 8 : 1);
  // Rounded to the nearest step, and at least one.
  std::uint64_t length = (2 * count * steps + largest) / (2 * static_cast<std::uint64_t>(largest));
  // 1 user against 1000 in 40 columns rounds to 0 of 320 steps, and would look like an empty range
  // without this.
  length = std::max<std::uint64_t>(length, 1);
  if (!unicode) return std::string(length, '#');
  std::string bar;
  // 30 eighths give three full blocks, and the 6 left over select U+258A.
  for (std::uint64_t i = 0; i < length / 8; ++i) AppendUtf8(bar, U'\u2588');
  // U+2589 (seven eighths) down to U+258F (one eighth).
  if (const std::uint64_t eighths = length % 8; eighths != 0) AppendUtf8(bar, static_cast<char32_t>(0x2590 - eighths));
  return bar;
}

std::string StatsText(const BalanceStats& stats, const StatsDay& day, int columns, bool unicode) {
  // The mean and the median are read only when some user has a record, so both must be set
  // whenever withInfRecord is not zero.
  const bool any = stats.withInfRecord != 0;
  const std::array<std::pair<const char*, std::string>, 9> figures = {{
      {"Users", std::to_string(stats.users)},
      {"With a USERS.INF record", std::to_string(stats.withInfRecord)},
      {"Total banked", std::to_string(stats.totalMinutes) + " minutes"},
      {"Mean", any ? MeanText(*stats.mean) + " minutes" : "none"},
      {"Median", any ? MedianText(*stats.median) + " minutes" : "none"},
      {"Minimum", HolderText(stats.minimum)},
      {"Maximum", HolderText(stats.maximum)},
      {"Negative balances", std::to_string(stats.negative)},
      {"Last visit over a year ago",
       std::to_string(stats.visitOverAYearAgo) + " (before " + IsoDateText(day.visitBefore) + ", today " +
           IsoDateText(day.today) + ")"},
  }};
  std::string text;
  for (const auto& [name, value] : figures) {
    std::string line = name;
    // Pads the name to a fixed column. The longest name has 26 characters; one of more than 28
    // would be cut off.
    line.resize(28, ' ');
    text += line + value + "\n";
  }

  std::array<std::string, kBalanceRanges.size()> labels;
  std::size_t labelWidth = std::string_view("Minutes").size();
  std::size_t countWidth = std::string_view("Users").size();
  // The bars share one scale, so the largest count has to be known before the first row is
  // written.
  std::uint32_t largest = 0;
  for (std::size_t r = 0; r < kBalanceRanges.size(); ++r) {
    labels[r] = RangeLabel(kBalanceRanges[r]);
    labelWidth = std::max(labelWidth, labels[r].size());
    countWidth = std::max(countWidth, std::to_string(stats.histogram[r]).size());
    largest = std::max(largest, stats.histogram[r]);
  }
  // What remains after the label, the count and the two gaps of two blanks: 80 columns with labels
  // of 12 and counts of 5 leave 59. It is kept at 1 or more because HistogramBar draws nothing in
  // less.
  const int barWidth = std::max(1, columns - static_cast<int>(labelWidth + 2 + countWidth + 2));
  text += "\n" + Padded("Minutes", labelWidth) + "  " + Padded("Users", countWidth) + "\n";
  for (std::size_t r = 0; r < kBalanceRanges.size(); ++r) {
    const std::uint32_t count = stats.histogram[r];
    text += Padded(labels[r], labelWidth) + "  " + Padded(std::to_string(count), countWidth);
    // The gap is added only along with a bar, so a row without users ends at its count with no
    // trailing blanks.
    if (count != 0) text += "  " + HistogramBar(count, largest, barWidth, unicode);
    text += "\n";
  }
  return text;
}

std::string StatsJson(const BalanceStats& stats, const StatsDay& day) {
  const bool any = stats.withInfRecord != 0;
  std::string histogram = "[";
  for (std::size_t r = 0; r < kBalanceRanges.size(); ++r) {
    if (r != 0) histogram += ",";
    // The outermost ranges give their real limits here, not the open-ended labels of the text
    // table, and ranges without users are listed too.
    histogram += "{\"from\":" + std::to_string(kBalanceRanges[r].from) + ",\"to\":" +
                 std::to_string(kBalanceRanges[r].to) + ",\"users\":" + std::to_string(stats.histogram[r]) + "}";
  }
  histogram += "]";
  return "{\"users\":" + std::to_string(stats.users) + ",\"inf_records\":" + std::to_string(stats.withInfRecord) +
         ",\"total_minutes\":" + std::to_string(stats.totalMinutes) +
         ",\"mean_minutes\":" + (any ? MeanText(*stats.mean) : "null") +
         ",\"median_minutes\":" + (any ? MedianText(*stats.median) : "null") +
         ",\"minimum\":" + HolderJson(stats.minimum) + ",\"maximum\":" + HolderJson(stats.maximum) +
         ",\"negative\":" + std::to_string(stats.negative) + ",\"today\":\"" + IsoDateText(day.today) +
         "\",\"visit_before\":\"" + IsoDateText(day.visitBefore) +
         "\",\"visit_over_a_year_ago\":" + std::to_string(stats.visitOverAYearAgo) + ",\"histogram\":" + histogram +
         "}\n";
}

}  // namespace taltu
