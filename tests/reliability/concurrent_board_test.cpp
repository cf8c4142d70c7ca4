// A board writing at the same time: a second process keeps rewriting other users'
// USERS.INF records and the bytes right before and after the Taltu slices that the
// tool edits, checking each time that nobody else touched them, while the tool saves
// balances again and again. The tool's writes must be exactly its five bytes each.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/app/app_fixture.h"
#include "tests/support/file_test_hooks.h"
#include "userbase/board.h"
#include "userbase/inf_format.h"

namespace taltu::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Region {
  std::size_t start, length;
};

// Shared between the test and the writer process.
struct WriterState {
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> passes{0};      // completed passes over every region
  std::atomic<std::uint64_t> violations{0};  // times a region did not hold what it last wrote
  std::atomic<std::uint64_t> firstViolation{~0ull};
  std::atomic<bool> failed{false};            // could not open, read or write
};

std::uint8_t Pattern(std::uint64_t pass, std::size_t offset) {
  return static_cast<std::uint8_t>(pass * 31 + offset * 7 + 1);
}

// The writer: each pass checks every region against what it wrote last, then writes
// the next pattern into it, one write per region.
[[noreturn]] void WriterMain(const std::string& path, const std::vector<Region>& regions,
                             const std::vector<std::uint8_t>& original, WriterState& state) {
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
        if (buffer[i] != want) {
          if (state.violations++ == 0) state.firstViolation = r.start + i;
        }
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

class ConcurrentBoard : public AppTest {};

TEST_F(ConcurrentBoard, SavesChangeExactlyTheirFiveBytes) {
  constexpr int kUsers = 4;     // the tool edits users 1-4
  constexpr int kRounds = 60;   // each saved this many times
  Write(TypicalBoard(12));
  const std::string infPath = (dir / "USERS.INF").string();
  const std::size_t dataStart = InfDataStartOf(board);
  const std::size_t recordSize = static_cast<std::size_t>(board.header.InfRecordSize);
  const std::size_t records = board.infRecords.size() / recordSize;
  const std::size_t sliceOffset = static_cast<std::size_t>(TaltuEntryOf(board).AppDataOffset);

  std::map<std::size_t, int> sliceOfUser;  // slice position -> user
  std::vector<bool> toolRecord(records + 1, false);
  for (int n = 1; n <= kUsers; ++n) {
    const auto r = static_cast<std::size_t>(board.users[n - 1].InfRecordNumber);
    toolRecord[r] = true;
    sliceOfUser[dataStart + (r - 1) * recordSize + sliceOffset] = n;
  }
  // The writer owns every other user's record and 8 bytes on either side of each slice.
  std::vector<Region> regions;
  for (std::size_t r = 1; r <= records; ++r) {
    if (!toolRecord[r]) regions.push_back({dataStart + (r - 1) * recordSize, recordSize});
  }
  for (const auto& [pos, user] : sliceOfUser) {
    regions.push_back({pos - 8, 8});
    regions.push_back({pos + 5, 8});
  }

  // Each round visits the users up and then back down, typing a new balance for each.
  auto balance = [](int round, int user) { return static_cast<std::int16_t>(-3000 + round * 97 + user * 11); };
  std::vector<KeyCode> keys;
  int saves = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int step = 0; step < kUsers; ++step) {
      const int user = round % 2 == 0 ? step + 1 : kUsers - step;
      const auto more = Seq({std::to_string(balance(round, user)), KeyEnter, "Y", KeyEnter});
      keys.insert(keys.end(), more.begin(), more.end());
      // The field is offered again after a save; the last user of a round stays.
      if (step + 1 < kUsers) keys.push_back(round % 2 == 0 ? KeyPgDn : KeyPgUp);
      ++saves;
    }
  }
  keys.push_back(KeyEsc);

  auto* state = static_cast<WriterState*>(
      ::mmap(nullptr, sizeof(WriterState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(state, MAP_FAILED);
  new (state) WriterState();
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) WriterMain(infPath, regions, infBefore, *state);

  // At every key wait: the writer has made progress since the last one (so the two
  // really interleave), and every slice holds what the tool last wrote into it.
  std::map<std::size_t, std::vector<std::uint8_t>> written;  // slice position -> bytes
  std::vector<std::size_t> writePositions;
  bool savePending = false;  // the balance in memory is the new one once the save is done
  session = std::make_unique<Session>();
  const ScopedFileFaultInjector injector([&](FileOp op, const std::string&) {
    if (op == FileOp::Write) {
      writePositions.push_back(static_cast<std::size_t>(session->board.inf.Position()));
      savePending = true;
    }
    return 0;
  });
  const int reader = ::open(infPath.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::uint64_t seenPasses = 0;
  int sliceMismatches = 0;
  bool writerStalled = false;
  backend.onKeyWait = [&] {
    if (savePending) {
      const auto bytes = EncodeTimeBankRecord(session->user.bank);
      written[static_cast<std::size_t>(session->user.bankPos)].assign(bytes.begin(), bytes.end());
      savePending = false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (state->passes.load() == seenPasses && !state->failed && Clock::now() < deadline) {
      std::this_thread::yield();
    }
    if (state->passes.load() == seenPasses) writerStalled = true;
    seenPasses = state->passes.load();
    for (const auto& [pos, bytes] : written) {
      std::uint8_t now[5];
      if (::pread(reader, now, 5, static_cast<off_t>(pos)) != 5 ||
          !std::equal(bytes.begin(), bytes.end(), now)) {
        ++sliceMismatches;
      }
    }
  };
  backend.Feed({' '});
  for (KeyCode k : keys) backend.Feed({k});
  const int code = RunProgram({dir.string()}, backend, *session);
  ::close(reader);

  state->stop = true;
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && !state->failed) << "the writer failed";

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(writerStalled);
  EXPECT_GT(state->passes.load(), static_cast<std::uint64_t>(saves)) << "too little interleaving";
  EXPECT_EQ(state->violations.load(), 0u)
      << "the tool changed a byte of the board's at " << state->firstViolation.load();
  EXPECT_EQ(sliceMismatches, 0) << "a slice did not hold the tool's last write";
  EXPECT_EQ(writePositions.size(), static_cast<std::size_t>(saves));
  for (std::size_t pos : writePositions) EXPECT_EQ(sliceOfUser.count(pos), 1u) << "write at " << pos;

  // Afterwards: the writer's bytes hold its last pattern, each slice the bytes read
  // with the last balance typed, and every other byte is as it was.
  const std::uint64_t lastPass = state->passes.load() - 1;
  std::vector<std::uint8_t> expected = infBefore;
  for (const Region& r : regions) {
    for (std::size_t i = r.start; i < r.start + r.length; ++i) expected[i] = Pattern(lastPass, i);
  }
  for (const auto& [pos, user] : sliceOfUser) {
    const int lastRound = kRounds - 1;
    const std::int16_t last = balance(lastRound, user);
    expected[pos + 3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(last) & 0xFF);
    expected[pos + 4] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(last) >> 8);
  }
  const std::vector<std::uint8_t> after = Inf();
  ASSERT_EQ(after.size(), expected.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i], expected[i]) << "USERS.INF byte " << i;
  }
  EXPECT_EQ(Users(), usersBefore);
  ::munmap(state, sizeof(WriterState));
}

}  // namespace
}  // namespace taltu::testing
