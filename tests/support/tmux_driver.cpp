/*
 * Runs a program in a tmux server of its own, so that a test can type keys, read the pane and
 * learn the exit status. The constructor writes a wrapper script and a configuration into a new
 * directory, starts a watchdog and then the server. The wrapper leaves the program's pid and
 * status in files there, which Pid and WaitForExit poll. The destructor stops the server and
 * removes the directory before it dismisses the watchdog, which does that clean-up itself if the
 * test process dies first.
 */
#include "tests/support/tmux_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/file_bytes.h"

extern char** environ;

namespace taltu::e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr milliseconds kPollInterval{20};

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string ShellQuote(std::string_view s) {
  std::string out = "'";
  for (char ch : s) {
    if (ch == '\'') out += "'\\''";
    else out.push_back(ch);
  }
  return out + "'";
}

// Runs a program without a shell: standard input from /dev/null, standard output
// collected, standard error collected into *err.
int Run(const std::vector<std::string>& argv, std::string* out, std::string* err) {
  // The result is the exit code, 127 if the program cannot be executed, or -1 if a pipe or fork
  // fails or a signal ends the program. O_CLOEXEC keeps the pipe ends out of other programs
  // started meanwhile; dup2 clears it for the child's descriptors 1 and 2.
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return -1;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child's environment: no TMUX (the tests may run inside tmux themselves).
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0) envStrings.emplace_back(*e);
  }
  std::vector<char*> env;
  for (std::string& e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);

  // The argument and environment arrays are finished before the fork, so the child need not
  // allocate: a heap lock held by another thread at that moment would stay locked in the child.
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execvpe(args[0], args.data(), env.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads could not reach end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  std::string collected[2];
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    // Both pipes are drained together, since a child blocked on one full pipe would never close
    // the other.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd >= 0 && fds[k].revents != 0) {
        char buffer[4096];
        const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
        if (n > 0) {
          collected[k].append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          close(fds[k].fd);
          // poll ignores negative descriptors, so the closed pipe drops out of the set.
          fds[k].fd = -1;
          --open;
        }
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out != nullptr) *out = collected[0];
  if (err != nullptr) *err = collected[1];
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pid separates processes, the counter separates sessions within one process, and the random
// part guards against leftovers under a reused pid.
std::string UniqueName() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  return "taltu-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(rd() % 1000000);
}

// The inner shell writes its own pid and then becomes the program through exec, so the pid is the
// program's. The outer shell stays to record the status, which is 128 plus the signal number after
// a signal, such as 137 for SIGKILL. Writing to a .tmp file and renaming it means a polling reader
// never sees a half-written file.
constexpr const char* kWrapper =
    "#!/bin/sh\n"
    "# Records the program's pid and exit status for the test; $1 is the directory.\n"
    "d=$1; shift\n"
    "if [ -n \"$TALTU_E2E_STDERR\" ]; then exec 2>\"$d/stderr\"; fi\n"
    "sh -c 'echo $$ > \"$0/pid.tmp\" && mv \"$0/pid.tmp\" \"$0/pid\"; exec \"$@\"' \"$d\" \"$@\"\n"
    "echo $? > \"$d/status.tmp\" && mv \"$d/status.tmp\" \"$d/status\"\n";

// remain-on-exit keeps the pane after the program ends, so its last screen can still be captured.
// The status line is off because it would take a row from the pane, leaving 24 of 25.
constexpr const char* kConfig =
    "set -s escape-time 0\n"
    "set -g remain-on-exit on\n"
    "set -g remain-on-exit-format \"\"\n"
    "set -g status off\n"
    "set -g history-limit 0\n";

}  // namespace

bool TmuxSession::Available() {
  std::string out;
  return Run({"tmux", "-V"}, &out, nullptr) == 0;
}

TmuxSession::TmuxSession(std::vector<std::string> argv) : TmuxSession(std::move(argv), Options{}) {}

TmuxSession::TmuxSession(std::vector<std::string> argv, Options options) : socketName_(UniqueName()) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / socketName_;
  // An existing directory also gives false, so one that this session did not make is neither used
  // nor recorded for removal.
  if (!std::filesystem::create_directory(dir, ec)) {
    error_ = "cannot create " + dir.string();
    return;
  }
  directory_ = dir.string();
  {
    std::ofstream(directory_ + "/wrapper.sh") << kWrapper;
    // config is closed, and so flushed, at the end of this block, before tmux reads it.
    std::ofstream config(directory_ + "/tmux.conf");
    config << kConfig << "set -g default-terminal " << ShellQuote(options.term) << "\n";
  }
  chmod((directory_ + "/wrapper.sh").c_str(), 0700);

  std::string command;
  // NAME=value: only the value is quoted, so that the shell still reads an assignment.
  for (const std::string& e : options.environment) {
    const auto eq = e.find('=');
    command += e.substr(0, eq + 1) + ShellQuote(e.substr(eq + 1)) + " ";
  }
  if (options.stderrToFile) command += "TALTU_E2E_STDERR=1 ";
  // Placed after options.environment because the shell applies assignments from left to right, so
  // these win over a LANG or LC_ALL given there.
  command += "LANG=" + ShellQuote(options.locale) + " LC_ALL=" + ShellQuote(options.locale) + " ";
  command += ShellQuote(directory_ + "/wrapper.sh") + " " + ShellQuote(directory_);
  for (const std::string& a : argv) command += " " + ShellQuote(a);
  if (!options.workingDirectory.empty()) command = "cd " + ShellQuote(options.workingDirectory) + " && " + command;

  // Comes before the server start, so that a test process dying in between does not leave a server
  // running.
  StartWatchdog();
  std::string err;
  const int rc = Run({"tmux", "-u", "-L", socketName_, "-f", directory_ + "/tmux.conf", "new-session", "-d",
                      "-s", "e2e", "-x", std::to_string(options.columns), "-y", std::to_string(options.rows),
                      command},
                     nullptr, &err);
  serverRunning_ = true;  // even a failed start may have left a server behind
  if (rc != 0) {
    error_ = "tmux new-session failed: " + err;
    return;
  }
  started_ = true;
}

// Rebuilds where tmux puts the socket for -L: for user 1000 and no TMUX_TMPDIR, /tmp/tmux-1000/
// and the name.
static std::string SocketPath(const std::string& name) {
  const char* tmpdir = std::getenv("TMUX_TMPDIR");
  return std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/tmux-" + std::to_string(getuid()) +
         "/" + name;
}

// The child waits on a pipe whose write end the test process holds. One byte means a normal end;
// end of file means the process died without running the destructor, and the child then executes
// the clean-up script.
void TmuxSession::StartWatchdog() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const std::string script = "tmux -L " + ShellQuote(socketName_) + " kill-server 2>/dev/null; rm -rf " +
                             ShellQuote(directory_) + " " + ShellQuote(SocketPath(socketName_));
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // Only the read end stays open, so nothing else is held up by this process.
    dup2(fds[0], 0);
    // This also closes the child's own copy of the write end, without which end of file would
    // never arrive.
    close_range(3, ~0U, 0);
    char byte;
    ssize_t n;
    while ((n = read(0, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (n == 1) _exit(0);  // the session ended normally
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  watchdogFd_ = fds[1];
  watchdogPid_ = pid;
}

TmuxSession::~TmuxSession() {
  if (serverRunning_) {
    Run({"tmux", "-L", socketName_, "kill-server"}, nullptr, nullptr);
    // tmux may leave its socket behind.
    unlink(SocketPath(socketName_).c_str());
  }
  if (!directory_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }
  // Dismissed last, so that a crash during the clean-up above still leaves the watchdog to finish
  // it. The waitpid keeps it from remaining as a zombie.
  if (watchdogFd_ >= 0) {
    const char done = 1;
    [[maybe_unused]] ssize_t n = write(watchdogFd_, &done, 1);
    close(watchdogFd_);
    while (waitpid(watchdogPid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

bool TmuxSession::Tmux(const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> argv = {"tmux", "-u", "-L", socketName_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, output, nullptr) == 0;
}

bool TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), keys.begin(), keys.end());
  return Tmux(args);
}

bool TmuxSession::SendText(std::string_view text) {
  // With -l tmux types the text as it is; without it, a word such as Enter would be taken as a key
  // name.
  return Tmux({"send-keys", "-t", "e2e", "-l", std::string(text)});
}

std::string TmuxSession::Capture(bool withEscapes) {
  std::string out;
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "e2e"};
  if (withEscapes) args.push_back("-e");
  Tmux(args, &out);
  return out;
}

bool TmuxSession::WaitFor(const std::function<bool(const std::string&)>& done, milliseconds timeout,
                          bool withEscapes) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // The screen is checked before the clock, so even a zero timeout gets one look.
    if (done(Capture(withEscapes))) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::WaitForText(std::string_view text, milliseconds timeout) {
  return WaitFor([text](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout);
}

std::optional<int> TmuxSession::WaitForExit(milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    const std::string status = testing::ReadAllText(directory_ + "/status");
    // An empty text means that the wrapper has not renamed the file into place yet.
    if (!status.empty()) return std::atoi(status.c_str());
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::Pid(milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    const std::string pid = testing::ReadAllText(directory_ + "/pid");
    if (!pid.empty()) return std::atoi(pid.c_str());
    // 0 stands for a pid not yet recorded, which ProgramAlive treats as not running.
    if (Clock::now() >= end) return 0;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::ProgramAlive() {
  const int pid = Pid(milliseconds(0));
  if (pid <= 0) return false;
  const std::string stat = testing::ReadAllText("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return kill(pid, 0) == 0;
  // The state follows the command name in parentheses; a zombie has ended.
  const auto close = stat.rfind(')');
  // The last parenthesis is sought because the name may contain some: in "42 (my)prog) Z" it is at
  // index 11 and the state at 13.
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

std::string TmuxSession::Stderr() const { return testing::ReadAllText(directory_ + "/stderr"); }

bool TmuxSession::Resize(int columns, int rows) {
  return Tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::KillSession() { return Tmux({"kill-session", "-t", "e2e"}); }

}  // namespace taltu::e2e
