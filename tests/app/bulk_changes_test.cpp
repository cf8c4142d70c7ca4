// --add, --apply, --all, --dry-run and --revert BATCH on the real binary over real
// boards: the balances afterwards, the lines each run prints, the journal's lines and
// their batch, and what a dry run leaves (nothing).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "platform/text.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/support/board_slice.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

// Runs the real program as a child process against a freshly written six-user board, then checks
// exit code, standard output, standard error, USERS.INF and the journal against each other. A test
// first calls WriteSix, which fixes the names and balances that the expected lines and numbers
// rest on, then starts runs through Taltu or TaltuWithInput. Label builds the expected text from
// the fixture's board, while BalanceNow and JournalEntries read what the run left on disk. Tests
// that loop over cases clear and rewrite the board between them, because a real run changes
// balances and adds to the journal.
class BulkChanges : public AppTest {
 protected:
  // The program goes in front and the board directory at the end, so the options keep the order
  // the test gave them; that order matters where two changes hit the same user.
  ProcessRun Taltu(std::vector<std::string> args) {
    args.insert(args.begin(), ProgramBinary());
    args.push_back(dir.string());
    return RunProcess(args, scratch.Path());
  }
  // The binary with standard input from a file.
  ProcessRun TaltuWithInput(const std::string& args, const std::string& input) {
    const std::string in = scratch.Path() + "/input";
    WriteTextFile(in, input);
    // A shell is needed for the redirection. The options are spliced in unquoted so that the shell
    // splits them into words, while the two paths are in single quotes and so must not contain one
    // themselves.
    return RunProcess({"/bin/sh", "-c", ProgramBinary() + " " + args + " '" + dir.string() + "' < '" + in + "'"},
                      scratch.Path());
  }
  // The board of six users, balances 10 to 60; users 1 and 2 share the start of their
  // names, user 6 has no USERS.INF record.
  void WriteSix() {
    SampleBoard b = TypicalBoard(6);
    Rename(b, 1, "ANN LEE");
    Rename(b, 2, "ANN LOPEZ");
    Rename(b, 3, "BOB KING");
    // Index 5 is user 6. With no USERS.INF record there is no balance to change, which the refusal
    // case and the --all test both depend on.
    b.users[5].InfRecordNumber = 0;
    Write(b);
  }
  // The name is stored in USERS and again in the USERS.INF head, so both are set to keep the two
  // records in agreement. The user number n counts from 1.
  static void Rename(SampleBoard& b, std::uint16_t n, std::string_view name) {
    SetText(b.users[n - 1u].UserName, name);
    InfUserHead head = InfHeadOf(b, n);
    SetText(head.InfUserName, name);
    SetInfHead(b, n, head);
  }
  std::string Name(std::uint16_t n) const { return TrimBoth(TextView(board.users[n - 1u].UserName)).Str(); }
  // Gives the text the program prints for a user, such as USERS record 3 "BOB KING". The name
  // comes from the fixture's board, so WriteSix has to run before a label is built.
  std::string Label(std::uint16_t n) const { return "USERS record " + std::to_string(n) + " \"" + Name(n) + "\""; }
  // Finds the slice through the USERS bytes kept from before the run but reads it from USERS.INF
  // as it is now. This holds as long as the runs leave USERS itself alone.
  std::int16_t BalanceNow(std::uint16_t n) const { return SliceOf(usersBefore, Inf(), n).Balance(); }
  std::vector<std::int16_t> BalancesNow() const {
    std::vector<std::int16_t> all;
    // Stops at 5 because user 6 has no slice to read a balance from.
    for (std::uint16_t n = 1; n <= 5; ++n) all.push_back(BalanceNow(n));
    return all;
  }
  std::filesystem::path JournalPath() const { return dir / "TALTUCHK.LOG"; }
  // Any line the journal parser complains about fails the calling test here, so callers can index
  // the entries without checking for damage themselves.
  std::vector<JournalEntry> JournalEntries() const {
    std::vector<JournalEntry> entries;
    const JournalContents contents = ParseJournal(TryReadAllText(JournalPath()));
    EXPECT_TRUE(contents.problems.empty());
    for (const auto& e : contents.entries) entries.push_back(e.entry);
    return entries;
  }
  // A journal that was never created reads as empty text, and so as no entries.
  static std::string TryReadAllText(const std::filesystem::path& path) {
    return std::filesystem::exists(path) ? ReadAllText(path) : std::string();
  }

  // Kept apart from the board's directory, so captured output and input files never show up when a
  // test lists the board's files.
  TempDir scratch{"taltu-out"};
};

using Balances = std::vector<std::int16_t>;

TEST_F(BulkChanges, AddIsWorkedOutFromTheDiskAndKeptInRange) {
  WriteSix();
  // The last change to user 2 starts from the 32760 set just before it, not from the 20 on disk:
  // 32760 + 30 = 32790, which is kept at 32767. User 3 goes the other way, 30 - 40000 = -39970,
  // kept at -32768.
  const ProcessRun run = Taltu({"--add", "1=+5", "--set", "2=32760", "--add", "2=+30", "--add", "3=-40000",
                                "--add=4=0", "--add", "5=-15"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, Label(1) + ": 10 -> 15 written\n" + Label(2) + ": 20 -> 32760 written\n" + Label(2) +
                         ": 32760 -> 32767 written\n" + Label(3) + ": 30 -> -32768 written\n" + Label(4) +
                         ": 40, unchanged\n" + Label(5) + ": 50 -> 35 written\n");
  // Clamping is reported on standard error only; the change still counts as written and the exit
  // code stays 0.
  EXPECT_EQ(run.err, "taltuchk: " + Label(2) + ": 32760 +30 is 32790, kept at 32767\n" + "taltuchk: " + Label(3) +
                         ": 30 -40000 is -39970, kept at -32768\n");
  EXPECT_EQ(BalancesNow(), (Balances{15, 32767, -32768, 40, 35}));
  // One run, one batch; every planned line before the writes, each with its via.
  const std::vector<JournalEntry> entries = JournalEntries();
  // Six changes were asked for but adding 0 to user 4 changes nothing, so it gets no journal
  // entry.
  ASSERT_EQ(entries.size(), 5u);
  for (const JournalEntry& e : entries) {
    EXPECT_EQ(e.batch, entries[0].batch);
    // An empty outcome means no follow-up was recorded against the change, so it stands as
    // written.
    EXPECT_TRUE(e.outcome.empty());
  }
  EXPECT_TRUE(std::regex_match(entries[0].batch, std::regex("[0-9]{8}T[0-9]{6}\\.[0-9]{6}Z-[0-9]+")))
      << entries[0].batch;
  EXPECT_EQ(entries[0].via, "add");
  EXPECT_EQ(entries[1].via, "set");
  // The second change of user 2 was planned from the first one's bytes.
  EXPECT_EQ(entries[2].oldBytes, entries[1].newBytes);
}

TEST_F(BulkChanges, ApplyChecksEveryLineFirstAndRefusesTheWholeFile) {
  WriteSix();  // the names the labels below give
  // Every file holds one good change to user 1 and one bad line. Line numbers in the messages
  // count physical lines, header and blank lines included, whereas the "1 of 2 lines" total counts
  // only the changes.
  const struct {
    const char* what;
    std::string file;
    std::string refused;  // the line printed for the one refused line
  } cases[] = {
      {"unknown name", "user,minutes\n1,+1\nNOBODY,5\n", "line 3: refused: no user's name begins with \"NOBODY\""},
      {"ambiguous name", "1,+1\nann l,5\n",
       "line 2: refused: \"ann l\" is more than one user's name (USERS records 1 and 2 at least)"},
      {"bad number", "1,+1\n\n3,ten\n", "line 3: refused: \"ten\" is not a number of minutes"},
      {"same user twice", "1,+1\nann lee,-4\n", "line 2: refused: USERS record 1 is changed on line 1 already"},
      {"unknown record", "1,+1\n99,5\n", "line 2: USERS record 99: refused: past the end of USERS (6 records)"},
      {"out of range", "1,+1\n3,40000\n", "line 2: " + Label(3) + ": refused: 40000 is not in range -32768..32767"},
      {"no balance", "1,+1\n6,5\n", "line 2: " + Label(6) + ": refused: the user has no USERS.INF record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The --partial run of the previous case has written user 1 and a journal, so each case needs
    // a new board for the "nothing written" checks to mean anything.
    ClearDir();
    WriteSix();
    const std::string file = scratch.Path() + "/changes.csv";
    WriteTextFile(file, c.file);
    const ProcessRun run = Taltu({"--apply", file});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, c.refused + "; nothing written\n");
    EXPECT_EQ(run.err, "taltuchk: " + file + ": 1 of 2 lines refused; nothing written (--partial writes the others)\n");
    EXPECT_EQ(Inf(), infBefore);
    EXPECT_FALSE(std::filesystem::exists(JournalPath()));

    // With --partial the others are written.
    const ProcessRun partial = Taltu({"--apply", file, "--partial"});
    // Still 1 although a line was written, because another was refused.
    EXPECT_EQ(partial.code, 1);
    EXPECT_EQ(partial.out, "line " + std::string(c.file.rfind("user", 0) == 0 ? "2" : "1") + ": " + Label(1) +
                               ": 10 -> 11 written\n" + c.refused + "; nothing written\n");
    EXPECT_EQ(BalanceNow(1), 11);
    // Users 2 and 3 are named by some of the refused lines, so their starting balances show that
    // those lines had no effect.
    EXPECT_EQ(BalanceNow(2), 20);
    EXPECT_EQ(BalanceNow(3), 30);
  }
}

TEST_F(BulkChanges, ApplyTakesNamesNumbersQuotesAndStandardInput) {
  WriteSix();
  // A header, CR LF, blanks, a quoted name, a name as Find User takes it (its start,
  // any case), absolute and relative minutes.
  const ProcessRun run = TaltuWithInput("--apply -", "User,Minutes\r\n \"bob king\" , -5\r\n4,400\r\nann lo,+2\r\n");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "line 2: " + Label(3) + ": 30 -> 25 written\nline 3: " + Label(4) +
                         ": 40 -> 400 written\nline 4: " + Label(2) + ": 20 -> 22 written\n");
  EXPECT_EQ(BalancesNow(), (Balances{10, 22, 25, 400, 50}));
  for (const JournalEntry& e : JournalEntries()) EXPECT_EQ(e.via, "apply");

  const ProcessRun missing = Taltu({"--apply", scratch.Path() + "/none.csv"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "taltuchk: --apply " + scratch.Path() + "/none.csv: No such file or directory\n");
  // /dev/null exists and can be opened, but it is a character device, so it is refused by file
  // type rather than for being missing.
  const ProcessRun fifo = Taltu({"--apply", "/dev/null"});
  EXPECT_EQ(fifo.code, 1);
  EXPECT_EQ(fifo.err, "taltuchk: --apply /dev/null: is not a regular file\n");
}

TEST_F(BulkChanges, AllChangesEveryBalanceInTheRange) {
  // Both limits are inclusive: with --min 20 and --max 30 the balances 20 and 30 become -5 and 5,
  // and 40 stays. The last case matches nobody, which still exits with 0.
  const struct {
    std::vector<std::string> args;
    Balances after;
  } cases[] = {
      {{"--all", "--add", "+30"}, {40, 50, 60, 70, 80}},
      {{"--all", "--min", "25", "--set", "25"}, {10, 20, 25, 25, 25}},
      {{"--all", "--max", "30", "--min", "20", "--add", "-25"}, {10, -5, 5, 40, 50}},
      {{"--all", "--min", "60", "--set", "0"}, {10, 20, 30, 40, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ClearDir();
    WriteSix();
    const ProcessRun run = Taltu(c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(BalancesNow(), c.after);
    // One line per user changed; user 6, without a balance, is passed over.
    std::size_t changed = 0;
    // User i + 1 starts at 10 * (i + 1), so each comparison adds 1 for a balance that differs. The
    // --min 25 --set 25 case gives 3, for users 3, 4 and 5.
    for (std::size_t i = 0; i < c.after.size(); ++i) changed += c.after[i] != 10 * static_cast<int>(i + 1);
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')), changed) << run.out;
    EXPECT_EQ(run.out.find("record 6"), std::string::npos);
    for (const JournalEntry& e : JournalEntries()) EXPECT_EQ(e.via, "all");
  }
  // Combinations that make no sense exit with 255, distinct from the 1 of a refused change: an
  // amount with no user and no --all, --all together with a named user, and a limit without --all.
  EXPECT_EQ(Taltu({"--add", "+3"}).code, 255);
  EXPECT_EQ(Taltu({"--all", "--set", "3", "--add", "2=4"}).code, 255);
  EXPECT_EQ(Taltu({"--set", "2=4", "--min", "3"}).code, 255);
}

TEST_F(BulkChanges, ADryRunPrintsTheSameAndLeavesEveryFileAsItWas) {
  WriteSix();
  // Gives the two --revert runs something to undo, both by entry number and by batch.
  ASSERT_EQ(Taltu({"--set", "1=100", "--set", "2=200"}).code, 0);
  const std::string batch = JournalEntries().at(0).batch;
  const std::string file = scratch.Path() + "/changes.csv";
  WriteTextFile(file, "3,+1\n4,7\n");
  const std::vector<std::vector<std::string>> runs = {
      {"--set", "3=5"},   {"--add", "3=+40000", "--set", "4=4"}, {"--apply", file},
      {"--all", "--add", "-1"}, {"--revert", "2"},                 {"--revert", batch},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Bytes inf = Inf();
    const std::string journal = ReadAllText(JournalPath());
    // Directory iteration has no fixed order, hence the sort. Comparing the names also catches a
    // new file left beside the board, which comparing contents would miss.
    const auto listed = [&] {
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto filesBefore = listed();
    std::vector<std::string> dry = args;
    dry.push_back("--dry-run");
    const ProcessRun shown = Taltu(dry);
    EXPECT_EQ(Inf(), inf);
    EXPECT_EQ(Users(), usersBefore);
    EXPECT_EQ(ReadAllText(JournalPath()), journal) << "nothing journalled";
    EXPECT_EQ(listed(), filesBefore);
    EXPECT_NE(shown.out.find("would be written\n"), std::string::npos) << shown.out;

    // The real run prints the same lines, each "written" where the dry run said it would be.
    const ProcessRun real = Taltu(args);
    EXPECT_EQ(std::regex_replace(shown.out, std::regex("would be written"), "written"), real.out);
    EXPECT_EQ(shown.err, real.err);
    EXPECT_EQ(shown.code, real.code);
    ClearDir();
    WriteSix();
    ASSERT_EQ(Taltu({"--set", "1=100", "--set", "2=200"}).code, 0);
    // The setup run just above journals under a new batch name. Putting the saved text back keeps
    // the name in batch valid for the last case, and its entries still fit the balances 100 and
    // 200.
    WriteTextFile(JournalPath(), journal);
  }
}

TEST_F(BulkChanges, ABatchRevertPutsBackWhatStillHoldsItsBytes) {
  WriteSix();
  // User 2 is changed twice, 20 -> 25 -> 250, so the batch only unwinds if its newest entry is
  // reverted first.
  ASSERT_EQ(Taltu({"--set", "1=100", "--add", "2=+5", "--set", "3=300", "--set", "2=250"}).code, 0);
  ASSERT_EQ(Taltu({"--set", "4=44"}).code, 0);  // another batch: left alone
  const std::vector<JournalEntry> entries = JournalEntries();
  const std::string batch = entries.at(0).batch;
  // The board writes user 3's balance in place, as a node would.
  const int fd = ::open((dir / "USERS.INF").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::uint8_t balance[2] = {77, 0};
  // The balance is the last two bytes of the five-byte slice, low byte first, hence offset + 3 and
  // {77, 0}.
  ASSERT_EQ(::pwrite(fd, balance, 2, static_cast<off_t>(SliceOf(usersBefore, infBefore, 3).offset + 3)), 2);
  ASSERT_EQ(::close(fd), 0);

  const ProcessRun run = Taltu({"--revert", batch});
  // One refused entry makes the exit code 1, but it does not stop the older entries from being
  // reverted.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "entry 4, " + Label(2) + ": 250 -> 25 written\n" + "entry 3, " + Label(3) +
                         ": 300 -> 30 refused: the slice on disk has changed since the entry (balance 77, the entry "
                         "left 300); nothing written\n" +
                         "entry 2, " + Label(2) + ": 25 -> 20 written\n" + "entry 1, " + Label(1) +
                         ": 100 -> 10 written\n");
  EXPECT_EQ(BalancesNow(), (Balances{10, 20, 77, 44, 50}));
  const std::vector<JournalEntry> after = JournalEntries();
  // Four entries from the first run, one from the second and three reverts; the refused revert of
  // entry 3 adds no line.
  ASSERT_EQ(after.size(), 8u);
  for (std::size_t i = 5; i < 8; ++i) {
    EXPECT_EQ(after[i].via, "revert");
    EXPECT_EQ(after[i].batch, after[5].batch);
    EXPECT_NE(after[i].batch, batch);
  }
  // Each revert names the entry it undid, counted from 1 and in the order of undoing, so the first
  // points at entry 4 and the last at entry 1.
  EXPECT_EQ(after[5].reverts, 4u);
  EXPECT_EQ(after[7].reverts, 1u);

  const ProcessRun unknown = Taltu({"--revert", "20260101T000000.000000Z-1"});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_EQ(unknown.err,
            "taltuchk: no change of the journal is of the batch \"20260101T000000.000000Z-1\"; nothing written\n");
}

}  // namespace
}  // namespace taltu::testing
