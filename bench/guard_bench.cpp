// How long a change holds its guard (the three locks): from the last lock taken to its
// release, around the check, the write and the read-back, never a disk flush. Measured
// in process over many saves of one user of a sample board, as --set makes them; beside
// it, a whole --set run in process, journal off, the sync of USERS.INF after the release
// included.
//
//   bench_guard DIR [--saves N]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/bench_common.h"
#include "tests/support/scripted_backend.h"
#include "userbase/board.h"
#include "userbase/safe_save.h"
#include "userbase/user_loading.h"

namespace {

using namespace taltu;
using namespace taltu::bench;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_guard DIR [--saves N]\n");
    return 2;
  }
  const std::string dir = argv[1];
  int saves = 500;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--saves") saves = std::atoi(argv[i + 1]);
  }

  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, 1);
  ::close(null);
  std::vector<double> held, whole;
  int failed = 0;
  for (int i = 0; i < saves; ++i) {
    ScriptedBackend backend;
    const auto start = Clock::now();
    const int code = RunProgram({"--no-journal", "--set", "1=" + std::to_string(i % 2 ? 100 : 200), dir}, backend);
    whole.push_back(Microseconds(Clock::now() - start));
    if (code != 0) ++failed;
  }
  // The guard alone, from saves on the board opened as --set opens it.
  BoardPaths paths;
  paths.users = dir + "/USERS";
  paths.inf = dir + "/USERS.INF";
  paths.indexPrefix = dir + "/PCBNDX.";
  BoardOpening opening = OpenBoard(paths, Access::ReadWrite);
  if (opening.problem) {
    std::fprintf(stderr, "bench_guard: %s\n", opening.problem->message.c_str());
    return 1;
  }
  Board& board = opening.board;
  for (int i = 0; i < saves; ++i) {
    const LoadedUser user = LoadUser(board, 1);
    const auto balance = static_cast<std::int16_t>(i % 2 ? 100 : 200);
    const SaveOutcome outcome = SafeSave(board, RequestFor(board, user, balance, "set"), SaveSettings{});
    if (outcome.result != SaveResult::Written) {
      ++failed;
      continue;
    }
    held.push_back(std::chrono::duration<double, std::micro>(outcome.guardHeld).count());
  }
  CloseBoard(board);
  ::dup2(saved, 1);
  ::close(saved);
  if (failed > 0) {
    std::fprintf(stderr, "bench_guard: %d of %d saves not written\n", failed, 2 * saves);
    return 1;
  }
  Row("Guard held per change (" + std::to_string(saves) + " --set saves)",
      Fixed(Median(held), 1) + " µs median, " + Fixed(Percentile(held, 0.99), 1) + " µs p99",
      "whole --set run in process " + Fixed(Median(whole) / 1000.0, 2) + " ms", "under 1 ms", Verdict(Percentile(held, 0.99) < 1000));
  return 0;
}
