// --list --csv and --check over a large board, each run as the real program in a child
// process beside grep -c over the same USERS file, interleaved in the same run; the
// system calls of each, counted in process; the peak memory of each child.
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

std::string MiB(long kib) { return Fixed(static_cast<double>(kib) / 1024.0, 1) + " MiB"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_report TALTUCHK DIR [--runs N] [--label TEXT]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  int runs = 7;
  std::string label;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (arg == "--label" && i + 1 < argc) label = argv[++i];
  }
  const std::size_t users = UserCount(dir);
  const std::string board = std::to_string(users) + " users" + (label.empty() ? "" : ", " + label);
  const std::vector<std::string> list = {program, "--list", "--csv", dir};
  const std::vector<std::string> check = {program, "--check", dir};
  const std::vector<std::string> grep = {"grep", "-c", "QZXJV", dir + "/USERS"};

  // Page cache warm for everyone; then the three interleaved so that all see the same machine.
  RunChild(list);
  RunChild(check);
  RunChild(grep);
  std::vector<double> listMs, checkMs, grepMs;
  long listPeak = 0, checkPeak = 0;
  for (int r = 0; r < runs; ++r) {
    const ChildRun l = RunChild(list);
    const ChildRun c = RunChild(check);
    const ChildRun g = RunChild(grep);
    if (l.exitCode != 0 || c.exitCode != 0 || g.output != "0\n") {
      std::fprintf(stderr, "bench_report: unexpected results (list %d, check %d, grep %s)\n", l.exitCode,
                   c.exitCode, g.output.c_str());
      return 1;
    }
    const std::size_t rows = static_cast<std::size_t>(std::count(l.output.begin(), l.output.end(), '\n'));
    if (rows != users + 1) {
      std::fprintf(stderr, "bench_report: --list gave %zu lines for %zu users\n", rows, users);
      return 1;
    }
    listMs.push_back(l.milliseconds);
    checkMs.push_back(c.milliseconds);
    grepMs.push_back(g.milliseconds);
    listPeak = std::max(listPeak, l.peakKiB);
    checkPeak = std::max(checkPeak, c.peakKiB);
  }
  const double grepMedian = Median(grepMs);
  const auto perUser = [users](std::uint64_t calls) {
    return Fixed(static_cast<double>(calls) / static_cast<double>(users), 3);
  };
  const std::string listCalls = perUser(SystemCallsOf({"--list", "--csv", dir}));
  const std::string checkCalls = perUser(SystemCallsOf({"--check", dir}));
  const double listRatio = Median(listMs) / grepMedian;
  const double checkRatio = Median(checkMs) / grepMedian;
  Row("--list --csv, " + board, Fixed(Median(listMs), 1) + " ms (" + listCalls + " file system calls per user)",
      "grep -c " + Fixed(grepMedian, 1) + " ms; ratio " + Fixed(listRatio, 2) + "x", "within 3x grep",
      Verdict(listRatio <= 3.0));
  Row("--check, " + board, Fixed(Median(checkMs), 1) + " ms (" + checkCalls + " file system calls per user)",
      "grep -c " + Fixed(grepMedian, 1) + " ms; ratio " + Fixed(checkRatio, 2) + "x", "within 5x grep",
      Verdict(checkRatio <= 5.0));
  Row("  peak memory, --list --csv / --check", MiB(listPeak) + " / " + MiB(checkPeak), "-", "under 16 MiB",
      Verdict(listPeak < 16 * 1024 && checkPeak < 16 * 1024));
  return 0;
}
