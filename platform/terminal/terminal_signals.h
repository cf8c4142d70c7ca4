// The signals the terminal backend answers, for one backend at a time. Handlers only set
// flags and wake the key wait through a pipe; the signals that would end the process
// otherwise put the terminal back first (fatal_signals.h).
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace taltu {

class TerminalSignals {
 public:
  // Installs the SIGINT handler (line mode: Ctrl-C is the PC's Ctrl-Break) and the
  // wake-up pipe. Handlers installed before are put back by the destructor.
  TerminalSignals();
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Screen mode: SIGTERM and SIGHUP end the key wait, SIGWINCH asks for a repaint, and
  // every other signal that ends the process writes restore to outFd and sets modeFd's
  // modes back to saved before it does.
  void EnterScreenMode(int outFd, int modeFd, const termios& saved, std::string_view restore);
  void LeaveScreenMode();

  // The descriptor to poll: readable after any handled signal.
  int WakeFd() const;
  void DrainWake();

  bool TerminationRequested() const;  // SIGTERM or SIGHUP seen
  bool TakeInterrupt();               // SIGINT seen since the last call
  bool TakeResize();                  // SIGWINCH seen since the last call

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  struct sigaction oldHup_ {};
  struct sigaction oldWinch_ {};
  bool screenMode_ = false;
};

}  // namespace taltu
