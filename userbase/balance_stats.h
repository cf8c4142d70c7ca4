// The board's balances as a whole, for --stats: counts, total, mean and median, the
// lowest and highest balance with their users, the negative balances, the visits over
// a year old and a histogram in fixed ranges. Fed one user at a time; what it keeps is
// the balances (2 bytes a user, for the median) and two users, not the users' rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "userbase/fixed_text.h"

namespace taltu {

// A user's time bank, for a user with a USERS.INF record.
struct BankedTime {
  std::int16_t balance = 0;
  std::uint16_t lastVisitDay = 0;  // a DayNumber
};

// The histogram's ranges, the same on every board so that boards and days compare:
// below 0, 0, under an hour, then hours doubling up to 64 hours, and the rest.
struct BalanceRange {
  std::int32_t from = 0;  // minutes, both ends included
  std::int32_t to = 0;
};
inline constexpr std::array<BalanceRange, 10> kBalanceRanges = {{
    {-32768, -1},
    {0, 0},
    {1, 59},
    {60, 119},
    {120, 239},
    {240, 479},
    {480, 959},
    {960, 1919},
    {1920, 3839},
    {3840, 32767},
}};

struct BalanceHolder {
  std::int16_t balance = 0;
  std::uint32_t record = 0;  // the USERS record; the first in record order on a tie
  FixedText<25> name{};
};

struct BalanceStats {
  std::uint32_t users = 0;
  std::uint32_t withInfRecord = 0;  // the users every figure below is over
  std::int64_t totalMinutes = 0;
  std::optional<double> mean;    // none without any balance
  std::optional<double> median;  // the middle balance, or the mean of the middle two
  std::optional<BalanceHolder> minimum, maximum;
  std::uint32_t negative = 0;
  // Users whose last visit to the door was before the day one year before today.
  std::uint32_t visitOverAYearAgo = 0;
  std::array<std::uint32_t, kBalanceRanges.size()> histogram{};  // users per range
};

// The day one year before: the same month and day (28 February for 29 February).
CalendarDate YearBefore(const CalendarDate& date);

class BalanceStatsBuilder {
 public:
  // Visits on day numbers below staleBefore count as more than a year old.
  explicit BalanceStatsBuilder(std::int32_t staleBefore) : staleBefore_(staleBefore) {}

  // Each user once, in record order; bank is none without a USERS.INF record.
  void Add(std::uint32_t record, const FixedText<25>& name, const std::optional<BankedTime>& bank);

  BalanceStats Finish();

 private:
  std::int32_t staleBefore_;
  BalanceStats stats_;
  std::vector<std::int16_t> balances_;
};

}  // namespace taltu
