// The balance figures over users fed one at a time: the middle of odd and even counts,
// ties, users without a USERS.INF record left out of every figure but the first, the
// year's boundary and the histogram's range ends.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "userbase/balance_stats.h"

namespace taltu {
namespace {

constexpr std::int32_t kStaleBefore = 40000;

BalanceStats StatsOf(const std::vector<std::optional<std::int16_t>>& balances, std::uint16_t visit = kStaleBefore) {
  BalanceStatsBuilder builder(kStaleBefore);
  for (std::uint32_t i = 0; i < balances.size(); ++i) {
    std::optional<BankedTime> bank;
    if (balances[i]) bank = BankedTime{*balances[i], visit};
    builder.Add(i + 1, MakeText<25>("USER " + std::to_string(i + 1)), bank);
  }
  return builder.Finish();
}

TEST(BalanceStats, FiguresOverTheUsersWithABalance) {
  const struct {
    std::vector<std::optional<std::int16_t>> balances;
    std::int64_t total;
    double mean, median;
    std::int16_t min;
    std::uint32_t minRecord;
    std::int16_t max;
    std::uint32_t maxRecord;
    std::uint32_t negative;
  } cases[] = {
      {{5}, 5, 5, 5, 5, 1, 5, 1, 0},
      // Odd count: the middle one, whatever the order given.
      {{30, -10, std::nullopt, 20}, 40, 40.0 / 3, 20, -10, 2, 30, 1, 1},
      // Even count: the mean of the middle two, which may be a half.
      {{7, 1, 4, 2}, 14, 3.5, 3, 1, 2, 7, 1, 0},
      {{-3, 0, -3, 0}, -6, -1.5, -1.5, -3, 1, 0, 2, 2},
      // Ties: the first in record order holds the minimum and the maximum.
      {{std::nullopt, 9, 9, -1, -1}, 16, 4, 4, -1, 4, 9, 2, 2},
      // The extremes of the range, without overflow in the total.
      {{32767, 32767, -32768}, 32766, 10922, 32767, -32768, 3, 32767, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("total " + std::to_string(c.total));
    const BalanceStats stats = StatsOf(c.balances);
    EXPECT_EQ(stats.users, c.balances.size());
    EXPECT_EQ(stats.totalMinutes, c.total);
    ASSERT_TRUE(stats.mean && stats.median && stats.minimum && stats.maximum);
    EXPECT_DOUBLE_EQ(*stats.mean, c.mean);
    EXPECT_DOUBLE_EQ(*stats.median, c.median);
    EXPECT_EQ(stats.minimum->balance, c.min);
    EXPECT_EQ(stats.minimum->record, c.minRecord);
    EXPECT_EQ(TextView(stats.minimum->name), TextView(MakeText<25>("USER " + std::to_string(c.minRecord))));
    EXPECT_EQ(stats.maximum->balance, c.max);
    EXPECT_EQ(stats.maximum->record, c.maxRecord);
    EXPECT_EQ(stats.negative, c.negative);
  }
}

TEST(BalanceStats, NoBalanceAtAllLeavesTheFiguresEmpty) {
  for (const auto& balances : {std::vector<std::optional<std::int16_t>>{},
                               std::vector<std::optional<std::int16_t>>{std::nullopt, std::nullopt}}) {
    const BalanceStats stats = StatsOf(balances);
    EXPECT_EQ(stats.users, balances.size());
    EXPECT_EQ(stats.withInfRecord, 0u);
    EXPECT_EQ(stats.totalMinutes, 0);
    EXPECT_FALSE(stats.mean || stats.median || stats.minimum || stats.maximum);
    EXPECT_EQ(stats.histogram, (std::array<std::uint32_t, kBalanceRanges.size()>{}));
  }
}

TEST(BalanceStats, AVisitIsStaleOnlyBeforeTheDayAYearAgo) {
  BalanceStatsBuilder builder(kStaleBefore);
  const FixedText<25> name = MakeText<25>("X");
  for (std::uint16_t day : {0, kStaleBefore - 1, kStaleBefore, kStaleBefore + 1, 65535}) {
    builder.Add(1, name, BankedTime{1, day});
  }
  builder.Add(2, name, std::nullopt);  // no record: no visit to count
  EXPECT_EQ(builder.Finish().visitOverAYearAgo, 2u);
}

TEST(BalanceStats, EachBalanceFallsInOneRangeAndTheRangesCoverThemAll) {
  // Every balance there is lands in exactly one range, the ends of each included.
  std::vector<std::optional<std::int16_t>> every;
  for (std::int32_t b = -32768; b <= 32767; ++b) every.push_back(static_cast<std::int16_t>(b));
  const BalanceStats all = StatsOf(every);
  for (std::size_t r = 0; r < kBalanceRanges.size(); ++r) {
    EXPECT_EQ(all.histogram[r], static_cast<std::uint32_t>(kBalanceRanges[r].to - kBalanceRanges[r].from + 1)) << r;
  }
  const BalanceStats ends = StatsOf({-1, 0, 1, 59, 60, 119, 120, 3839, 3840, 32767, -32768});
  EXPECT_EQ(ends.histogram, (std::array<std::uint32_t, 10>{2, 1, 2, 2, 1, 0, 0, 0, 1, 2}));
}

TEST(YearBefore, SameDayOfThePreviousYear) {
  EXPECT_EQ(YearBefore({2026, 12, 25}), (CalendarDate{2025, 12, 25}));
  EXPECT_EQ(YearBefore({2025, 3, 1}), (CalendarDate{2024, 3, 1}));
  EXPECT_EQ(YearBefore({2024, 2, 29}), (CalendarDate{2023, 2, 28}));
}

}  // namespace
}  // namespace taltu
