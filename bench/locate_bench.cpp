// Locate Text's full scan (a text no user has), timed in process through the whole
// program over the scripted console: the scan alone, its system calls, and the floor of
// the machine (the reads that any scan of this board must make). Beside it grep -F -c of
// the same text over the same USERS file, for scale only: the whole-session figure
// against grep is bench/session.py's.
//
//   bench_locate DIR [--runs N] [--target]     figures for the board in DIR
//   bench_locate --write-ordered DIR N         writes a board of N users whose USERS.INF
//                                              records lie in user order
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/bench_common.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/scripted_backend.h"
#include "tools/board_builder.h"

namespace {

using namespace taltu;
using namespace taltu::bench;

// Upper case, as the field makes every input; no generated name, city or comment has it.
constexpr const char* kAbsentText = "QZXJV";

struct LocateRun {
  double milliseconds = 0;
  std::uint64_t reads = 0;        // logical reads during the search
  std::uint64_t systemCalls = 0;  // what they cost the system
  int tones = 0;
};

// One whole program run: banner key, Alt-L, the text, Enter (the search), Esc, Esc.
// The search lasts from the wait that takes Enter to the next wait.
LocateRun RunLocate(const std::string& dir) {
  ScriptedBackend backend;
  backend.Feed({' ', KeyAltL});
  backend.FeedText(kAbsentText);
  backend.Feed({KeyEnter, KeyEsc, KeyEsc});
  Clock::time_point before, after;
  FileOperationCounts counts;
  LocateRun run;
  backend.onKeyWait = [&] {
    if (backend.KeysLeft() == 3) {
      counts.Restart();
      before = Clock::now();
    } else if (backend.KeysLeft() == 2) {
      after = Clock::now();
      run.reads = counts.Of(FileOp::Read);
      run.systemCalls = counts.SystemCalls();
    }
  };
  const int code = RunProgram({dir}, backend);
  if (code != 0) {
    std::fprintf(stderr, "bench_locate: the program ended with %d on %s\n", code, dir.c_str());
    std::exit(1);
  }
  run.milliseconds = Milliseconds(after - before);
  run.tones = backend.CountTones(220, 100);
  return run;
}

std::int32_t ReadI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Where each user's USERS.INF record starts, in user order (-1: none).
std::vector<std::int64_t> InfPositions(const std::string& dir) {
  const std::vector<std::uint8_t> users = testing::ReadAll(dir + "/USERS");
  const std::vector<std::uint8_t> inf = testing::ReadAll(dir + "/USERS.INF");
  std::vector<std::int64_t> positions;
  if (inf.size() < 16) return positions;
  const std::int64_t appCount = inf[10] | inf[11] << 8;
  const std::int64_t recordSize = ReadI32(&inf[12]);
  for (std::size_t at = 0; at + 400 <= users.size(); at += 400) {
    const std::int32_t r = ReadI32(&users[at + 385]);
    positions.push_back(r >= 1 ? (r - 1) * recordSize + appCount * 34 + 16 : -1);
  }
  return positions;
}

// The floor: USERS read whole in 64 KiB reads, and, when positions are given, one read
// of 64 bytes at each user's USERS.INF record, in user order.
double FloorMilliseconds(const std::string& dir, const std::vector<std::int64_t>* positions) {
  const int users = ::open((dir + "/USERS").c_str(), O_RDONLY | O_CLOEXEC);
  const int inf = ::open((dir + "/USERS.INF").c_str(), O_RDONLY | O_CLOEXEC);
  static std::uint8_t buffer[65536];
  const auto start = Clock::now();
  off_t at = 0;
  ssize_t n;
  while ((n = ::pread(users, buffer, sizeof buffer, at)) > 0) at += n;
  if (positions != nullptr) {
    for (std::int64_t p : *positions) {
      if (p >= 0 && ::pread(inf, buffer, 64, static_cast<off_t>(p)) < 0) break;
    }
  }
  const double ms = Milliseconds(Clock::now() - start);
  ::close(users);
  ::close(inf);
  return ms;
}

int WriteOrdered(const std::string& dir, std::uint32_t users) {
  SampleBoard board = MakeSampleBoard({users, 1});
  // Move every user's USERS.INF record to the slot of its user number; the records of
  // former users follow.
  const std::size_t size = static_cast<std::size_t>(board.header.InfRecordSize);
  std::vector<std::uint8_t> ordered(board.infRecords.size());
  std::vector<bool> taken(board.infRecords.size() / size, false);
  for (std::uint32_t n = 1; n <= users; ++n) {
    const std::size_t from = static_cast<std::size_t>(board.users[n - 1].InfRecordNumber - 1);
    std::memcpy(&ordered[(n - 1) * size], &board.infRecords[from * size], size);
    taken[from] = true;
    board.users[n - 1].InfRecordNumber = static_cast<std::int32_t>(n);
  }
  std::size_t next = users;
  for (std::size_t r = 0; r < taken.size(); ++r) {
    if (!taken[r]) std::memcpy(&ordered[next++ * size], &board.infRecords[r * size], size);
  }
  board.infRecords = std::move(ordered);
  WriteBoard(dir, board);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-ordered") {
    return WriteOrdered(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_locate DIR [--runs N] [--target] [--label TEXT]\n");
    return 2;
  }
  const std::string dir = argv[1];
  int runs = 7;
  bool target = false;
  std::string label;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (arg == "--target") target = true;
    else if (arg == "--label" && i + 1 < argc) label = argv[++i];
  }

  const std::vector<std::int64_t> positions = InfPositions(dir);
  const std::size_t users = positions.size();
  const std::string name = "Locate, " + Thousands(users) + " users" + (label.empty() ? "" : ", " + label);

  // Page cache warm for everyone, then the runs interleaved so that both see the same
  // machine.
  RunLocate(dir);
  RunChild({"grep", "-F", "-c", kAbsentText, dir + "/USERS"});
  std::vector<double> ours, grep, naive, floorUsers, floorAll;
  LocateRun last;
  for (int r = 0; r < runs; ++r) {
    last = RunLocate(dir);
    ours.push_back(last.milliseconds);
    const ChildRun g = RunChild({"grep", "-F", "-c", kAbsentText, dir + "/USERS"});
    if (g.output != "0\n") {
      std::fprintf(stderr, "bench_locate: grep found the text (%s)\n", g.output.c_str());
      return 1;
    }
    grep.push_back(g.milliseconds);
    {
      const ScopedReadAhead off(false);
      naive.push_back(RunLocate(dir).milliseconds);
    }
    floorUsers.push_back(FloorMilliseconds(dir, nullptr));
    floorAll.push_back(FloorMilliseconds(dir, &positions));
  }
  if (last.tones != 2 || last.reads < users) {
    std::fprintf(stderr, "bench_locate: the search did not examine every user (%d tones, %llu reads)\n",
                 last.tones, static_cast<unsigned long long>(last.reads));
    return 1;
  }

  const double ms = Median(ours), grepMs = Median(grep), naiveMs = Median(naive);
  const double ratio = ms / grepMs;
  // The scan alone, inside the process: no start-up, so no fair match for grep as a whole
  // process (the whole session is session.py's figure, and its target). USERS goes in
  // blocks of 326 records: some 200 system calls for the whole board.
  Row(name + ", the scan inside the process", Fixed(ms, 1) + " ms (" + Thousands(last.systemCalls) + " system calls)",
      "grep -F -c as a whole process " + Fixed(grepMs, 1) + " ms", target ? "within 2x grep" : "-",
      target ? Verdict(ratio <= 2.0) : "-");
  Row("  same, read-ahead off", Fixed(naiveMs, 1) + " ms", Fixed(naiveMs / ms, 2) + "x the scan with it", "-", "-");
  Row("  floor: USERS read whole", Fixed(Median(floorUsers), 1) + " ms", "64 KiB reads", "-", "-");
  Row("  floor: + each user's USERS.INF record", Fixed(Median(floorAll), 1) + " ms",
      "one read each, in user order", "-", "-");
  return 0;
}
