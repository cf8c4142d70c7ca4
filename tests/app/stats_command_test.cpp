// --stats on the real binary over a board of chosen balances and visits: every figure
// and every bar, as text under a UTF-8 locale, under LANG=C and on a terminal of its
// own width, and as JSON read back by Python's json; its refusals.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "userbase/day_number.h"

namespace taltu::testing {
namespace {

// The piece may be a character of several bytes: 60 blocks are 60 columns but 180 bytes. Zero
// times gives the empty string.
std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kBlock = "\u2588";

// Ten users, nine of them with a time bank, with balances chosen on the edges of the histogram's
// ranges (0, 1, 59, 60, 120) and visits on either side of the day one year back. Changing one
// balance or date means working out kFigures, Rows and the JSON text again.
class StatsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    SampleBoard b = TypicalBoard(10);
    // Left out of the table below, since without a record there is no time bank to set. It counts
    // as a user and in no other figure.
    b.users[1].InfRecordNumber = 0;  // user 2: no USERS.INF record
    SetText(b.users[2].UserName, "J\x8EN DOE");
    SetText(b.users[7].UserName, "ANN LEE");
    // Balance and last visit of users 1, 3-10 (as of 2026-12-25: a visit before
    // 2025-12-25 is over a year old).
    const struct {
      std::uint16_t user;
      std::int16_t balance;
      CalendarDate visit;
    } banks[] = {
        {1, 120, {2026, 6, 1}},   {3, -40, {2025, 12, 24}},  {4, 0, {2025, 12, 25}},
        {5, 59, {1990, 1, 1}},    {6, 3000, {2026, 12, 25}}, {7, -40, {2026, 1, 1}},
        {8, 32767, {2026, 3, 3}}, {9, 1, {2026, 11, 30}},    {10, 60, {2026, 12, 1}},
    };
    // The rest of each time bank stays as TypicalBoard made it; the balance and the last visit are
    // replaced.
    for (const auto& bank : banks) {
      TimeBankRecord record = TimeBankOf(b, bank.user);
      record.BalanceMinutes = bank.balance;
      record.LastVisitDay = static_cast<std::uint16_t>(DayNumberOfCalendar(bank.visit));
      SetTimeBank(b, bank.user, record);
    }
    Write(b);
  }

  // The program under env: the locale and today as given, nothing else of the caller's
  // locale left to decide.
  std::vector<std::string> Command(const std::string& locale, std::vector<std::string> options,
                                   const std::string& today = "2026-12-25") const {
    // LC_ALL and LC_CTYPE outrank LANG, so they must be unset for the given LANG to decide. A
    // fixed today keeps the year-old visits from depending on the clock.
    std::vector<std::string> argv = {"env", "-u", "LC_ALL", "-u", "LC_CTYPE", "-u", "LANGUAGE", locale,
                                     "TALTUCHK_TODAY=" + today, ProgramBinary(), "--stats"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dir.string());
    return argv;
  }

  // Checks for itself that the run succeeded without a message, so callers look at the output
  // alone. A run that should be refused has to use RunProcess directly.
  ProcessRun Stats(const std::string& locale, std::vector<std::string> options = {},
                   const std::string& today = "2026-12-25") {
    const ProcessRun run = RunProcess(Command(locale, std::move(options), today), temp.Path());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 0);
    return run;
  }

  // The program with standard output on a pseudo-terminal `columns` wide; what it wrote,
  // the terminal's CR LF back to LF.
  std::string StatsOnTerminal(unsigned short columns) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test. The
    // other end can be opened only after grantpt and unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = columns;
    // Set before the fork, so the program finds this width from its first look at the terminal.
    EXPECT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    const std::vector<std::string> argv = Command("LANG=C.UTF-8", {});
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Standard input and standard error are not terminals, so the width can come from standard
      // output only.
      const int in = ::open("/dev/null", O_RDONLY);
      if (in < 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(slave, 1);
      ::dup2(in, 2);
      std::vector<char*> args;
      // execvp takes an array of pointers ended by a null one; they point into argv, which stays
      // alive until the program is replaced.
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(slave);
    std::string out;
    char buffer[4096];
    // The parent has closed its own copy of the terminal's other end by now. While that stayed
    // open, the read would wait forever after the program had ended.
    for (;;) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO once the program has ended and closed the terminal
      out.append(buffer, static_cast<std::size_t>(got));
    }
    // Waited for after all output is read: a program blocked on a full terminal buffer would never
    // end.
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(master);
    std::string lines;
    for (char c : out) {
      if (c != '\r') lines.push_back(c);
    }
    return lines;
  }

  // The nine balances add up to 35927, and 35927 / 9 is 3991.89 when rounded. In order they are
  // -40, -40, 0, 1, 59, 60, 120, 3000, 32767, so the fifth, 59, is the median. Users 3 and 7 share
  // the minimum and the lower record is named. The visit of 2025-12-25 itself is not over a year
  // ago, which leaves users 3 and 5.
  static constexpr const char* kFigures =
      "Users                       10\n"
      "With a USERS.INF record     9\n"
      "Total banked                35927 minutes\n"
      "Mean                        3991.89 minutes\n"
      "Median                      59 minutes\n"
      "Minimum                     -40 minutes, USERS record 3 \"J\u00C4N DOE\"\n"
      "Maximum                     32767 minutes, USERS record 8 \"ANN LEE\"\n"
      "Negative balances           2\n"
      "Last visit over a year ago  2 (before 2025-12-25, today 2026-12-25)\n"
      "\n"
      "    Minutes  Users\n";

  // The histogram's rows: the two largest ranges hold 2 users, five hold 1, three none.
  static std::string Rows(const std::string& two, const std::string& one) {
    // A bar starts after 20 columns, and an empty range ends at its 0 with no trailing spaces. The
    // longest bar belongs to the ranges with 2 users, so a range with 1 gets half of it.
    return "    below 0      2  " + two + "\n" +
           "          0      1  " + one + "\n" +
           "       1-59      2  " + two + "\n" +
           "     60-119      1  " + one + "\n" +
           "    120-239      1  " + one + "\n" +
           "    240-479      0\n"
           "    480-959      0\n"
           "   960-1919      0\n"
           "  1920-3839      1  " + one + "\n" +
           "3840 and up      1  " + one + "\n";
  }
};

// Not a terminal: 80 columns, the longest bar filling the line to its 80th.
TEST_F(StatsTest, EveryFigureAndBarInUnicodeAndUnderLangC) {
  // 80 columns less the 20 before the bars leave 60 for two users and 30 for one.
  const ProcessRun utf8 = Stats("LANG=C.UTF-8");
  EXPECT_EQ(utf8.out, kFigures + Rows(Repeat(kBlock, 60), Repeat(kBlock, 30)));
  const ProcessRun plain = Stats("LANG=C");
  EXPECT_EQ(plain.out, kFigures + Rows(Repeat("#", 60), Repeat("#", 30)))
      << "plain # where the locale is not UTF-8; board text stays UTF-8 as in every report";
}

// 51 columns leave the bars 31: one user is 15.5 of them, the half a block of its own.
TEST_F(StatsTest, BarsFitTheTerminalsWidth) {
  const std::string out = StatsOnTerminal(51);
  EXPECT_EQ(out, kFigures + Rows(Repeat(kBlock, 31), Repeat(kBlock, 15) + "\u258C"));
  std::size_t widest = 0;
  // Starts at the empty line before the histogram, because the figures above it are not fitted to
  // the width: the line on last visits is longer than 51 columns.
  for (std::size_t at = out.find("\n\n"), end; (end = out.find('\n', at + 1)) != std::string::npos; at = end) {
    std::size_t characters = 0;
    // Counts the bytes that start a character, leaving out UTF-8 continuation bytes (10xxxxxx), so
    // a block of three bytes is one column.
    for (std::size_t i = at + 1; i < end; ++i) characters += (static_cast<unsigned char>(out[i]) & 0xC0) != 0x80;
    widest = std::max(widest, characters);
  }
  EXPECT_EQ(widest, 51u);
}

TEST_F(StatsTest, JsonReadBackByPythonsJson) {
  const ProcessRun run = Stats("LANG=C.UTF-8", {"--json"});
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one object on one line";
  const std::string file = temp / "stats.json";
  std::ofstream(file, std::ios::binary) << run.out;
  // Python takes the histogram out and prints the other keys sorted, so the comparison does not
  // depend on the order the program writes them in.
  const ProcessRun python = RunProcess(
      {"python3", "-c",
       "import json, sys\n"
       "o = json.load(open(sys.argv[1], encoding='utf-8'))\n"
       "h = o.pop('histogram')\n"
       "print(json.dumps(o, sort_keys=True, ensure_ascii=False))\n"
       "print(' '.join('%d..%d:%d' % (r['from'], r['to'], r['users']) for r in h))\n",
       file},
      temp.Path());
  ASSERT_EQ(python.code, 0) << python.err;
  // The open ranges of the text have both ends here, -32768 and 32767, the limits of a 16-bit
  // balance.
  EXPECT_EQ(python.out,
            "{\"inf_records\": 9, \"maximum\": {\"balance\": 32767, \"name\": \"ANN LEE\", \"record\": 8}, "
            "\"mean_minutes\": 3991.89, \"median_minutes\": 59, "
            "\"minimum\": {\"balance\": -40, \"name\": \"J\u00C4N DOE\", \"record\": 3}, \"negative\": 2, "
            "\"today\": \"2026-12-25\", \"total_minutes\": 35927, \"users\": 10, \"visit_before\": \"2025-12-25\", "
            "\"visit_over_a_year_ago\": 2}\n"
            "-32768..-1:2 0..0:1 1..59:2 60..119:1 120..239:1 240..479:0 480..959:0 960..1919:0 1920..3839:1 "
            "3840..32767:1\n");
}

// A board where nobody has a balance: no figure to make up, no bar.
TEST_F(StatsTest, NoBalancesAtAll) {
  SampleBoard b = TypicalBoard(2);
  // Record number 0 means no USERS.INF record, so no user has a balance to count.
  for (UserRecord& user : b.users) user.InfRecordNumber = 0;
  // The ten-user board from SetUp is cleared away first, so none of its files stay beside the
  // smaller one.
  ClearDir();
  Write(b);
  // A year before 29 February is the 28th.
  EXPECT_EQ(Stats("LANG=C.UTF-8", {}, "2028-02-29").out,
            "Users                       2\n"
            "With a USERS.INF record     0\n"
            "Total banked                0 minutes\n"
            "Mean                        none\n"
            "Median                      none\n"
            "Minimum                     none\n"
            "Maximum                     none\n"
            "Negative balances           0\n"
            "Last visit over a year ago  0 (before 2027-02-28, today 2028-02-29)\n"
            "\n"
            "    Minutes  Users\n"
            "    below 0      0\n"
            "          0      0\n"
            "       1-59      0\n"
            "     60-119      0\n"
            "    120-239      0\n"
            "    240-479      0\n"
            "    480-959      0\n"
            "   960-1919      0\n"
            "  1920-3839      0\n"
            "3840 and up      0\n");
  const ProcessRun json = Stats("LANG=C.UTF-8", {"--json"});
  // Null and not 0, since 0 would be a real balance. The raw text is searched, so the order of
  // these four keys is checked here as well.
  EXPECT_NE(json.out.find("\"mean_minutes\":null,\"median_minutes\":null,\"minimum\":null,\"maximum\":null"),
            std::string::npos)
      << json.out;
}

// The two dates fail in different ways: 2026-02-30 has the right form but is no day of the
// calendar, and 12/25/2026 is a real day in the wrong form.
TEST_F(StatsTest, RefusesOptionsItWouldLeaveUnusedAndATodayThatIsNoDate) {
  const struct {
    std::vector<std::string> options;
    std::string today;
    std::string message;
  } cases[] = {
      {{"--csv"}, "2026-12-25", "option '--csv' does not go with '--stats'; see 'taltuchk --help'"},
      {{"--min", "5"}, "2026-12-25", "option '--min' does not go with '--stats'; see 'taltuchk --help'"},
      {{"--max", "5"}, "2026-12-25", "option '--max' does not go with '--stats'; see 'taltuchk --help'"},
      {{"--notes"}, "2026-12-25", "option '--notes' does not go with '--stats'; see 'taltuchk --help'"},
      {{}, "2026-02-30", "TALTUCHK_TODAY needs a date YYYY-MM-DD, not '2026-02-30'"},
      {{"--json"}, "12/25/2026", "TALTUCHK_TODAY needs a date YYYY-MM-DD, not '12/25/2026'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessRun run = RunProcess(Command("LANG=C.UTF-8", c.options, c.today), temp.Path());
    // A bad command line or setting ends with 255, with nothing on standard output and the one
    // message on standard error.
    EXPECT_EQ(run.code, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "taltuchk: " + c.message + "\n");
  }
}

}  // namespace
}  // namespace taltu::testing
