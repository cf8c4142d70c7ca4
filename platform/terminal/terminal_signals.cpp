/*
 * Turns signals into flags that ordinary code reads, plus a pipe byte that ends a blocked poll.
 * Flags and pipe are global because a handler is given no object. SIGINT is caught for the
 * object's whole life, the others only between EnterScreenMode and LeaveScreenMode.
 */
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/termination.h"
#include "platform/terminal/fatal_signals.h"
#include "platform/terminal/wake_pipe.h"

namespace taltu {
namespace {

volatile sig_atomic_t g_terminated = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_resized = 0;
WakePipe g_wakePipe;

void OnInterrupt(int) {
  ConRequestBreak();
  g_interrupted = 1;
  g_wakePipe.Wake();
}

void OnTerminate(int) {
  g_terminated = 1;
  NoteTerminationSignal();
  g_wakePipe.Wake();
}

void OnResize(int) {
  g_resized = 1;
  g_wakePipe.Wake();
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
  // Flags are cleared and the pipe opened before the handler goes in, so an early signal is not
  // wiped.
  g_terminated = 0;
  ClearTerminationSignal();
  g_interrupted = 0;
  g_resized = 0;
  g_wakePipe.Open();
  Install(SIGINT, OnInterrupt, 0, &oldInt_);
}

TerminalSignals::~TerminalSignals() {
  LeaveScreenMode();
  sigaction(SIGINT, &oldInt_, nullptr);
  g_wakePipe.Close();
}

void TerminalSignals::EnterScreenMode(int outFd, int modeFd, const termios& saved,
                                      std::string_view restore) {
  // Installing twice would save this class's own handler as the old one, and LeaveScreenMode would
  // then put that back.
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

int TerminalSignals::WakeFd() const { return g_wakePipe.ReadFd(); }

void TerminalSignals::DrainWake() {
  // Drain before taking the flags: handlers set the flag first and wake second, so a later signal
  // leaves the pipe readable again.
  g_wakePipe.Drain();
}

// Stays set until the next construction, unlike the two flags taken below.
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
