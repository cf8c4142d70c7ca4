// A change of every user at once (--all --add +1, journalled ahead, each user under its
// guard) as the real program in a child process, beside --list --csv of the same board:
// both in the same rounds, the order turned around every other round, the journal
// removed before each change so that every round journals the same lines. The ratio is
// the median of the round-by-round ratios.
//
//   bench_bulk TALTUCHK DIR [--runs N]     (DIR: a board the benchmark may change)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"

namespace {

using namespace taltu::bench;

constexpr double kListTarget = 5.0;  // at most this many times --list --csv

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_bulk TALTUCHK DIR [--runs N]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  int runs = 7;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
  }
  const std::string journal = dir + "/TALTUCHK.LOG";
  const std::vector<std::string> all = {program, "--all", "--add", "+1", dir};
  const std::vector<std::string> list = {program, "--list", "--csv", dir};
  std::vector<double> allMs, listMs;
  for (int r = -1; r < runs; ++r) {
    double a = 0, l = 0;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == (r % 2 == 0)) {
        std::remove(journal.c_str());
        const ChildRun run = RunChild(all, {true, {}});
        if (run.exitCode != 0) {
          std::fprintf(stderr, "bench_bulk: --all --add +1 ended with %d\n", run.exitCode);
          return 1;
        }
        a = run.milliseconds;
      } else {
        const ChildRun run = RunChild(list, {true, {}});
        if (run.exitCode != 0) {
          std::fprintf(stderr, "bench_bulk: --list --csv ended with %d\n", run.exitCode);
          return 1;
        }
        l = run.milliseconds;
      }
    }
    if (r >= 0) {
      allMs.push_back(a);
      listMs.push_back(l);
    }
  }
  std::remove(journal.c_str());
  const double ratio = PairedRatio(allMs, listMs);
  Row("--all --add +1, 65,535 users (journalled ahead)", Fixed(Median(allMs), 1) + " ms",
      Fixed(ratio, 2) + "x --list --csv (" + Fixed(Median(listMs), 1) + " ms)",
      "at most " + Fixed(kListTarget, 0) + "x --list --csv", Verdict(ratio <= kListTarget));
  return 0;
}
