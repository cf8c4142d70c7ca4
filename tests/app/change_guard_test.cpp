// Changes of one user racing each other, every side a real process: two runs of the
// real binary at once, a door that write-locks the slice around each update, and a
// writer that takes no lock at all. Each round's files are checked, never one lucky run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/file_test_hooks.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/platform/second_process.h"
#include "tests/support/board_slice.h"

namespace taltu::testing {
namespace {

// A run of the real binary started in the background; Finish waits for it.
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& argv, const std::string& scratch, int n)
      : out_(scratch + "/out" + std::to_string(n)), err_(scratch + "/err" + std::to_string(n)),
        pid_(StartProcess(argv, out_, err_)) {}
  ProcessRun Finish() { return FinishProcess(pid_, out_, err_); }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

// One journal line's fields as text ("" when absent).
std::string Field(const std::string& line, const std::string& key) {
  const std::string quoted = "\"" + key + "\":\"";
  const std::size_t at = line.find(quoted);
  if (at == std::string::npos) return "";
  const std::size_t from = at + quoted.size();
  return line.substr(from, line.find('"', from) - from);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
    lines.push_back(text.substr(from, nl - from));
  }
  return lines;
}

std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
  std::string text;
  char two[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[at + i]);
    text += two;
  }
  return text;
}

// The journal's changes, each with what became of it: "" written (no follow-up line),
// else the follow-up's outcome.
struct Change {
  std::string id, oldHex, newHex, outcome, supersededBy;
};
std::vector<Change> Changes(const std::string& journal) {
  std::vector<Change> changes;
  for (const std::string& line : Lines(journal)) {
    const std::string id = Field(line, "change");
    EXPECT_FALSE(id.empty()) << line;
    const std::string outcome = Field(line, "outcome");
    if (outcome.empty()) {
      for (const Change& c : changes) EXPECT_NE(c.id, id) << "two changes of one name";
      changes.push_back({id, Field(line, "old"), Field(line, "new"), "", ""});
      continue;
    }
    bool found = false;
    for (Change& c : changes) {
      if (c.id != id) continue;
      EXPECT_TRUE(c.outcome.empty()) << "two follow-ups for " << id;
      EXPECT_EQ(Field(line, "old"), c.oldHex);
      EXPECT_EQ(Field(line, "new"), c.newHex);
      c.outcome = outcome;
      c.supersededBy = Field(line, "superseded_by");
      found = true;
    }
    EXPECT_TRUE(found) << "a follow-up for no change: " << line;
  }
  return changes;
}

class ChangeGuardRace : public AppTest {
 protected:
  void SetUp() override {
    Write(TypicalBoard(6));
    sliceAt = static_cast<off_t>(SliceOf(dir, 1).offset);
  }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), ProgramBinary());
    args.push_back(dir.string());
    return args;
  }
  std::string Journal() const { return ReadAllText(dir / "TALTUCHK.LOG"); }
  std::string SliceHex() const { return Hex(Inf(), static_cast<std::size_t>(sliceAt), 5); }
  int Balance() const { return SliceOf(dir, 1).Balance(); }
  TempDir scratch{"taltu-race"};
  off_t sliceAt = 0;  // user 1's, where the board puts it
};

TEST_F(ChangeGuardRace, TwoSetRunsOnOneUserNeverLoseAWrittenValue) {
  constexpr int kRounds = 300;
  std::size_t seen = 0;  // journal changes checked so far
  std::string onDisk = SliceHex();
  int written = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const int a = 1000 + 2 * round, b = 1001 + 2 * round;
    BackgroundRun first(Args({"--set", "1=" + std::to_string(a)}), scratch.Path(), 1);
    BackgroundRun second(Args({"--set", "1=" + std::to_string(b)}), scratch.Path(), 2);
    const ProcessRun runs[] = {first.Finish(), second.Finish()};
    const std::vector<Change> changes = Changes(Journal());
    ASSERT_GT(changes.size(), seen);
    // The written changes of this round follow one another from what was on disk.
    std::string last = onDisk;
    for (std::size_t i = seen; i < changes.size(); ++i) {
      const Change& c = changes[i];
      ASSERT_TRUE(c.outcome == "" || c.outcome == "refused") << c.outcome;
      if (!c.outcome.empty()) continue;
      EXPECT_EQ(c.oldHex, last) << "a change written over a value it did not see";
      last = c.newHex;
    }
    EXPECT_EQ(SliceHex(), last) << "the last written change is not on disk";
    // A run says "written" exactly for a change the journal keeps as written.
    int writtenThisRound = 0;
    for (int i = 0; i < 2; ++i) {
      const int value = i == 0 ? a : b;
      const bool says = runs[i].out.find(" -> " + std::to_string(value) + " written\n") != std::string::npos;
      EXPECT_EQ(runs[i].code, says ? 0 : 1) << runs[i].out << runs[i].err;
      const std::string balanceHex =
          Hex({static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)}, 0, 2);
      bool journalled = false;
      for (std::size_t j = seen; j < changes.size(); ++j) {
        if (changes[j].newHex.substr(6) == balanceHex && changes[j].outcome.empty()) journalled = true;
      }
      EXPECT_EQ(says, journalled) << runs[i].out;
      if (!says) {
        EXPECT_TRUE(runs[i].out.find("refused: ") != std::string::npos) << runs[i].out;
      }
      writtenThisRound += says;
    }
    EXPECT_GE(writtenThisRound, 1) << runs[0].out << runs[1].out;
    written += writtenThisRound;
    seen = changes.size();
    onDisk = last;
  }
  EXPECT_GE(written, kRounds);
}

TEST_F(ChangeGuardRace, OfTwoRunsWithTheSameExpectExactlyOneWrites) {
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string now = std::to_string(Balance());
    const int a = 2000 + 2 * round, b = 2001 + 2 * round;
    BackgroundRun first(Args({"--expect", now, "--set", "1=" + std::to_string(a)}), scratch.Path(), 1);
    BackgroundRun second(Args({"--expect", now, "--set", "1=" + std::to_string(b)}), scratch.Path(), 2);
    const ProcessRun runs[] = {first.Finish(), second.Finish()};
    const int winners = (runs[0].code == 0) + (runs[1].code == 0);
    ASSERT_EQ(winners, 1) << runs[0].out << runs[1].out;
    const int winner = runs[0].code == 0 ? 0 : 1;
    EXPECT_NE(runs[winner].out.find(" written\n"), std::string::npos) << runs[winner].out;
    EXPECT_EQ(Balance(), winner == 0 ? a : b);
    const ProcessRun& loser = runs[1 - winner];
    EXPECT_EQ(loser.code, 1);
    EXPECT_NE(loser.out.find(", not " + now + " (--expect)"), std::string::npos) << loser.out;
  }
}

// A door that takes a classic POSIX write lock on the slice, waiting for it, around
// each update: lock, read, add 1 to a count in the slice's first 3 bytes, write, unlock.
// Beside it, --set runs change the balance (the last 2 bytes). Every one of the door's
// updates must survive: the count on disk is the number it made.
TEST_F(ChangeGuardRace, ADoorThatLocksTheSliceLosesNoUpdate) {
  const std::string inf = (dir / "USERS.INF").string();
  // Start the count at 0.
  {
    std::vector<std::uint8_t> bytes = Inf();
    bytes[sliceAt] = bytes[sliceAt + 1] = bytes[sliceAt + 2] = 0;
    WriteFile(dir / "USERS.INF", bytes);
  }
  int stop[2], count[2];
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(count), 0);
  const pid_t door = ::fork();
  if (door == 0) {
    ::close(stop[1]);
    ::close(count[0]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    const int fd = ::open(inf.c_str(), O_RDWR);
    if (fd < 0) ::_exit(1);
    std::uint32_t updates = 0;
    char c;
    while (::read(stop[0], &c, 1) != 0) {  // until the test closes its end
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_start = sliceAt;
      range.l_len = 5;
      if (::fcntl(fd, F_SETLKW, &range) != 0) ::_exit(2);
      std::uint8_t slice[5];
      if (::pread(fd, slice, 5, sliceAt) != 5) ::_exit(3);
      const std::uint32_t n = (slice[0] | (slice[1] << 8) | (slice[2] << 16)) + 1;
      slice[0] = static_cast<std::uint8_t>(n);
      slice[1] = static_cast<std::uint8_t>(n >> 8);
      slice[2] = static_cast<std::uint8_t>(n >> 16);
      if (::pwrite(fd, slice, 5, sliceAt) != 5) ::_exit(4);
      range.l_type = F_UNLCK;
      ::fcntl(fd, F_SETLK, &range);
      ++updates;
      ::usleep(10000);  // a door does other work between updates
    }
    if (::write(count[1], &updates, sizeof updates) != sizeof updates) ::_exit(5);
    ::_exit(0);
  }
  ::close(stop[0]);
  ::close(count[1]);

  int written = 0;
  for (int i = 0; i < 150; ++i) {
    const ProcessRun run = RunProcess(Args({"--set", "1=" + std::to_string(3000 + i)}), scratch.Path());
    ASSERT_TRUE(run.code == 0 || run.code == 1) << run.out << run.err;
    if (run.code == 0) ++written;
  }
  ::close(stop[1]);
  std::uint32_t updates = 0;
  ASSERT_EQ(::read(count[0], &updates, sizeof updates), static_cast<ssize_t>(sizeof updates));
  int status = 0;
  ASSERT_EQ(::waitpid(door, &status, 0), door);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(count[0]);

  const std::vector<std::uint8_t> bytes = Inf();
  const std::uint32_t onDisk = bytes[sliceAt] | (bytes[sliceAt + 1] << 8) | (bytes[sliceAt + 2] << 16);
  EXPECT_EQ(onDisk, updates) << "the door's updates lost: " << updates - onDisk;
  EXPECT_GT(updates, 0u);
  EXPECT_GT(written, 0) << "no --set got through beside the door";
  std::cout << "door: " << updates << " updates, --set: " << written << " of 150 written\n";
}

// The other sides of one change, run in this process through the scripted screen or
// the shell command, beside a real second process.
class ChangeGuardSides : public AppTest {
 protected:
  void SetUp() override {
    Write(TypicalBoard(6));
    sliceAt = static_cast<off_t>(SliceOf(dir, 1).offset);
  }
  bool Shown(const std::string& text) const {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
  }
  std::string Journal() const { return ReadAllText(dir / "TALTUCHK.LOG"); }
  const std::vector<KeyCode> kChangeTo150 = Seq({"150", KeyEnter, "Y", KeyEnter});
  off_t sliceAt = 0;  // user 1's, where the board puts it
};

// A writer that takes no lock rewrites the slice between the write and its read-back:
// the test's file hook, at the read-back, runs it as a second process, so that it
// lands there every time. Its bytes stay; the screen and the shell say so, and the
// journal records what was found.
TEST_F(ChangeGuardSides, AWriterThatTakesNoLockIsLeftAloneAndReported) {
  const std::uint8_t foreign[5] = {0x11, 0x22, 0x33, 0x92, 0x10};  // balance 4242
  for (const bool screen : {true, false}) {
    SCOPED_TRACE(screen ? "the screen" : "--set");
    Write(TypicalBoard(6));
    std::filesystem::remove(dir / "TALTUCHK.LOG");
    const std::string inf = (dir / "USERS.INF").string();
    int readBacks = 0;
    const ScopedFileFaultInjector writer([&](FileOp op, const std::string&) {
      if (op == FileOp::ReadBack && readBacks++ == 0) {
        EXPECT_TRUE(RunInChild([&] {
          const int fd = ::open(inf.c_str(), O_WRONLY);
          if (fd < 0 || ::pwrite(fd, foreign, 5, sliceAt) != 5) ::_exit(1);
        }));
      }
      return 0;
    });
    std::vector<std::uint8_t> want = infBefore;
    std::copy(foreign, foreign + 5, want.begin() + sliceAt);
    if (screen) {
      std::vector<KeyCode> keys = kChangeTo150;
      keys.push_back(' ');
      keys.push_back(KeyEsc);
      EXPECT_EQ(Run(keys), 0);
      EXPECT_TRUE(Shown("( Changed )"));
      EXPECT_TRUE(Shown("Another writer changed this record right after it was written."));
      EXPECT_TRUE(Shown("Balance on disk now: 4242 Min."));
    } else {
      ::testing::internal::CaptureStdout();
      const int code = Run({}, {"--set", "1=150", dir.string()});
      const std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(code, 1);
      EXPECT_NE(out.find(": 10 -> 150 changed by another writer right after it was written (balance on disk now 4242)"),
                std::string::npos)
          << out;
    }
    EXPECT_EQ(readBacks, 1);
    EXPECT_EQ(Inf(), want) << "the other writer's bytes were not kept";
    const std::vector<std::string> lines = Lines(Journal());
    ASSERT_EQ(lines.size(), 2u) << Journal();
    EXPECT_EQ(Field(lines[1], "change"), Field(lines[0], "change"));
    EXPECT_EQ(Field(lines[1], "outcome"), "superseded");
    EXPECT_EQ(Field(lines[1], "superseded_by"), "1122339210");
  }
}

// Another run of this tool holds the user's private range (a real second process with
// an open-file-description write lock there): the change waits its 2 s, is refused
// with the reason, and the journal says so; once it is let go the change is written.
// (The screen's side is in tmux, tests/e2e_app.)
TEST_F(ChangeGuardSides, AChangeByAnotherRunHoldsTheUser) {
  const off_t privateRange = static_cast<off_t>(sliceAt + (std::int64_t{1} << 62));
  {
    LockHolder other((dir / "USERS.INF").c_str(), privateRange, 5, F_WRLCK, true);
    ASSERT_TRUE(other.Locked());
    TempDir scratch("taltu-out");
    const ProcessRun run = RunProcess({ProgramBinary(), "--set", "1=150", dir.string()}, scratch.Path());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(": 10 -> 150 refused: the user is being changed by another TaltuChk; nothing written\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Inf(), infBefore);
    const std::vector<std::string> lines = Lines(Journal());
    ASSERT_EQ(lines.size(), 2u) << Journal();
    EXPECT_EQ(Field(lines[1], "change"), Field(lines[0], "change"));
    EXPECT_EQ(Field(lines[1], "outcome"), "refused");
    EXPECT_EQ(Field(lines[1], "reason"), "the user is being changed by another TaltuChk");
  }
  TempDir scratch("taltu-out");
  const ProcessRun run = RunProcess({ProgramBinary(), "--set", "1=150", dir.string()}, scratch.Path());
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Inf()[sliceAt + 3], 150);
}

}  // namespace
}  // namespace taltu::testing
