// Bytes to the terminal: every one of them, unless the program is to end.
#pragma once

#include <chrono>
#include <string_view>

namespace taltu {

class TerminalSignals;

struct WriteResult {
  bool complete = true;  // every byte is out
  bool failed = false;   // a write failed (not merely cut short)
  int error = 0;         // errno of that write
};

class TerminalOutput {
 public:
  TerminalOutput(int fd, const TerminalSignals& signals) : fd_(fd), signals_(signals) {}

  // From now until Unbound, writes give up once limit has passed and go on through a
  // termination: the restore of a program that is to end.
  void Bound(std::chrono::milliseconds limit);
  void Unbound() { bounded_ = false; }

  // Goes on until every byte is out. Unbounded, a termination asked for cuts it short.
  WriteResult Write(std::string_view bytes) const;

 private:
  using Clock = std::chrono::steady_clock;
  bool CutShort() const;

  int fd_;
  const TerminalSignals& signals_;
  bool bounded_ = false;
  Clock::time_point deadline_{};
};

}  // namespace taltu
