// Shared by the benchmarks: timing, medians, child processes and the table row format
// that bench/run.sh prints.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace taltu::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// One row of the figures table: figure | ours | reference | target | verdict.
inline void Row(const std::string& figure, const std::string& ours, const std::string& reference,
                const std::string& target, const std::string& verdict) {
  std::printf("ROW|%s|%s|%s|%s|%s\n", figure.c_str(), ours.c_str(), reference.c_str(), target.c_str(),
              verdict.c_str());
  std::fflush(stdout);
}

inline std::string Verdict(bool met) { return met ? "met" : "NOT met"; }

struct ChildRun {
  int exitCode = -1;
  std::string output;  // standard output, unless it went to /dev/null
  double milliseconds = 0;
  long peakKiB = 0;  // the child's peak resident memory
};

struct ChildOptions {
  bool discardOutput = false;         // standard output to /dev/null rather than read back
  std::vector<std::string> setEnv;    // NAME=VALUE entries put before the inherited ones
};

// Runs argv (searched on PATH), timed from spawn to exit.
inline ChildRun RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : options.setEnv) env.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  ChildRun run;
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  if (rc != 0) {
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  if (pipeFds[0] >= 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.milliseconds = Milliseconds(Clock::now() - start);
  run.peakKiB = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// grep as the reference: the C locale, so that the figure does not hang on the
// machine's locale.
inline const ChildOptions kGrepOptions{true, {"LC_ALL=C"}};

// A command of a paired run: what it runs and the exit code every run must give.
struct Timed {
  std::vector<std::string> argv;
  int exitCode = 0;
  ChildOptions options{true, {}};
};

// Every command once per round, after one warm-up round; the order turns around every
// other round (A B C, C B A, ...) so that none is always first after the others. Gives
// each command's times, round by round. A wrong exit code ends the benchmark.
inline std::vector<std::vector<double>> RunRounds(const std::vector<Timed>& commands, int rounds) {
  std::vector<std::vector<double>> times(commands.size());
  for (int r = -1; r < rounds; ++r) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::size_t i = r % 2 == 0 ? k : commands.size() - 1 - k;
      const ChildRun run = RunChild(commands[i].argv, commands[i].options);
      if (run.exitCode != commands[i].exitCode) {
        std::fprintf(stderr, "bench: %s ended with %d, not %d\n", commands[i].argv[0].c_str(), run.exitCode,
                     commands[i].exitCode);
        std::exit(1);
      }
      if (r >= 0) times[i].push_back(run.milliseconds);
    }
  }
  return times;
}

// The median of the round-by-round ratios a[i] / b[i].
inline double PairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(b[i] > 0 ? a[i] / b[i] : 0);
  return Median(ratios);
}

// Peak resident memory in KiB of one run, as /usr/bin/time -f %M reports it.
inline long PeakKiBByTime(const std::vector<std::string>& argv) {
  char path[] = "/tmp/taltu-bench-time-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", path};
  timed.insert(timed.end(), argv.begin(), argv.end());
  RunChild(timed, {true, {}});
  long kib = -1;
  if (std::FILE* f = std::fopen(path, "r")) {
    // The last line: /usr/bin/time puts a line about a non-zero exit before it.
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) kib = std::atol(line);
    std::fclose(f);
  }
  ::unlink(path);
  return kib;
}

inline std::string MiB(long kib) { return Fixed(static_cast<double>(kib) / 1024.0, 1) + " MiB"; }

inline std::string Thousands(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

}  // namespace taltu::bench
