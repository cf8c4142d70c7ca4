// A run of many changes beside programs that take no lock, over hundreds of rounds of
// the real binary: a writer rewriting every byte of the users' USERS.INF records but
// their names and slices keeps every byte it wrote; a file cut short under the run ends
// it with a report, never with a crash, and is never made longer again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/support/board_slice.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

struct Region {
  std::size_t start, length;
};

// Shared between the test and the writer process.
struct WriterState {
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> passes{0};      // completed passes over every region
  std::atomic<std::uint64_t> violations{0};  // bytes that did not hold what it wrote last
  std::atomic<bool> failed{false};           // could not open, read or write
};

std::uint8_t Pattern(std::uint64_t pass, std::size_t offset) {
  return static_cast<std::uint8_t>(pass * 31 + offset * 7 + 1);
}

// Each pass checks every region against what it wrote last, then writes the next
// pattern into it, one write per region; the pass after stop is the last. Only system
// calls here.
[[noreturn]] void WriterMain(const std::string& path, const std::vector<Region>& regions, const Bytes& original,
                             WriterState& state) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    state.failed = true;
    ::_exit(1);
  }
  std::vector<std::uint8_t> buffer;
  for (std::uint64_t pass = 0;; ++pass) {
    const bool last = state.stop.load();
    for (const Region& r : regions) {
      buffer.resize(r.length);
      if (::pread(fd, buffer.data(), r.length, static_cast<off_t>(r.start)) != static_cast<ssize_t>(r.length)) {
        state.failed = true;
        ::_exit(1);
      }
      for (std::size_t i = 0; i < r.length; ++i) {
        const std::uint8_t want = pass == 0 ? original[r.start + i] : Pattern(pass - 1, r.start + i);
        if (buffer[i] != want) ++state.violations;
        buffer[i] = Pattern(pass, r.start + i);
      }
      if (::pwrite(fd, buffer.data(), r.length, static_cast<off_t>(r.start)) != static_cast<ssize_t>(r.length)) {
        state.failed = true;
        ::_exit(1);
      }
    }
    state.passes = pass + 1;
    if (last) break;
  }
  ::close(fd);
  ::_exit(0);
}

std::vector<JournalEntry> EntriesOf(const std::string& journal) {
  std::vector<JournalEntry> entries;
  for (const NumberedJournalEntry& e : ParseJournal(journal).entries) entries.push_back(e.entry);
  return entries;
}

class BatchRace : public AppTest {};

TEST_F(BatchRace, AWriterWithoutLocksKeepsEveryByteItWritesBesideTheSlices) {
  constexpr std::uint32_t kUsers = 40;
  constexpr int kRounds = 200;
  Write(TypicalBoard(kUsers));
  const Bytes fresh = infBefore;
  const std::string infPath = (dir / "USERS.INF").string();
  const std::size_t recordSize = static_cast<std::size_t>(board.header.InfRecordSize);
  const std::size_t sliceOffset = static_cast<std::size_t>(TaltuEntryOf(board).AppDataOffset);

  // The writer owns each user's record but its name (which the run checks) and its
  // slice: the bytes right before and after every slice, and all between them.
  std::vector<Region> regions;
  Bytes want = fresh;
  for (std::uint32_t n = 1; n <= kUsers; ++n) {
    const Slice s = SliceOf(usersBefore, fresh, n);
    const std::size_t start = s.offset - sliceOffset;
    regions.push_back({start + 25, sliceOffset - 25});
    regions.push_back({s.offset + 5, recordSize - sliceOffset - 5});
    s.PutBalance(want, static_cast<std::int16_t>(s.Balance() + 1));
  }

  auto* state = static_cast<WriterState*>(
      ::mmap(nullptr, sizeof(WriterState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(state, MAP_FAILED);
  TempDir scratch("taltu-out");
  int interleaved = 0;  // rounds in which the writer went over its bytes while the run ran
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile(infPath, fresh);
    std::filesystem::remove(dir / "TALTUCHK.LOG");
    new (state) WriterState();
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) WriterMain(infPath, regions, fresh, *state);
    while (state->passes.load() == 0 && !state->failed.load()) ::usleep(50);

    const std::uint64_t passesBefore = state->passes.load();
    const ProcessRun run = RunProcess({ProgramBinary(), "--all", "--add", "+1", dir.string()}, scratch.Path());
    if (state->passes.load() > passesBefore) ++interleaved;
    state->stop = true;
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && !state->failed) << "the writer failed";

    ASSERT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_EQ(state->violations.load(), 0u) << "the run changed a byte of the writer's";
    // Every slice one more, the writer's bytes its last pattern, every other byte as it was.
    Bytes expected = want;
    const std::uint64_t lastPass = state->passes.load() - 1;
    for (const Region& r : regions) {
      for (std::size_t i = r.start; i < r.start + r.length; ++i) expected[i] = Pattern(lastPass, i);
    }
    ASSERT_EQ(Inf(), expected);
    const std::vector<JournalEntry> entries = EntriesOf(ReadAllText(dir / "TALTUCHK.LOG"));
    ASSERT_EQ(entries.size(), kUsers);
    for (const JournalEntry& e : entries) ASSERT_EQ(e.outcome, "");
  }
  ::munmap(state, sizeof(WriterState));
  EXPECT_GE(interleaved, kRounds / 4) << "too little interleaving";
}

void SleepMicroseconds(long us) {
  timespec pause{us / 1000000, (us % 1000000) * 1000};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

// Another program cuts USERS.INF short at a random point of the run. However it falls,
// the run ends by itself (a report of the file cut short, a refusal of the users it
// took away, or done before it), the file keeps the size it was cut to, and each slice
// left holds its old bytes or the new bytes its journal line names.
TEST(BatchTruncated, AFileCutShortUnderTheRunEndsItWithAReportAndStaysShort) {
  constexpr std::uint32_t kUsers = 2000;
  TempDir dir("taltu-cut");
  WriteBoard(dir.Path(), BoardOptions{kUsers, 3, false});
  const Bytes users = ReadAll(dir / "USERS");
  const Bytes original = ReadAll(dir / "USERS.INF");
  const std::string infPath = dir / "USERS.INF";
  const std::string journalPath = dir / "TALTUCHK.LOG";
  const std::size_t cutTo = original.size() * 2 / 3 + 11;
  std::vector<std::size_t> sliceAt(kUsers + 1, 0);
  for (std::uint32_t user = 1; user <= kUsers; ++user) sliceAt[user] = SliceOf(users, original, user).offset;
  TempDir scratch("taltu-out");

  // How long a whole run takes here, to spread the cuts over it.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProcess({ProgramBinary(), "--all", "--add", "+1", dir.Path()}, scratch.Path()).code, 0);
  const long runUs = std::max<long>(
      1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());

  std::mt19937 random(7);
  std::uniform_int_distribution<long> delay(0, runUs);
  std::map<int, int> endings;  // exit code -> rounds
  int cutDuring = 0;
  for (int round = 0; round < 200 && (round < 40 || cutDuring < 3); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile(infPath, original);
    std::filesystem::remove(journalPath);
    const std::string outPath = scratch / "stdout", errPath = scratch / "stderr";
    const pid_t pid = StartProcess({ProgramBinary(), "--all", "--add", "+1", dir.Path()}, outPath, errPath);
    ASSERT_GT(pid, 0);
    const long wait = delay(random);
    const pid_t cutter = ::fork();
    ASSERT_GE(cutter, 0);
    if (cutter == 0) {
      SleepMicroseconds(wait);
      ::_exit(::truncate(infPath.c_str(), static_cast<off_t>(cutTo)) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(cutter, &status, 0), cutter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const ProcessRun run = FinishProcess(pid, outPath, errPath);

    ASSERT_TRUE(run.code == 0 || run.code == 1 || run.code == 100 || run.code == 101)
        << "ended with " << run.code << ": " << run.err;
    ++endings[run.code];
    if (run.code >= 100) {
      // The run-time error report and the line that names the file.
      EXPECT_EQ(run.err.rfind("Runtime error " + std::to_string(run.code) + " at ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find("USERS.INF"), std::string::npos) << run.err;
    }
    if (run.code != 0) ++cutDuring;

    const Bytes inf = ReadAll(infPath);
    ASSERT_EQ(inf.size(), cutTo) << "made longer again";
    std::map<std::uint32_t, JournalEntry> lineOf;
    for (const JournalEntry& e : EntriesOf(std::filesystem::exists(journalPath) ? ReadAllText(journalPath) : "")) {
      if (e.outcome.empty()) lineOf[e.user] = e;
    }
    Bytes expected(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cutTo));
    for (std::uint32_t user = 1; user <= kUsers; ++user) {
      const std::size_t at = sliceAt[user];
      if (at + 5 > cutTo) continue;
      const Bytes before(original.begin() + at, original.begin() + at + 5);
      const Bytes now(inf.begin() + at, inf.begin() + at + 5);
      if (now == before) continue;
      const auto line = lineOf.find(user);
      ASSERT_NE(line, lineOf.end()) << "user " << user << " changed without its journal line";
      ASSERT_EQ(Bytes(line->second.newBytes.begin(), line->second.newBytes.end()), now) << "user " << user;
      std::copy(now.begin(), now.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
    ASSERT_EQ(inf, expected) << "only slices change";
  }
  std::string seen;
  for (const auto& [code, rounds] : endings) seen += " exit " + std::to_string(code) + ": " + std::to_string(rounds);
  EXPECT_GE(cutDuring, 3) << "the cuts fell among the run's work;" << seen;
}

}  // namespace
}  // namespace taltu::testing
