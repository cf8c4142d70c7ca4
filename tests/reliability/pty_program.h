// Runs the real program on a pseudo-terminal of 80 x 25, as a login session would: its
// own session, the terminal as controlling terminal. Optionally standard input comes
// from a second pseudo-terminal, so that input can end while the output terminal stays.
// The test side reads everything the program writes and can hang the terminal up,
// close the input, send signals and look at the terminal's modes afterwards.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace taltu::testing {

class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;
  using milliseconds = std::chrono::milliseconds;

  struct Options {
    bool separateInput = false;
    std::string term = "xterm-256color";
    // Limits set in the child before the program starts (bytes); 0: none.
    rlim_t fileSizeLimit = 0;
    rlim_t addressSpaceLimit = 0;
  };

  PtyProgram(const std::vector<std::string>& argv, Options options) {
    if (!OpenPty(outMaster_, outSlave_)) return;
    if (options.separateInput && !OpenPty(inMaster_, inSlave_)) return;
    tcgetattr(outSlave_, &initialModes_);

    std::vector<std::string> envStrings = {"TERM=" + options.term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                           "PATH=/usr/bin:/bin"};
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const int inFd = options.separateInput ? inSlave_ : outSlave_;

    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(outSlave_, TIOCSCTTY, 0);
      dup2(inFd, 0);
      dup2(outSlave_, 1);
      dup2(outSlave_, 2);
      for (int fd : {outMaster_, inMaster_, outSlave_, inSlave_}) {
        if (fd > 2) close(fd);
      }
      // The test runner may have been started with these ignored; the program must
      // meet them as a login shell leaves them.
      signal(SIGPIPE, SIG_DFL);
      signal(SIGXFSZ, SIG_DFL);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (options.fileSizeLimit != 0) {
        const rlimit size{options.fileSizeLimit, options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &size);
      }
      if (options.addressSpaceLimit != 0) {
        const rlimit space{options.addressSpaceLimit, options.addressSpaceLimit};
        setrlimit(RLIMIT_AS, &space);
      }
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    // Only the child keeps the terminals' slave sides, so closing a master hangs up.
    CloseFd(outSlave_);
    CloseFd(inSlave_);
    started_ = pid_ > 0;
  }

  ~PtyProgram() {
    if (pid_ > 0 && !exitStatus_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseFd(outMaster_);
    CloseFd(inMaster_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Started() const { return started_; }
  pid_t Pid() const { return pid_; }
  const termios& InitialModes() const { return initialModes_; }

  // Everything the program has written so far.
  const std::string& Output() {
    Drain(milliseconds(0));
    return output_;
  }

  // Waits until text appears in what was written from position `from` on; false at once
  // when the program has ended without writing it.
  bool WaitForOutput(std::string_view text, std::size_t from = 0, milliseconds timeout = milliseconds(10000)) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (output_.find(text, from) != std::string::npos) return true;
      if (Clock::now() >= deadline || outMaster_ < 0) return false;
      if (Ended()) {
        Drain(milliseconds(0));
        return output_.find(text, from) != std::string::npos;
      }
      Drain(milliseconds(20));
    }
  }

  bool Send(std::string_view bytes) {
    const int fd = inMaster_ >= 0 ? inMaster_ : outMaster_;
    return fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // The terminal goes away, as when an SSH connection drops.
  void HangUp() {
    Drain(milliseconds(0));
    CloseFd(outMaster_);
  }
  // Standard input ends; the output terminal stays.
  void CloseInput() { CloseFd(inMaster_); }
  void Signal(int sig) { kill(pid_, sig); }

  // The exit status (the code, or 128 + the signal), draining output meanwhile.
  std::optional<int> WaitForExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!Ended()) {
      if (Clock::now() >= deadline) break;
      if (outMaster_ >= 0) {
        Drain(milliseconds(10));
      } else {
        std::this_thread::sleep_for(milliseconds(10));
      }
    }
    Drain(milliseconds(0));
    return exitStatus_;
  }

  // The output terminal's modes now (while the test holds its master side).
  std::optional<termios> OutputModes() const {
    termios t{};
    if (outMaster_ < 0 || tcgetattr(outMaster_, &t) != 0) return std::nullopt;
    return t;
  }

 private:
  // Collects the exit status when the program has ended.
  bool Ended() {
    if (exitStatus_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  static bool OpenPty(int& master, int& slave) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (name == nullptr) return false;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    return ioctl(master, TIOCSWINSZ, &size) == 0;
  }

  static void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  void Drain(milliseconds wait) {
    if (outMaster_ < 0) return;
    pollfd p{outMaster_, POLLIN, 0};
    int timeout = static_cast<int>(wait.count());
    while (poll(&p, 1, timeout) > 0 && (p.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = read(outMaster_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
      timeout = 0;
    }
  }

  int outMaster_ = -1, outSlave_ = -1, inMaster_ = -1, inSlave_ = -1;
  pid_t pid_ = -1;
  bool started_ = false;
  termios initialModes_{};
  std::string output_;
  std::optional<int> exitStatus_;
};

}  // namespace taltu::testing
