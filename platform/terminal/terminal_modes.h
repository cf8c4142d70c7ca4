// The terminal's own modes: set raw for the screen and put back as they were found.
#pragma once

#include <termios.h>

#include <string>

namespace taltu {

class TerminalModes {
 public:
  TerminalModes() = default;
  ~TerminalModes();  // closes the kept descriptor; the modes are put back by the owner
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  // Keeps a descriptor of the terminal on inFd, saves its modes and sets them raw. The
  // reason it could not, or "" when it did.
  std::string TakeRaw(int inFd);

  // The modes as they were found; drain waits for the output to be sent first.
  void Restore(bool drain);
  // Raw again after a stop, with the input typed meanwhile thrown away.
  void ReapplyRaw();
  void Close();

  int Fd() const { return fd_; }
  const termios& Saved() const { return saved_; }

 private:
  int fd_ = -1;
  termios saved_{};
  termios raw_{};
};

}  // namespace taltu
