// --set, --history and --revert on the real binary over real boards: which changes are
// written and which refused, the file byte for byte afterwards, the journal's lines,
// the journal read back with each entry's state on disk, and reverts allowed and refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/text.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/platform/second_process.h"
#include "tests/support/board_slice.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

// Each run is a process of its own, so one run affects the next only through the files in the
// board's directory. The tests read those files back and compare them with the copies taken when
// the board was written.
class ShellChanges : public AppTest {
 protected:
  // The binary's path goes first and the board's directory last, so a test names only the options
  // between them.
  ProcessRun Taltu(std::vector<std::string> args) {
    args.insert(args.begin(), ProgramBinary());
    args.push_back(dir.string());
    return RunProcess(args, scratch.Path());
  }

  // Users count from 1 but the vector from 0, so n must be at least 1. The trim takes off the
  // padding of the fixed-width field.
  std::string Name(std::uint16_t n) const { return TrimBoth(TextView(board.users[n - 1u].UserName)).Str(); }
  // The words that open an output line about a user, such as USERS record 1 "MICHAEL JONES".
  std::string Label(std::uint16_t n) const { return "USERS record " + std::to_string(n) + " \"" + Name(n) + "\""; }
  // User n's slice where the board as written puts it.
  std::int64_t SliceAt(std::uint16_t n) const {
    // Worked out from the copies taken before any run, so the answer stays the same however the
    // files change later.
    return static_cast<std::int64_t>(SliceOf(usersBefore, infBefore, n).offset);
  }
  // Changes the caller's copy in memory, not the disk; the tests build the expected file with it.
  void SetBalance(Bytes& inf, std::uint16_t n, std::int16_t minutes) const {
    SliceOf(usersBefore, infBefore, n).PutBalance(inf, minutes);
  }
  std::filesystem::path JournalPath() const { return dir / "TALTUCHK.LOG"; }
  std::string Journal() const { return ReadAllText(JournalPath()); }
  std::vector<JournalEntry> JournalEntries() const {
    std::vector<JournalEntry> entries;
    const JournalContents contents = ParseJournal(Journal());
    // Any unreadable line fails the test, so this serves only journals that should be whole. A
    // test that adds a bad line calls ParseJournal itself.
    EXPECT_TRUE(contents.problems.empty());
    for (const auto& e : contents.entries) entries.push_back(e.entry);
    return entries;
  }
  // The journal holds absolute paths, while dir may be relative or contain dots. The normal form
  // is made from the text alone, without following symbolic links.
  std::string AbsoluteInf() const { return (std::filesystem::absolute(dir).lexically_normal() / "USERS.INF").string(); }

  // Kept apart from the board's directory, whose listing one test compares before and after a run.
  TempDir scratch{"taltu-out"};
};

TEST_F(ShellChanges, SetWritesTheAcceptedChangesAndRefusesTheRest) {
  SampleBoard b = TypicalBoard(6);
  b.users[1].InfRecordNumber = 0;  // user 2: no USERS.INF record
  InfUserHead other = InfHeadOf(b, 3);
  SetText(other.InfUserName, "SOMEONE ELSE");
  // The record's name now differs from the one in USERS, which is what gets user 3 refused.
  SetInfHead(b, 3, other);
  b.users[4].InfRecordNumber = 40;  // user 5: past the end of USERS.INF (15 records)
  Write(b);

  // The changes are taken in the order given, and one user may come twice: user 4 is refused at
  // 40000 and then written at -32768, the lowest value allowed. The last argument joins option and
  // value with an equals sign, so only the first one there ends the option's name.
  const ProcessRun run = Taltu({"--set", "1=150", "--set", "2=5", "--set", "3=7", "--set", "4=40000",
                                "--set", "4=-32768", "--set", "5=1", "--set", "6=60", "--set", "7=1",
                                "--set=1=-3"});
  // One refusal is enough for exit code 1, though three changes were written.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Label(1) + ": 10 -> 150 written\n" +
                         Label(2) + ": refused: the user has no USERS.INF record; nothing written\n" +
                         Label(3) + ": refused: USERS.INF record 12 names \"SOMEONE ELSE\"; nothing written\n" +
                         Label(4) + ": refused: 40000 is not in range -32768..32767; nothing written\n" +
                         Label(4) + ": 40 -> -32768 written\n" +
                         "USERS record 5: refused: USERS.INF record 40 is past the end of USERS.INF; nothing written\n" +
                         Label(6) + ": 60, unchanged\n" +
                         "USERS record 7: refused: past the end of USERS (6 records); nothing written\n" +
                         Label(1) + ": 150 -> -3 written\n");

  // User 1 went from 10 to 150 to -3, and only the last value is left on disk.
  Bytes want = infBefore;
  SetBalance(want, 1, -3);
  SetBalance(want, 4, -32768);
  EXPECT_EQ(Inf(), want) << "only the two users' balance bytes changed";
  EXPECT_EQ(Users(), usersBefore);

  const std::string journal = Journal();
  // One line for each of the three writes. The refused changes and the unchanged 60 of user 6
  // leave none.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 3) << journal;
  EXPECT_NE(journal.find("\"new_balance\":150,\"via\":\"set\",\"change\":\""), std::string::npos) << journal;
  const std::vector<JournalEntry> entries = JournalEntries();
  ASSERT_EQ(entries.size(), 3u);
  const struct {
    std::uint32_t user;
    int oldBalance, newBalance;
  } expected[] = {{1, 10, 150}, {4, 40, -32768}, {1, 150, -3}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& e = entries[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.user, expected[i].user);
    EXPECT_EQ(e.name, Name(static_cast<std::uint16_t>(e.user)));
    EXPECT_EQ(e.offset, SliceAt(static_cast<std::uint16_t>(e.user)));
    EXPECT_EQ(e.infPath, AbsoluteInf());
    EXPECT_EQ(DecodeTimeBankRecord(e.oldBytes).BalanceMinutes, expected[i].oldBalance);
    EXPECT_EQ(DecodeTimeBankRecord(e.newBytes).BalanceMinutes, expected[i].newBalance);
    EXPECT_EQ(e.via, "set");
    // Zero stands for an entry that undoes no other; a revert puts the number of the undone entry
    // here.
    EXPECT_EQ(e.reverts, 0u);
  }
  EXPECT_EQ(entries[2].oldBytes, entries[0].newBytes) << "the second change of user 1 starts from the first";
}

TEST_F(ShellChanges, ASingleSetWithExpectReadOnlyAndTheJournal) {
  // The directory "none" is not there, so opening the journal in it fails with "No such file or
  // directory".
  const std::string missing = (dir / "none" / "J.LOG").string();
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string out;  // the line's end, after the user's label
    // Two flags, because with --no-journal the balance is written and no journal appears.
    bool written, journalled;
  } cases[] = {
      {"--expect met", {"--expect", "30", "--set", "3=99"}, 0, ": 30 -> 99 written", true, true},
      {"--expect not met", {"--expect=31", "--set", "3=99"}, 1,
       ": refused: the balance is 30, not 31 (--expect); nothing written", false, false},
      {"--expect with two changes", {"--expect", "30", "--set", "3=99", "--set", "4=1"}, 255, "", false, false},
      {"the balance it has", {"--set", "3=30"}, 0, ": 30, unchanged", false, false},
      {"--read-only", {"--read-only", "--set", "3=99"}, 1, ": 30 -> 99 refused: started with --read-only; nothing written",
       false, false},
      {"a journal that cannot be written", {"--journal", missing, "--set", "3=99"}, 1,
       ": 30 -> 99 refused: the change cannot be recorded in the journal: No such file or directory (opening " +
           missing + "); nothing written",
       false, false},
      {"--no-journal", {"--no-journal", "--set", "3=99"}, 0, ": 30 -> 99 written", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh board: an earlier one may have left a journal and a balance of 99.
    ClearDir();
    Write(TypicalBoard(6));
    const auto listed = [&] {
      std::vector<std::string> names;
      // Sorted below, since directory_iterator gives the names in no fixed order.
      for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      return names;
    };
    const std::vector<std::string> filesBefore = listed();
    const ProcessRun run = Taltu(c.args);
    EXPECT_EQ(run.code, c.code);
    // A journal that cannot be used is told on standard error, as the run's problem.
    const bool journalRefused = c.out.find("in the journal") != std::string::npos;
    // The expected line goes to one stream only. An empty c.out means no line at all, so the label
    // is left out too.
    EXPECT_EQ(journalRefused ? run.err : run.out, c.out.empty() ? "" : (journalRefused ? "taltuchk: " : "") + Label(3) + c.out + "\n");
    if (c.code == 255) {
      EXPECT_EQ(run.err, "taltuchk: option '--expect' goes with a single '--set'; see 'taltuchk --help'\n");
    } else if (journalRefused) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.err, "");
    }
    Bytes want = infBefore;
    if (c.written) SetBalance(want, 3, 99);
    EXPECT_EQ(Inf(), want);
    EXPECT_EQ(std::filesystem::exists(JournalPath()), c.journalled);
    // A run that changes nothing leaves the directory as it was.
    if (!c.written) {
      // Catches stray files as well, such as an empty journal left by a refused change.
      EXPECT_EQ(listed(), filesBefore);
    }
  }
}

// A message on standard error gives host text beyond ASCII (a path under "dé") as the
// UTF-8 it is, and board text as its glyphs: neither goes through the code page twice.
TEST_F(ShellChanges, AMessageShowsAPathBeyondAsciiAndBoardTextAsTheyAre) {
  SampleBoard b = TypicalBoard(6);
  SetText(b.users[2].UserName, "REN\x82 ROY");  // 0x82: the code page's e acute
  InfUserHead head = InfHeadOf(b, 3);
  // USERS.INF gets the same name, or the change would be refused for the name before the journal
  // came into it.
  head.InfUserName = b.users[2].UserName;
  SetInfHead(b, 3, head);
  Write(b);
  // The directory is never made, so the open fails and the message has to quote the path.
  const std::string journal = (dir / "d\xC3\xA9" / "J.LOG").string();
  const ProcessRun run = Taltu({"--journal", journal, "--set", "3=99"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  // The board's single byte 0x82 comes out as the two bytes C3 A9, while the path's own C3 A9 stay
  // as they were.
  EXPECT_EQ(run.err, "taltuchk: USERS record 3 \"REN\xC3\xA9 ROY\": 30 -> 99 refused: the change cannot be recorded in "
                     "the journal: No such file or directory (opening " + journal + "); nothing written\n");
  EXPECT_NE(run.err.find("/d\xC3\xA9/J.LOG"), std::string::npos) << run.err;
}

TEST_F(ShellChanges, AUserHeldByTheBoardIsRefusedAndTheOthersWritten) {
  Write(TypicalBoard(6));
  // Bytes 800 to 1199. The lock stands for the whole run, so waiting does not help user 3.
  LockHolder holder((dir / "USERS").c_str(), 2 * 400, 400);  // user 3's record
  ASSERT_TRUE(holder.Locked());
  const ProcessRun run = Taltu({"--set", "3=99", "--set", "4=1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, Label(3) + ": 30 -> 99 refused: the user's record is in use by the board; nothing written\n" +
                         Label(4) + ": 40 -> 1 written\n");
  Bytes want = infBefore;
  SetBalance(want, 4, 1);
  EXPECT_EQ(Inf(), want);
  // Both changes' lines went first, together; a third line, naming the refused one, says
  // it was refused.
  const std::vector<JournalEntry> entries = JournalEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].user, 3u);
  EXPECT_EQ(entries[1].user, 4u);
  EXPECT_EQ(entries[2].user, 3u);
  EXPECT_EQ(entries[2].outcome, "refused");
  // The closing line carries the id of the line it settles, and that is how the two are matched.
  EXPECT_EQ(entries[2].id, entries[0].id);
  EXPECT_EQ(entries[2].reason, "the user's record is in use by the board");
  EXPECT_EQ(entries[0].batch, entries[2].batch);
}

TEST_F(ShellChanges, AUsersInfThatIsUsersIsRefusedBeforeAnythingIsOpened) {
  Write(TypicalBoard(6));
  std::filesystem::remove(dir / "USERS.INF");
  // The link's target is relative, so it is resolved inside the board's directory and both names
  // lead to one file. A balance written through USERS.INF would land in the user records.
  std::filesystem::create_symlink("USERS", dir / "USERS.INF");
  const ProcessRun run = Taltu({"--set", "1=5"});
  EXPECT_EQ(run.code, 68);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("USERS.INF is the same file as USERS"), std::string::npos) << run.err;
  EXPECT_EQ(Users(), usersBefore);
  EXPECT_FALSE(std::filesystem::exists(JournalPath()));
}

// The history as rows of columns (two blanks or more between them), header dropped.
std::vector<std::vector<std::string>> HistoryRows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  // Throughout the loop, at is the newline before the next row; here it is the one that ends the
  // header.
  std::size_t at = out.find('\n');
  EXPECT_EQ(out.substr(0, at).rfind("Entry  Time", 0), 0u) << out;
  // Names and times contain single blanks, so only two or more separate the columns.
  static const std::regex gap(" {2,}");
  while (at != std::string::npos && at + 1 < out.size()) {
    const std::size_t end = out.find('\n', at + 1);
    // If the last line has no newline, end is npos and the length becomes huge; substr then stops
    // at the end of the text and the loop ends.
    std::string line = out.substr(at + 1, end - at - 1);
    // Without this, a padded entry number would give an empty first cell.
    line.erase(0, line.find_first_not_of(' '));
    // The -1 picks the pieces between the gaps. An empty column melts into the gap around it, so
    // such a row comes out shorter.
    rows.emplace_back(std::sregex_token_iterator(line.begin(), line.end(), gap, -1), std::sregex_token_iterator());
    at = end;
  }
  return rows;
}

TEST_F(ShellChanges, HistoryAndRevertOverAJournalOfSeveralChanges) {
  Write(TypicalBoard(4));
  ASSERT_EQ(Taltu({"--set", "1=150", "--set", "2=250"}).code, 0);  // entries 1 and 2
  ASSERT_EQ(Taltu({"--set", "1=175"}).code, 0);                    // entry 3: entry 1 changed since
  // The name depends on who runs the test, so it is taken from the journal itself.
  const std::string op = JournalEntries().at(0).operatorName;
  // Line 4 is no entry; line 5 stands for a change whose write then failed.
  JournalEntry failed;
  failed.time = "2026-01-02T03:04:05Z";
  failed.operatorName = "sysop";
  failed.usersPath = (std::filesystem::absolute(dir).lexically_normal() / "USERS").string();
  failed.infPath = AbsoluteInf();
  failed.user = 3;
  failed.name = Name(3);
  failed.infRecord = board.users[2].InfRecordNumber;
  failed.offset = SliceAt(3);
  // User 3's balance was never touched, so these are the bytes on disk. That is how the history
  // can tell that the change to 999 was not written.
  failed.oldBytes = EncodeTimeBankRecord(TimeBankOf(board, 3));
  TimeBankRecord bank = TimeBankOf(board, 3);
  bank.BalanceMinutes = 999;
  failed.newBytes = EncodeTimeBankRecord(bank);
  failed.via = "screen";
  std::ofstream(JournalPath(), std::ios::app | std::ios::binary) << "{\"earlier\":1}\n" << FormatJournalLine(failed);
  const Bytes afterSets = Inf();

  // POSIX counts the offset as positive to the west, hence the minus. The child process inherits
  // the variable, and 03:04:05 UTC has to come out as 06:04:05.
  ASSERT_EQ(::setenv("TZ", "XYZ-3", 1), 0);  // 3 hours east of UTC
  ProcessRun history = Taltu({"--history"});
  ::unsetenv("TZ");
  EXPECT_EQ(history.code, 0);
  EXPECT_EQ(history.err, "taltuchk: journal line 4: not a journal entry (no key \"time\")\n");
  auto rows = HistoryRows(history.out);
  ASSERT_EQ(rows.size(), 5u) << history.out;
  using Row = std::vector<std::string>;
  EXPECT_EQ(rows[3], (Row{"4", "unreadable"})) << "a line that is no entry keeps its number";
  // With the short row gone, entry 5 moves up to index 3 and the remaining rows share the same
  // columns.
  rows.erase(rows.begin() + 3);
  const std::regex localTime("20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_match(rows[i].at(1), localTime)) << rows[i].at(1);
  // The times differ from run to run. Without them the cells are entry, operator, user, name,
  // change, origin, state and batch, so the batch is at index 7.
  for (auto& row : rows) row.erase(row.begin() + 1);
  // The batch: one run's changes share it; the failed change's line has none.
  ASSERT_EQ(rows[0].size(), 8u);
  EXPECT_EQ(rows[0][7], rows[1].at(7));
  EXPECT_NE(rows[0][7], rows[2].at(7));
  EXPECT_EQ(rows[0][7], ParseJournal(Journal()).entries.at(0).entry.batch);
  // Batch ids differ between runs too. Entry 5 has none, so only the first three rows lose a cell.
  for (std::size_t i = 0; i < 3; ++i) rows[i].pop_back();
  // Entry 1 left 150 but entry 3 made it 175, so the disk no longer matches entry 1.
  EXPECT_EQ(rows[0], (Row{"1", op, "1", Name(1), "10 -> 150", "set", "changed since"}));
  EXPECT_EQ(rows[1], (Row{"2", op, "2", Name(2), "20 -> 250", "set", "current"}));
  EXPECT_EQ(rows[2], (Row{"3", op, "1", Name(1), "150 -> 175", "set", "current"}));
  EXPECT_EQ(rows[3], (Row{"5", "sysop", "3", Name(3), "30 -> 999", "screen", "not written"}));
  EXPECT_NE(history.out.find(" 2026-01-02 06:04:05 "), std::string::npos) << "local time";
  EXPECT_EQ(Inf(), afterSets) << "--history writes nothing";

  const std::string head2 = "entry 2, " + Label(2) + ": 250 -> 20 ";
  const struct {
    const char* entry;
    std::string out, err;
  } refusals[] = {
      {"1", "entry 1, " + Label(1) + ": 150 -> 10 refused: the slice on disk has changed since the entry (balance 175, "
            "the entry left 150); nothing written\n", ""},
      {"4", "", "taltuchk: journal line 4: unreadable: not a journal entry (no key \"time\"); nothing written\n"},
      {"5", "entry 5, " + Label(3) + ": 999 -> 30 refused: the slice on disk holds the entry's old bytes (balance 30): "
            "the change was not written, or was put back since; nothing written\n", ""},
      {"9", "", "taltuchk: journal line 9: no such entry (the journal has 5 lines); nothing written\n"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.entry);
    const ProcessRun run = Taltu({"--revert", r.entry});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, r.out);
    EXPECT_EQ(run.err, r.err);
    EXPECT_EQ(Inf(), afterSets);
  }
  // The refused reverts added no lines.
  EXPECT_EQ(ParseJournal(Journal()).lines, 5u);

  const ProcessRun revert = Taltu({"--revert", "2"});
  EXPECT_EQ(revert.code, 0);
  EXPECT_EQ(revert.out, head2 + "written\n");
  Bytes want = infBefore;
  // User 2 needs no change here, because the revert brings that balance back to the 20 in
  // infBefore.
  SetBalance(want, 1, 175);
  EXPECT_EQ(Inf(), want) << "user 2's five bytes as they were before entry 2";
  const JournalContents journal = ParseJournal(Journal());
  ASSERT_EQ(journal.entries.size(), 5u);
  const JournalEntry& undo = journal.entries.back().entry;
  EXPECT_EQ(journal.entries.back().number, 6u);
  EXPECT_EQ(undo.via, "revert");
  EXPECT_EQ(undo.reverts, 2u);
  // A revert is the old change with its two sides swapped: 250 to 20 instead of 20 to 250.
  EXPECT_EQ(undo.oldBytes, journal.entries[1].entry.newBytes);
  EXPECT_EQ(undo.newBytes, journal.entries[1].entry.oldBytes);
  EXPECT_NE(Journal().find("\"via\":\"revert\",\"reverts\":2,\"change\":\""), std::string::npos);

  // The slice already holds entry 2's old bytes, so a second revert has nothing to undo.
  const ProcessRun again = Taltu({"--revert", "2"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find("refused: the slice on disk holds the entry's old bytes (balance 20)"), std::string::npos)
      << again.out;
  EXPECT_EQ(Inf(), want);

  history = Taltu({"--history"});
  rows = HistoryRows(history.out);
  ASSERT_EQ(rows.size(), 6u) << history.out;
  // The time column is still in these rows, so the state is at index 7 and the origin at 6.
  EXPECT_EQ(rows[1].at(7), "reverted by 6");
  EXPECT_EQ(rows[5].at(6), "revert of 2");
  EXPECT_EQ(rows[5].at(7), "current");
}

TEST_F(ShellChanges, ARevertIsRefusedWhenTheBoardChangedTheSlice) {
  Write(TypicalBoard(4));
  ASSERT_EQ(Taltu({"--set", "4=44"}).code, 0);
  // The board writes the user's balance (45) in place, as a node would.
  const int fd = ::open((dir / "USERS.INF").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::uint8_t balance[2] = {45, 0};
  // The balance is the last two of the slice's five bytes, low byte first, so it starts at offset
  // 3. The bytes before it stay as they were, and a different balance alone must stop the revert.
  ASSERT_EQ(::pwrite(fd, balance, 2, SliceAt(4) + 3), 2);
  ASSERT_EQ(::close(fd), 0);
  const Bytes boardWrote = Inf();

  const ProcessRun run = Taltu({"--revert", "1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "entry 1, " + Label(4) + ": 44 -> 40 refused: the slice on disk has changed since the entry "
                                              "(balance 45, the entry left 44); nothing written\n");
  EXPECT_EQ(Inf(), boardWrote);
  // Still just the line of the first change.
  EXPECT_EQ(ParseJournal(Journal()).lines, 1u);
  EXPECT_EQ(HistoryRows(Taltu({"--history"}).out).at(0).at(7), "changed since");
}

}  // namespace
}  // namespace taltu::testing
