// The pipe through which a signal handler wakes the key wait: the handler writes a byte
// to it, and the wait polls its read end along with the terminal.
#pragma once

namespace taltu {

struct WakePipe {
  int fds[2] = {-1, -1};  // read end, write end; -1 while closed

  void Open();  // non-blocking, closed on exec; stays closed if the system refuses
  void Close();
  int ReadFd() const { return fds[0]; }
  // From a signal handler: async-signal-safe, errno left as it was.
  void Wake() const;
  void Drain() const;
};

}  // namespace taltu
