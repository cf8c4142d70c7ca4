/*
 * Gathers figures over the time bank balances in one pass: Add keeps running counts, total,
 * extremes and histogram and stores each balance, and Finish, called after the last Add, derives
 * the mean and median.
 */
#include "userbase/balance_stats.h"

#include <algorithm>

namespace taltu {

CalendarDate YearBefore(const CalendarDate& date) {
  CalendarDate before = date;
  --before.year;
  // The year before a leap year is never one, so the 29th would not exist there.
  if (before.month == 2 && before.day == 29) before.day = 28;
  return before;
}

void BalanceStatsBuilder::Add(std::uint32_t record, const FixedText<25>& name,
                              const std::optional<BankedTime>& bank) {
  ++stats_.users;
  if (!bank) return;
  ++stats_.withInfRecord;
  const std::int16_t balance = bank->balance;
  stats_.totalMinutes += balance;
  balances_.push_back(balance);
  if (balance < 0) ++stats_.negative;
  if (bank->lastVisitDay < staleBefore_) ++stats_.visitOverAYearAgo;
  // Strictly lower or higher: on a tie the first user in record order keeps it.
  if (!stats_.minimum || balance < stats_.minimum->balance) stats_.minimum = BalanceHolder{balance, record, name};
  if (!stats_.maximum || balance > stats_.maximum->balance) stats_.maximum = BalanceHolder{balance, record, name};
  // The ranges cover every 16-bit balance without overlap, so exactly one counts it.
  for (std::size_t r = 0; r < kBalanceRanges.size(); ++r) {
    if (balance >= kBalanceRanges[r].from && balance <= kBalanceRanges[r].to) {
      ++stats_.histogram[r];
      break;
    }
  }
}

BalanceStats BalanceStatsBuilder::Finish() {
  if (!balances_.empty()) {
    const std::size_t n = balances_.size();
    stats_.mean = static_cast<double>(stats_.totalMinutes) / static_cast<double>(n);
    const auto middle = balances_.begin() + static_cast<std::ptrdiff_t>(n / 2);
    // Not a full sort: nothing before middle is larger than it. For 60, -3, 10, 5 upper is 10,
    // lower 5, the median 7.5.
    std::nth_element(balances_.begin(), middle, balances_.end());
    const double upper = *middle;
    if (n % 2 == 1) {
      stats_.median = upper;
    } else {
      // The lower middle one is the largest of the half below.
      const double lower = *std::max_element(balances_.begin(), middle);
      stats_.median = (lower + upper) / 2;
    }
  }
  // With the balances dropped, a second call returns the same figures.
  balances_.clear();
  balances_.shrink_to_fit();
  return stats_;
}

}  // namespace taltu
