// A run of many changes killed (SIGKILL) at random points, over many rounds of the real
// binary: whatever the point, each slice afterwards holds its old bytes or the new bytes
// its journal line names, no other byte of USERS.INF is touched, and every slice that
// changed has its line in the journal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>

#include "tests/app/binary_run.h"
#include "tests/support/board_slice.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tools/board_builder.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

constexpr std::uint32_t kUsers = 1000;

pid_t StartAll(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string program = ProgramBinary();
    ::execl(program.c_str(), program.c_str(), "--all", "--add", "+1", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

void SleepMicroseconds(long us) {
  timespec pause{us / 1000000, (us % 1000000) * 1000};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

TEST(BatchKill, EverySliceHoldsItsOldBytesOrItsJournalledNewOnes) {
  TempDir dir("taltu-kill");
  WriteBoard(dir.Path(), BoardOptions{kUsers, 3, false});
  const Bytes users = ReadAll(dir / "USERS");
  const Bytes original = ReadAll(dir / "USERS.INF");
  const std::string journalPath = dir / "TALTUCHK.LOG";
  std::vector<std::size_t> sliceAt(kUsers + 1, 0);
  for (std::uint32_t user = 1; user <= kUsers; ++user) sliceAt[user] = SliceOf(users, original, user).offset;

  // How long a whole run takes here (sanitizers or not), to spread the kills over it.
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  const pid_t whole = StartAll(dir.Path());
  ASSERT_EQ(::waitpid(whole, &status, 0), whole);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const long runUs = std::max<long>(
      1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());

  std::mt19937 random(24);
  int killedMidway = 0;
  // The writes are a short stretch of the run: after 40 rounds spread over all of it,
  // the kills close in on that stretch (a kill before every write moves the earliest
  // delay up, one after them all the latest down), so that a few fall among the writes.
  long earliest = 0, latest = runUs;
  for (int round = 0; round < 200 && (round < 40 || killedMidway < 3); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile(dir / "USERS.INF", original);
    std::filesystem::remove(journalPath);
    if (round < 40 || earliest >= latest) {
      earliest = 0;
      latest = runUs;
    }
    const long wait = std::uniform_int_distribution<long>(earliest, latest)(random);
    const pid_t pid = StartAll(dir.Path());
    SleepMicroseconds(wait);
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    const Bytes inf = ReadAll(dir / "USERS.INF");
    const std::string journal = std::filesystem::exists(journalPath) ? ReadAllText(journalPath) : "";
    const JournalContents contents = ParseJournal(journal);
    // The planned lines go in one append: a kill inside it can cut the last line only.
    for (const JournalLineProblem& p : contents.problems) EXPECT_EQ(p.number, contents.lines) << p.why;
    std::map<std::uint32_t, const JournalEntry*> lineOf;
    for (const NumberedJournalEntry& n : contents.entries) {
      EXPECT_TRUE(n.entry.outcome.empty()) << "no refusal on a board nobody else holds";
      EXPECT_EQ(n.entry.batch, contents.entries.front().entry.batch);
      lineOf[n.entry.user] = &n.entry;
    }
    Bytes expected = original;
    std::size_t changed = 0;
    for (std::uint32_t user = 1; user <= kUsers; ++user) {
      const auto at = static_cast<std::ptrdiff_t>(sliceAt[user]);
      const Bytes before(original.begin() + at, original.begin() + at + 5);
      const Bytes now(inf.begin() + at, inf.begin() + at + 5);
      if (now == before) continue;
      ++changed;
      const auto line = lineOf.find(user);
      ASSERT_NE(line, lineOf.end()) << "user " << user << " changed without its journal line";
      EXPECT_EQ(Bytes(line->second->oldBytes.begin(), line->second->oldBytes.end()), before) << "user " << user;
      ASSERT_EQ(Bytes(line->second->newBytes.begin(), line->second->newBytes.end()), now) << "user " << user;
      std::copy(now.begin(), now.end(), expected.begin() + at);
    }
    ASSERT_EQ(inf, expected) << "only slices change";
    if (changed > 0 && changed < lineOf.size()) ++killedMidway;
    if (round >= 40 && changed == 0) earliest = wait;
    if (round >= 40 && !lineOf.empty() && changed == lineOf.size()) latest = wait;
  }
  // The kills fell among the writes, not only before or after them.
  EXPECT_GE(killedMidway, 3);
}

}  // namespace
}  // namespace taltu::testing
