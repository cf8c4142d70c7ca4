#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/terminal/fatal_signals.h"

namespace taltu {
namespace {

volatile sig_atomic_t g_terminated = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_resized = 0;
int g_wakePipe[2] = {-1, -1};

void Wake() {
  const int saved = errno;
  if (g_wakePipe[1] >= 0) {
    const char byte = 0;
    // The pipe is non-blocking; when it is full the wake-up is already pending.
    [[maybe_unused]] ssize_t n = write(g_wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void OnInterrupt(int) {
  ConRequestBreak();
  g_interrupted = 1;
  Wake();
}

void OnTerminate(int) {
  g_terminated = 1;
  Wake();
}

void OnResize(int) {
  g_resized = 1;
  Wake();
}

void Install(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a signal must interrupt the key wait's poll.
  action.sa_flags = flags;
  sigaction(sig, &action, old);
}

}  // namespace

TerminalSignals::TerminalSignals() {
  g_terminated = 0;
  g_interrupted = 0;
  g_resized = 0;
  if (g_wakePipe[0] < 0 && pipe2(g_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_wakePipe[0] = g_wakePipe[1] = -1;
  }
  Install(SIGINT, OnInterrupt, 0, &oldInt_);
}

TerminalSignals::~TerminalSignals() {
  LeaveScreenMode();
  sigaction(SIGINT, &oldInt_, nullptr);
  for (int& fd : g_wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void TerminalSignals::EnterScreenMode(int outFd, int modeFd, const termios& saved,
                                      std::string_view restore) {
  if (screenMode_) return;
  screenMode_ = true;
  ArmFatalSignals(outFd, modeFd, saved, restore);
  Install(SIGTERM, OnTerminate, 0, &oldTerm_);
  Install(SIGHUP, OnTerminate, 0, &oldHup_);
  Install(SIGWINCH, OnResize, 0, &oldWinch_);
}

void TerminalSignals::LeaveScreenMode() {
  if (!screenMode_) return;
  screenMode_ = false;
  DisarmFatalSignals();
  sigaction(SIGWINCH, &oldWinch_, nullptr);
  sigaction(SIGHUP, &oldHup_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
}

int TerminalSignals::WakeFd() const { return g_wakePipe[0]; }

void TerminalSignals::DrainWake() {
  char buffer[64];
  while (g_wakePipe[0] >= 0 && read(g_wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool TerminalSignals::TerminationRequested() const { return g_terminated != 0; }

bool TerminalSignals::TakeInterrupt() {
  if (!g_interrupted) return false;
  g_interrupted = 0;
  return true;
}

bool TerminalSignals::TakeResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace taltu
