// --history over a journal that mixes every shape of line: the lines this program
// writes, lines with escapes and bytes that are not UTF-8, follow-up lines, keys in
// another order, blanks between the tokens, lines that are no entries. Its output (both
// streams) is compared byte for byte with what an earlier build printed (kept in
// tests/app/golden/; TALTU_UPDATE_GOLDEN=1 writes them afresh), and the same journal cut
// into any number of parts, as the threads cut a long one, gives the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <cctype>
#include <optional>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/board_location.h"
#include "app/command_line.h"
#include "app/history_command.h"
#include "app/session.h"
#include "app/shell_board.h"
#include "platform/output_stream.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/support/file_bytes.h"
#include "platform/text.h"
#include "userbase/inf_format.h"
#include "userbase/journal_line.h"

namespace taltu::testing {
namespace {

namespace fs = std::filesystem;

std::string GoldenPath(const std::string& name) {
  return std::string(TALTU_SOURCE_DIR) + "/tests/app/golden/" + name;
}

bool Updating() {
  const char* update = std::getenv("TALTU_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

class HistoryScan : public AppTest {
 protected:
  void SetUp() override { Write(TypicalBoard(6)); }

  ProcessRun Taltu(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "TZ=UTC", "LC_ALL=C.UTF-8", ProgramBinary()});
    args.push_back(dir.string());
    return RunProcess(args, scratch.Path());
  }

  void ExpectGolden(const std::string& name, const std::string& output) {
    const std::string path = GoldenPath(name);
    if (Updating()) {
      WriteTextFile(path, output);
      return;
    }
    Bytes golden;
    ASSERT_TRUE(TryReadAll(path, golden)) << "no reference " << path << "; write it with TALTU_UPDATE_GOLDEN=1";
    EXPECT_EQ(output, std::string(golden.begin(), golden.end())) << name;
  }

  fs::path JournalPath() const { return dir / "TALTUCHK.LOG"; }

  // A change of user's slice from oldBalance to newBalance; its other bytes as on disk.
  JournalEntry EntryFor(std::uint16_t user, std::int16_t oldBalance, std::int16_t newBalance) const {
    JournalEntry e;
    e.time = "2026-01-02T03:04:05Z";
    e.operatorName = "sysop";
    e.usersPath = (fs::absolute(dir).lexically_normal() / "USERS").string();
    e.infPath = (fs::absolute(dir).lexically_normal() / "USERS.INF").string();
    e.user = user;
    e.name = TrimBoth(TextView(board.users[user - 1u].UserName)).Str();
    e.infRecord = board.users[user - 1u].InfRecordNumber;
    e.offset = 118 + (e.infRecord - 1) * kTypicalInfRecordSize + kTypicalTaltuOffset;
    TimeBankRecord bank = TimeBankOf(board, user);
    bank.BalanceMinutes = oldBalance;
    e.oldBytes = EncodeTimeBankRecord(bank);
    bank.BalanceMinutes = newBalance;
    e.newBytes = EncodeTimeBankRecord(bank);
    e.via = "set";
    return e;
  }
  std::int16_t OnDisk(std::uint16_t user) const { return TimeBankOf(board, user).BalanceMinutes; }

  // Every shape of line, numbered in the comments as the journal numbers them.
  std::string MixedJournal() const {
    const auto line = [](const JournalEntry& e) { return FormatJournalLine(e); };
    const auto edited = [](const JournalEntry& e, const std::string& from, const std::string& to) {
      std::string text = FormatJournalLine(e);
      const std::size_t at = text.find(from);
      if (at == std::string::npos) ADD_FAILURE() << "no " << from << " in " << text;
      else text.replace(at, from.size(), to);
      return text;
    };
    std::string text;
    JournalEntry a = EntryFor(1, OnDisk(1), 150);  // not written, then reverted
    a.id = "c-1";
    a.batch = "batch-1";
    text += line(a);  // 1
    JournalEntry b = EntryFor(2, 20, OnDisk(2));  // current
    b.id = "c-2";
    b.batch = "batch-1";
    text += line(b);                                       // 2
    text += line(EntryFor(3, 30, 31));                     // 3: no change name, no batch: changed since
    JournalEntry quoted = EntryFor(4, OnDisk(4), 41);
    quoted.name = std::string("O\"B\\N \x8E\x01\xE1  ", 11);  // escapes, code page bytes, blanks after
    quoted.operatorName = std::string("op\x1B[2J\xC2\x9B\xFF", 9);
    quoted.id = "c-4";
    quoted.batch = "batch-2";
    quoted.time = "2026-01-02T03:04:06Z";
    text += line(quoted);  // 4
    JournalEntry elsewhere = EntryFor(5, 50, 51);
    elsewhere.infPath = "/srv/b\x84r\xFF/USERS.INF";
    elsewhere.id = "c-5";
    elsewhere.batch = "batch-2";
    text += line(elsewhere);  // 5: another USERS.INF, its path not UTF-8
    JournalEntry refused = EntryFor(6, OnDisk(6), 61);
    refused.id = "c-6";
    refused.batch = "batch-2";
    text += line(refused);  // 6
    JournalEntry refusal = refused;
    refusal.outcome = "refused";
    refusal.reason = "the balance changed";
    text += line(refusal);  // 7: follow-up
    JournalEntry superseded = EntryFor(3, OnDisk(3), 33);
    superseded.id = "c-8";
    superseded.batch = "batch-2";
    superseded.via = "apply";
    text += line(superseded);  // 8
    JournalEntry supersession = superseded;
    supersession.outcome = "superseded";
    supersession.supersededBy = EncodeTimeBankRecord(TimeBankOf(board, 3));
    text += line(supersession);  // 9: follow-up
    JournalEntry stray = EntryFor(2, 1, 2);
    stray.id = "c-none";
    stray.outcome = "refused";
    text += line(stray);                           // 10: a follow-up of no change
    text += "\n";                                  // 11: empty
    text += "garbage\n";                           // 12
    text += line(b).substr(0, 70) + "\n";          // 13: cut short
    text += edited(b, "\"user\":2", "\"user\":0");  // 14: out of range
    text += edited(b, "\"via\":\"set\"", "\"via\":\"set\",\"time\":\"x\"");  // 15: a key twice
    text += edited(b, "\"old_balance\":20", "\"old_balance\":21");          // 16: balances against the bytes
    text += edited(b, "\"time\":", "\"extra\":1,\"time\":");                // 17: an unknown key
    {
      // 18: keys in another order, blanks between tokens, CR LF: an entry
      JournalEntry e = EntryFor(4, 40, 44);
      std::string moved = FormatJournalLine(e);
      const std::size_t via = moved.find(",\"via\"");
      const std::string tail = moved.substr(via + 1, moved.size() - via - 3);  // "via":"set"
      moved = "{ " + tail + " , " + moved.substr(1, via - 1) + " }\r\n";
      text += moved;
    }
    text += edited(b, "\"user\":2", "\"user\":002");                // 19: leading zeros: an entry
    text += edited(b, "\"old\":\"", "\"old\": \"");                  // 20: a blank after a colon
    text += edited(a, "\"time\":\"2026-01-02T03:04:05Z\"", "\"time\":\"yesterday\"");  // 21: a time not read
    {
      JournalEntry e = EntryFor(5, 5, 6);
      std::string hex = FormatJournalLine(e);
      for (const char* key : {"\"old\":\"", "\"new\":\""}) {
        const std::size_t at = hex.find(key) + std::string(key).size();
        for (std::size_t i = at; i < at + 10; ++i) hex[i] = static_cast<char>(std::tolower(hex[i]));
      }
      text += hex;  // 22: hexadecimal digits in lower case
    }
    JournalEntry revert = EntryFor(1, 150, OnDisk(1));
    revert.reverts = 1;
    revert.via = "revert";
    revert.id = "c-23";
    revert.batch = "batch-3";
    revert.time = "2026-01-03T00:00:00Z";
    text += line(revert);  // 23: reverts line 1, now current
    JournalEntry wrongRevert = EntryFor(6, 61, OnDisk(6));
    wrongRevert.reverts = 3;
    wrongRevert.via = "revert";
    text += line(wrongRevert);  // 24
    JournalEntry named = EntryFor(5, OnDisk(5), 77);
    named.name = "\x80\x81\x82 \x9A";  // code page letters
    named.operatorName = "sys\xC3\xB6p";
    text += line(named);  // 25
    JournalEntry far = EntryFor(6, 1, 2);
    far.offset = 7000000;
    far.user = 65535;
    text += line(far);  // 26: beyond USERS.INF
    JournalEntry hostile = EntryFor(2, OnDisk(2), 99);
    hostile.via = "set\x1B" "c";
    hostile.batch = std::string("b\0-\x7F-batch", 10);
    hostile.time = "2026-01-02T03:04:05Z\x01";
    text += line(hostile);  // 27
    text += edited(b, "\"offset\":", "\"offset\":-0,\"x\":");  // 28: minus zero, then a key more
    text += edited(b, "\"user\":2", "\"user\":-2");             // 29
    text += edited(b, "}\n", "}  \n");                          // 30: blanks after the object
    text += edited(b, "\"via\":\"set\"", "\"via\":\"s\\u0065t\"");  // 31: an escape the writer does not write
    text += line(a).substr(0, line(a).size() - 1);  // 32: the last line without its newline
    return text;
  }

  // The table of text against the board, written in this process in that many parts:
  // what standard output and standard error would have shown.
  ProcessRun InProcess(const std::string& text, HistorySplit split) {
    std::optional<CommandLineError> error;
    Session here(ParseCommandLine({"--history", dir.string()}, error));
    here.board.paths.users = dir.string() + "\\USERS";
    here.board.paths.inf = DirPart(here.board.paths.users).Str() + "USERS.INF";
    here.board.paths.indexPrefix = DirPart(here.board.paths.users).Str() + "PCBNDX.";
    OpenBoardForReport(here, true);
    const std::string outPath = scratch / "in-out", errPath = scratch / "in-err";
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    {
      OutputStream out(outFd, "standard output"), err(errFd, "standard error");
      WriteHistory(here.board, text, out, err, split);
      out.Flush();
      err.Flush();
    }
    ::close(outFd);
    ::close(errFd);
    CloseBoardForReport(here.board);
    ProcessRun run;
    run.code = 0;
    run.out = ReadAllText(outPath);
    run.err = ReadAllText(errPath);
    return run;
  }

  TempDir scratch{"taltu-out"};
};

std::string Described(const HistorySplit& split) {
  return std::to_string(split.parts) + " parts on " + std::to_string(split.threads) + " threads, read " +
         (split.inBlocks ? "a block at a time" : "in place");
}

// The times as the golden runs show them: in UTC, here as in the child.
class UtcHere {
 public:
  UtcHere() {
    if (const char* tz = std::getenv("TZ")) before_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~UtcHere() {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

TEST_F(HistoryScan, AMixedJournalPrintsWhatItPrintedBefore) {
  std::ofstream(JournalPath(), std::ios::binary | std::ios::trunc) << MixedJournal();
  const ProcessRun run = Taltu({"--history"});
  EXPECT_EQ(run.code, 0);
  ExpectGolden("history_mixed.txt", run.out);
  ExpectGolden("history_mixed_err.txt", run.err);
}

// However the journal is cut into parts (down to a line or two each: every line shape at
// the start and the end of a part, a follow-up line and its change in different parts, a
// revert and the change it puts back), the bytes are those of the whole.
TEST_F(HistoryScan, AnyNumberOfPartsGivesTheSameBytes) {
  const UtcHere utc;
  const std::string text = MixedJournal();
  Bytes golden, goldenErr;
  ASSERT_TRUE(TryReadAll(GoldenPath("history_mixed.txt"), golden));
  ASSERT_TRUE(TryReadAll(GoldenPath("history_mixed_err.txt"), goldenErr));
  for (std::size_t parts = 1; parts <= 40; ++parts) {
    const HistorySplit split{parts, 1 + parts % 4, parts % 2 == 0};
    SCOPED_TRACE(Described(split));
    const ProcessRun run = InProcess(text, split);
    EXPECT_EQ(run.out, std::string(golden.begin(), golden.end()));
    EXPECT_EQ(run.err, std::string(goldenErr.begin(), goldenErr.end()));
  }
  const ProcessRun empty = InProcess("", HistorySplit{3, 2});
  EXPECT_EQ(empty.out, "Entry  Time  Operator  User  Name  Balance  Via  State\n");
  EXPECT_EQ(empty.err, "");
}

// Two slices changed back and forth between the bytes on disk and two others, some
// changes reverted (some by a revert that names another line): a change's state comes from
// the nearest later change of its slice that found its new bytes, however far in the
// journal and in whichever part that is. Every cut gives the bytes of the whole.
TEST_F(HistoryScan, TheNearestLaterChangeDecidesInWhicheverPartItIs) {
  const UtcHere utc;
  std::string text;
  std::vector<std::int16_t> now = {OnDisk(1), OnDisk(2)};
  const std::int16_t disk[] = {OnDisk(1), OnDisk(2)};
  std::vector<std::pair<std::size_t, std::int16_t>> lines;  // each line's user index and new balance
  std::uint32_t seed = 7;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (std::uint32_t number = 1; number <= 80; ++number) {
    const std::size_t u = next(2);
    const std::int16_t values[] = {disk[u], static_cast<std::int16_t>(disk[u] + 100),
                                   static_cast<std::int16_t>(disk[u] + 200)};
    const std::int16_t to = values[next(3)];
    JournalEntry e = EntryFor(static_cast<std::uint16_t>(u + 1), now[u], to);
    if (next(3) == 0) {
      // A revert of the last line of this slice that put these bytes there, or of another.
      std::uint32_t reverted = 0;
      for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i].first == u && lines[i].second == now[u]) {
          reverted = static_cast<std::uint32_t>(i + 1);
          break;
        }
      }
      e.reverts = next(4) == 0 || reverted == 0 ? 1 + next(number) : reverted;
      e.via = "revert";
    }
    text += FormatJournalLine(e);
    lines.push_back({u, to});
    // Mostly written back to what is on disk: many changes of the same bytes.
    now[u] = next(2) == 0 ? disk[u] : to;
  }
  const ProcessRun whole = InProcess(text, HistorySplit{});
  for (const char* state : {"not written", "changed since", "reverted by", "current"}) {
    EXPECT_NE(whole.out.find(state), std::string::npos) << "no change " << state << ":\n" << whole.out;
  }
  for (std::size_t parts = 2; parts <= 80; parts += 1 + parts / 8) {
    const HistorySplit split{parts, 1 + parts % 5, parts % 3 == 0};
    SCOPED_TRACE(Described(split));
    const ProcessRun run = InProcess(text, split);
    EXPECT_EQ(run.out, whole.out);
    EXPECT_EQ(run.err, whole.err);
  }
}

// A journal long enough for the program to read it on several threads: its rows in the
// order of its lines, as one part gives them.
TEST_F(HistoryScan, ALongJournalReadOnThreadsKeepsItsRowsInOrder) {
  const UtcHere utc;
  std::string text;
  const std::string mixed = MixedJournal() + "\n";
  while (text.size() < 3 * 1024 * 1024) text += mixed;
  text.pop_back();  // the last line without its newline again
  ASSERT_GE(HistorySplitFor(text.size()).threads, 3u);
  std::ofstream(JournalPath(), std::ios::binary | std::ios::trunc) << text;
  const ProcessRun run = Taltu({"--history"});
  EXPECT_EQ(run.code, 0);
  const ProcessRun whole = InProcess(text, HistorySplit{});
  EXPECT_TRUE(run.out == whole.out) << "the rows differ from those of one part";
  EXPECT_TRUE(run.err == whole.err) << "the messages differ from those of one part";
  EXPECT_GT(std::count(run.out.begin(), run.out.end(), '\n'), 9000);
}

// A journal cut short by another process (which takes no lock) at any moment of a
// --history: the table of the whole journal, or of the journal as cut, or the reason it
// cannot be read with nothing on standard output; never the end of the program by a
// signal (the journal is read where it lies, in a mapping that a cut makes fault).
TEST_F(HistoryScan, AJournalCutShortWhileReadIsToldNeverAFault) {
  const UtcHere utc;
  std::string text;
  const std::string mixed = MixedJournal() + "\n";
  while (text.size() < 3 * 1024 * 1024) text += mixed;
  const auto write = [&] { std::ofstream(JournalPath(), std::ios::binary | std::ios::trunc) << text; };
  // How long a run takes here: the cuts come at moments spread over it.
  write();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Taltu({"--history"}).code, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const std::string whole = InProcess(text, HistorySplit{}).out;
  std::mt19937 random(20261225);
  int told = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    write();
    const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
    const auto wait = std::uniform_int_distribution<long>(0, took.count())(random);
    const std::string path = JournalPath();
    const pid_t cutter = ::fork();
    if (cutter == 0) {
      ::usleep(static_cast<useconds_t>(wait));
      ::_exit(::truncate(path.c_str(), static_cast<off_t>(cut)) == 0 ? 0 : 1);
    }
    const ProcessRun run = Taltu({"--history"});
    int status = 0;
    ASSERT_EQ(::waitpid(cutter, &status, 0), cutter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(run.code == 0 || run.code == 1) << "exit " << run.code << ": " << run.err;
    if (run.code == 1) {
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("the journal cannot be read: it was cut short while it was read"), std::string::npos)
          << run.err;
      ++told;
    } else if (run.out != whole) {
      EXPECT_TRUE(run.out == InProcess(text.substr(0, cut), HistorySplit{}).out)
          << "the table is neither the whole journal's nor that of the journal cut to " << cut << " bytes";
    }
  }
  EXPECT_GE(told, 3) << "hardly a cut came while the journal was read";
}

// The journal's lock is given back once the journal is read: a --history whose output
// is not read (a pipe nobody empties) holds up no change meanwhile.
TEST_F(HistoryScan, AHistoryWhoseOutputWaitsHoldsUpNoChange) {
  std::string text;
  const std::string mixed = MixedJournal() + "\n";
  while (text.size() < 512 * 1024) text += mixed;
  std::ofstream(JournalPath(), std::ios::binary | std::ios::trunc) << text;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(out[0]);
    ::execl(ProgramBinary().c_str(), "taltuchk", "--history", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // Its output fills the pipe: from then on it waits to write.
  int pending = 0;
  for (int tries = 0; tries < 2000 && pending < 65536; ++tries) {
    ::usleep(5000);
    ::ioctl(out[0], FIONREAD, &pending);
  }
  EXPECT_GE(pending, 65536) << "the output never filled the pipe";
  const ProcessRun change = Taltu({"--set", "1=42"});
  EXPECT_EQ(change.code, 0) << change.err;
  EXPECT_NE(ReadAllText(JournalPath()).find("\"new_balance\":42"), std::string::npos);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace taltu::testing
