// Suspending from the terminal: SIGTSTP (Ctrl-Z, or sent from outside) asks the program
// to give the terminal back and stop; SIGCONT says it runs again after any stop, SIGSTOP's
// included. The handlers only set flags and wake the key wait; the backend does the rest
// between keys, where the terminal's state is known.
#pragma once

namespace taltu {

class JobControl {
 public:
  JobControl() = default;
  ~JobControl();
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  // Installs the SIGTSTP and SIGCONT handlers (the ones before are put back by Disarm).
  void Arm();
  void Disarm();

  // Readable after either signal.
  int WakeFd() const;
  void DrainWake();

  bool TakeStopRequest();  // SIGTSTP seen since the last call
  bool TakeContinued();    // SIGCONT seen since the last call

  // Stops the process group (a wrapper that started the program too) as SIGTSTP's
  // default action does; returns once it is continued (at once where the kernel
  // discards the stop: an orphaned process group).
  void StopNow();
};

}  // namespace taltu
