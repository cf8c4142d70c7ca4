/*
 * Checks the platform text helpers against literal results. The first test carries one capacity-5
 * string through assignment, append, insert and erase, so each expectation depends on the steps
 * before it. The remaining tests call free functions with no shared state, mostly at their edges:
 * empty input, missing terminator, too narrow a width.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace taltu {
namespace {

TEST(BoundedString, EveryAssignmentCutsAtTheDestinationsCapacity) {
  BoundedString small(5, "abcdefgh");
  EXPECT_EQ(small, "abcde");
  BoundedString big(255, "0123456789");
  small = big;
  EXPECT_EQ(small, "01234");
  EXPECT_EQ(small.Capacity(), 5u);
  small += "zz";
  EXPECT_EQ(small, "01234");
  small = "ab";
  // Inserting at index 1 would give "aXYZWb"; the cut to 5 drops the "b" from the tail, not the
  // inserted text.
  small.Insert(1, "XYZW");
  EXPECT_EQ(small, "aXYZW");
  small.Erase(1, 2);
  EXPECT_EQ(small, "aZW");
  small.Erase(9, 1);
  EXPECT_EQ(small, "aZW");
  small = small.View().substr(1);  // a view of itself
  EXPECT_EQ(small, "ZW");
  BoundedString copy = small;
  EXPECT_EQ(copy.Capacity(), 5u);
}

TEST(TextHelpers, TrimAndCentre) {
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimRight(""), "");
  EXPECT_EQ(TrimRight(" a b  "), " a b");
  EXPECT_EQ(TrimBoth("  Fred Smith  "), "Fred Smith");
  EXPECT_EQ(TrimBoth("\tx "), "\tx") << "only blanks are blanks";
  // Blanks are trimmed first, then (10 - 3) / 2 = 3 go in front and none behind.
  EXPECT_EQ(CentreIn("  abc  ", 10), "   abc");
  EXPECT_EQ(CentreIn("abc", 3), "abc");
  EXPECT_EQ(CentreIn("abc", 2), "abc");
  EXPECT_EQ(CentreIn("TaltuChk v1.0", 61).View(), std::string(24, ' ') + "TaltuChk v1.0");
}

TEST(TextHelpers, AsciizStopsAtZeroOr254) {
  const std::uint8_t taltu[] = {'T', 'A', 'L', 'T', 'U', 0, 'X'};
  EXPECT_EQ(AsciizToString(taltu), "TALTU");
  std::vector<std::uint8_t> noZero(300, 'q');
  EXPECT_EQ(AsciizToString(noZero).Length(), 254u);
  EXPECT_EQ(AsciizToString(std::span<const std::uint8_t>(noZero.data(), 3)), "qqq");
}

TEST(TextHelpers, NumbersRepeatsAndDates) {
  EXPECT_EQ(LongToText(-5, 4), "  -5");
  EXPECT_EQ(LongToText(123456, 3), "123456");
  EXPECT_EQ(LongToText(-2147483647 - 1, 0), "-2147483648");
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(FormatYymmdd("901231"), "12-31-90");
  // Missing digits leave their part empty: year 91, month 05, no day.
  EXPECT_EQ(FormatYymmdd("9105"), "05--91");
  EXPECT_EQ(FormatYymmdd(""), "--");
}

}  // namespace
}  // namespace taltu
