// The fixed cost of a run: --check on a board of one user, as the real program in a child
// process, beside a process that only opens and reads the same files (cat of every file
// of the board to /dev/null) and one that does nothing at all (true), in the same rounds.
//
//   bench_fixed TALTUCHK DIR [--runs N]      (DIR: a board of one user, nothing else in it)
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"

namespace {

using namespace taltu::bench;

constexpr double kCatTarget = 2.0;

// The board's files: what --check on a one-user board opens (USERS, USERS.INF, its
// index file).
std::vector<std::string> FilesOf(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return files;
  while (const dirent* e = ::readdir(d)) {
    const std::string path = dir + "/" + e->d_name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
  }
  ::closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_fixed TALTUCHK DIR [--runs N]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  int runs = 31;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
  }
  std::vector<std::string> cat = {"cat"};
  const std::vector<std::string> files = FilesOf(dir);
  cat.insert(cat.end(), files.begin(), files.end());
  const std::vector<Timed> commands = {
      {{program, "--check", dir}, 0, {true, {}}},
      {cat, 0, {true, {}}},
      {{"true"}, 0, {true, {}}},
  };
  const auto times = RunRounds(commands, runs);
  const double vsCat = PairedRatio(times[0], times[1]);
  Row("Fixed cost: --check, 1 user", Fixed(Median(times[0]), 2) + " ms",
      "cat of its " + std::to_string(files.size()) + " files " + Fixed(Median(times[1]), 2) + " ms (" +
          Fixed(vsCat, 2) + "x), true " + Fixed(Median(times[2]), 2) + " ms (" +
          Fixed(PairedRatio(times[0], times[2]), 2) + "x)",
      "within 2x cat", Verdict(vsCat <= kCatTarget));
  return 0;
}
