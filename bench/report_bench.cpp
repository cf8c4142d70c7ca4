// The reports over every user (--list in its three forms, --check), each as the real
// program in a child process, against the same bytes read by other programs: grep -c -F
// of a text no user has over USERS and USERS.INF (the files the reports read), and cat of
// both to /dev/null, the floor of reading them at all. All of them run in the same rounds,
// their output to /dev/null; each ratio is the median of the round-by-round ratios.
// Then each report's peak memory, and the system calls each makes per user (in process).
//
//   bench_report TALTUCHK DIR [--runs N] [--label TEXT]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/bench_common.h"
#include "platform/files.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/scripted_backend.h"

namespace {

using namespace taltu;
using namespace taltu::bench;

constexpr const char* kAbsentText = "QZXJV";
constexpr double kGrepTarget = 1.0;  // at most this many times grep
constexpr double kCatTarget = 4.0;   // at most this many times cat
constexpr long kMemoryTargetKiB = 8 * 1024;

// The system calls of one run in process, standard output sent to /dev/null.
std::uint64_t SystemCallsOf(const std::vector<std::string>& args) {
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, 1);
  ::close(null);
  const FileOperationCounts counts;
  ScriptedBackend backend;
  RunProgram(args, backend);
  const std::uint64_t calls = counts.SystemCalls();
  ::dup2(saved, 1);
  ::close(saved);
  return calls;
}

std::size_t UserCount(const std::string& dir) {
  const int fd = ::open((dir + "/USERS").c_str(), O_RDONLY | O_CLOEXEC);
  const off_t size = fd < 0 ? 0 : ::lseek(fd, 0, SEEK_END);
  if (fd >= 0) ::close(fd);
  return static_cast<std::size_t>(size / 400);
}

struct Report {
  std::string name;
  std::vector<std::string> options;
  std::size_t linesPerUser;  // lines of output besides the header
  std::size_t otherLines;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_report TALTUCHK DIR [--runs N] [--label TEXT]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  int runs = 15;
  std::string label;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (arg == "--label" && i + 1 < argc) label = argv[++i];
  }
  const std::size_t users = UserCount(dir);
  const std::string board = Thousands(users) + " users" + (label.empty() ? "" : ", " + label);
  const std::string usersFile = dir + "/USERS", infFile = dir + "/USERS.INF";

  const std::vector<Report> reports = {
      {"--list (text)", {"--list"}, 1, 1},
      {"--list --csv", {"--list", "--csv"}, 1, 1},
      {"--list --json", {"--list", "--json"}, 1, 0},
      {"--check", {"--check"}, 0, 1},
  };
  // What each report prints is checked once, read back, before any is timed.
  for (const Report& report : reports) {
    std::vector<std::string> args = {program};
    args.insert(args.end(), report.options.begin(), report.options.end());
    args.push_back(dir);
    const ChildRun run = RunChild(args);
    const std::size_t lines = static_cast<std::size_t>(std::count(run.output.begin(), run.output.end(), '\n'));
    if (run.exitCode != 0 || lines != users * report.linesPerUser + report.otherLines) {
      std::fprintf(stderr, "bench_report: %s ended with %d after %zu lines for %zu users\n", report.name.c_str(),
                   run.exitCode, lines, users);
      return 1;
    }
  }
  const std::vector<std::string> grep = {"grep", "-c", "-F", kAbsentText, usersFile, infFile};
  const ChildRun grepRun = RunChild(grep, {false, {"LC_ALL=C"}});
  if (grepRun.output != usersFile + ":0\n" + infFile + ":0\n") {
    std::fprintf(stderr, "bench_report: grep found the text (%s)\n", grepRun.output.c_str());
    return 1;
  }

  std::vector<Timed> commands;
  for (const Report& report : reports) {
    Timed t;
    t.argv = {program};
    t.argv.insert(t.argv.end(), report.options.begin(), report.options.end());
    t.argv.push_back(dir);
    commands.push_back(t);
  }
  const std::size_t grepAt = commands.size(), catAt = grepAt + 1;
  commands.push_back({grep, 1, kGrepOptions});  // grep's exit code when nothing matched
  commands.push_back({{"cat", usersFile, infFile}, 0, {true, {}}});
  const std::vector<std::vector<double>> times = RunRounds(commands, runs);

  const double grepMs = Median(times[grepAt]), catMs = Median(times[catAt]);
  const auto perUser = [users](std::uint64_t calls) {
    return Fixed(static_cast<double>(calls) / static_cast<double>(users), 3);
  };
  Row("grep -c -F over USERS and USERS.INF, " + board, Fixed(grepMs, 1) + " ms",
      "cat of both to /dev/null " + Fixed(catMs, 1) + " ms (" + Fixed(PairedRatio(times[grepAt], times[catAt]), 2) +
          "x cat)",
      "-", "-");
  long peak = 0;
  std::string peaks;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const double vsGrep = PairedRatio(times[i], times[grepAt]);
    const double vsCat = PairedRatio(times[i], times[catAt]);
    std::vector<std::string> inProcess = reports[i].options;
    inProcess.push_back(dir);
    Row(reports[i].name + ", " + board,
        Fixed(Median(times[i]), 1) + " ms (" + perUser(SystemCallsOf(inProcess)) + " file system calls per user)",
        Fixed(vsGrep, 2) + "x grep, " + Fixed(vsCat, 2) + "x cat",
        "at most " + Fixed(kGrepTarget, 1) + "x grep and " + Fixed(kCatTarget, 0) + "x cat",
        Verdict(vsGrep <= kGrepTarget && vsCat <= kCatTarget));
    const long kib = PeakKiBByTime(commands[i].argv);
    peak = std::max(peak, kib);
    peaks += (peaks.empty() ? "" : " / ") + Fixed(static_cast<double>(kib) / 1024.0, 1);
  }
  const long grepKiB = PeakKiBByTime(grep);
  Row("  peak memory, text / csv / json / --check", peaks + " MiB", "grep " + MiB(grepKiB), "under 8 MiB",
      Verdict(peak > 0 && peak < kMemoryTargetKiB));
  return 0;
}
