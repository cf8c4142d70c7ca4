// A run of many changes guards its users in groups (one set of locks for many slices
// side by side); a second process holding a lock in the middle of a group, as the board
// or another run of this tool would, costs only the user it holds: the group falls back
// to each user's own guard, that user waits out its patience and is refused (or is
// written once the lock is let go), and every other user is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/platform/second_process.h"
#include "tests/support/board_slice.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

constexpr std::uint16_t kUsers = 40;
constexpr std::uint16_t kHeld = 21;  // in the middle of the first group

class BatchGuard : public AppTest {
 protected:
  std::vector<JournalEntry> JournalEntries() const {
    std::vector<JournalEntry> entries;
    const JournalContents contents = ParseJournal(ReadAllText(dir / "TALTUCHK.LOG"));
    EXPECT_TRUE(contents.problems.empty());
    for (const auto& e : contents.entries) entries.push_back(e.entry);
    return entries;
  }
};

struct HeldCase {
  const char* what;
  const char* file;
  std::int64_t start;  // from the held user's slice (USERS.INF) or record (USERS)
  std::int64_t length;
  bool ofd;  // an open-file-description lock, as another run of this tool takes
  const char* refusal;  // nothing: let go within the patience, so written
  bool letGo;
};

TEST_F(BatchGuard, ALockInTheMiddleOfAGroupCostsOnlyItsUser) {
  const HeldCase cases[] = {
      {"the board write-locks the slice", "USERS.INF", 0, 5, false, "the user's record is in use by the board", false},
      {"the board write-locks part of the USERS record", "USERS", 100, 10, false,
       "the user's record is in use by the board", false},
      {"another run holds the private range", "USERS.INF", std::int64_t{1} << 62, 5, true,
       "the user is being changed by another TaltuChk", false},
      {"another application's bytes beside the slice", "USERS.INF", 5, 3, false, nullptr, false},
      {"the slice's lock let go within the patience", "USERS.INF", 0, 5, false, nullptr, true},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write(TypicalBoard(kUsers));
    std::filesystem::remove(dir / "TALTUCHK.LOG");
    const Slice held = SliceOf(usersBefore, infBefore, kHeld);
    const std::int64_t base = std::string(c.file) == "USERS" ? (kHeld - 1) * 400 : static_cast<std::int64_t>(held.offset);
    LockHolder holder((dir / c.file).c_str(), static_cast<off_t>(base + c.start), static_cast<off_t>(c.length),
                      F_WRLCK, c.ofd);
    ASSERT_TRUE(holder.Locked());
    if (c.letGo) holder.Release(30, false);  // 300 ms into the run

    TempDir scratch("taltu-out");
    const ProcessRun run = RunProcess({ProgramBinary(), "--all", "--add", "+1", dir.string()}, scratch.Path());
    holder.Release(0);

    const bool refused = c.refusal != nullptr;
    EXPECT_EQ(run.code, refused ? 1 : 0) << run.err;
    std::vector<std::uint8_t> want = infBefore;
    for (std::uint16_t n = 1; n <= kUsers; ++n) {
      const Slice s = SliceOf(usersBefore, infBefore, n);
      if (!(refused && n == kHeld)) s.PutBalance(want, static_cast<std::int16_t>(s.Balance() + 1));
    }
    EXPECT_EQ(Inf(), want);
    EXPECT_EQ(Users(), usersBefore);

    // Every user's planned line, then one refusal for the held user alone.
    const std::vector<JournalEntry> entries = JournalEntries();
    ASSERT_EQ(entries.size(), kUsers + (refused ? 1u : 0u));
    for (std::size_t i = 0; i < kUsers; ++i) EXPECT_EQ(entries[i].outcome, "") << i;
    if (refused) {
      const JournalEntry& last = entries.back();
      EXPECT_EQ(last.user, kHeld);
      EXPECT_EQ(last.outcome, "refused");
      EXPECT_EQ(last.reason, c.refusal);
      EXPECT_EQ(last.id, entries[kHeld - 1].id);
      EXPECT_NE(run.out.find(": " + std::to_string(kHeld * 10) + " -> " + std::to_string(kHeld * 10 + 1) +
                             " refused: " + c.refusal + "; nothing written\n"),
                std::string::npos)
          << run.out;
    }
    EXPECT_EQ(run.out.find("refused", run.out.find("refused") + 1), std::string::npos) << run.out;
  }
}

// A board that keeps write-locking slices here and there for a moment, as doors do
// around their updates, while the run changes every user: the groups it meets keep
// falling back to each user's guard, which waits the lock out. Every round, every
// user is written once, and no other byte changes.
TEST_F(BatchGuard, SlicesLockedForAMomentAreWaitedFor) {
  Write(TypicalBoard(kUsers));
  std::vector<off_t> slices;
  for (std::uint16_t n = 1; n <= kUsers; ++n) slices.push_back(static_cast<off_t>(SliceOf(usersBefore, infBefore, n).offset));
  const std::vector<std::uint8_t> fresh = infBefore;
  std::vector<std::uint8_t> want = infBefore;
  for (std::uint16_t n = 1; n <= kUsers; ++n) {
    const Slice s = SliceOf(usersBefore, infBefore, n);
    s.PutBalance(want, static_cast<std::int16_t>(s.Balance() + 1));
  }
  const std::string inf = (dir / "USERS.INF").string();
  TempDir scratch("taltu-out");
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile(dir / "USERS.INF", fresh);
    std::filesystem::remove(dir / "TALTUCHK.LOG");
    const pid_t door = ::fork();
    ASSERT_GE(door, 0);
    if (door == 0) {
      // Only system calls here; ended by SIGKILL.
      const int fd = ::open(inf.c_str(), O_RDWR);
      unsigned pick = static_cast<unsigned>(round) * 2654435761u;
      for (;;) {
        pick = pick * 1103515245u + 12345u;
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = slices[(pick >> 8) % slices.size()];
        range.l_len = 5;
        if (fd >= 0 && ::fcntl(fd, F_SETLKW, &range) == 0) {
          ::usleep(300);
          range.l_type = F_UNLCK;
          ::fcntl(fd, F_SETLK, &range);
        }
        ::usleep(200);
      }
    }
    const ProcessRun run = RunProcess({ProgramBinary(), "--all", "--add", "+1", dir.string()}, scratch.Path());
    ::kill(door, SIGKILL);
    ::waitpid(door, nullptr, 0);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_EQ(Inf(), want);
    ASSERT_EQ(JournalEntries().size(), kUsers);
  }
}

}  // namespace
}  // namespace taltu::testing
