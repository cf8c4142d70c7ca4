// Dates as YYYY-MM-DD, today from TALTUCHK_TODAY or the clock, and the width of the
// terminal behind an output (a pseudo-terminal of a set size, a pipe).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/output_kind.h"

namespace taltu {
namespace {

// The leap rule is tested on both sides of the century exception: 2000 divides by 400 and has a 29
// February, 1900 does not. "+026-12-25" has the right length and dashes, so only a check that each
// position is a digit refuses it.
TEST(CalendarDate, ParsesOnlyRealDaysInTheIsoForm) {
  const struct {
    const char* text;
    std::optional<CalendarDate> date;
  } cases[] = {
      {"2026-12-25", CalendarDate{2026, 12, 25}},
      {"2024-02-29", CalendarDate{2024, 2, 29}},
      {"2000-02-29", CalendarDate{2000, 2, 29}},
      {"0001-01-31", CalendarDate{1, 1, 31}},
      {"2025-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2026-04-31", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"2026-12-00", std::nullopt},
      {"2026-1-25", std::nullopt},
      {"26-12-25", std::nullopt},
      {"2026/12/25", std::nullopt},
      {"2026-12-25 ", std::nullopt},
      {"+026-12-25", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIsoDate(c.text), c.date) << c.text;
    // Accepted dates must also format back to the same text, which for year 1 needs the zero
    // padding of "0001-01-31".
    if (c.date) {
      EXPECT_EQ(IsoDateText(*c.date), c.text);
    }
  }
}

class TodayTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a value left behind, even by a failed
  // assertion, would reach later tests.
  void TearDown() override { ::unsetenv(kTodayVariable.data()); }
};

TEST_F(TodayTest, FromTheVariableWhenSetAndTheClockOtherwise) {
  std::string problem;
  ::setenv(kTodayVariable.data(), "2027-03-01", 1);
  EXPECT_EQ(Today(problem), (CalendarDate{2027, 3, 1}));

  ::setenv(kTodayVariable.data(), "tomorrow", 1);
  EXPECT_EQ(Today(problem), std::nullopt);
  EXPECT_EQ(problem, "TALTUCHK_TODAY needs a date YYYY-MM-DD, not 'tomorrow'");

  ::setenv(kTodayVariable.data(), "", 1);
  EXPECT_EQ(Today(problem), std::nullopt) << "set but empty is not a date";

  ::unsetenv(kTodayVariable.data());
  // Read before the call under test, so that today can be the same day or a later one, not an
  // earlier one.
  const std::time_t before = std::time(nullptr);
  const std::optional<CalendarDate> today = Today(problem);
  std::tm local{};
  ASSERT_NE(::localtime_r(&before, &local), nullptr);
  ASSERT_TRUE(today);
  // Around midnight the clock may have moved on a day between the two readings.
  if (today->day == local.tm_mday) {
    // The tm fields count years from 1900 and months from 0, hence the two offsets.
    EXPECT_EQ(*today, (CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}));
  }
}

TEST(OutputColumns, TheTerminalsWidthOr80) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The slave side can be opened only after grantpt and unlockpt have succeeded on the master.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // 80 is also the fallback, so 57 and 200 are the widths that prove the size is really read.
  for (unsigned short columns : {57, 80, 200}) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = columns;
    // Both ends share one window size: set through the master, it is read through the slave.
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(OutputColumns(slave), columns);
  }
  // All fields zero: the size query succeeds but reports 0 columns, which must count as unknown.
  winsize unknown{};
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &unknown), 0);
  EXPECT_EQ(OutputColumns(slave), 80) << "a terminal that knows no width";
  ::close(slave);
  ::close(master);

  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_EQ(OutputColumns(pipeEnds[1]), 80);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace taltu
