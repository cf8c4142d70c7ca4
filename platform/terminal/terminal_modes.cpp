#include "platform/terminal/terminal_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace taltu {

TerminalModes::~TerminalModes() { Close(); }

std::string TerminalModes::TakeRaw(int inFd) {
  // The modes are set and put back through a descriptor of the terminal kept from here
  // on: standard input may be closed or replaced while the program runs, and the
  // terminal must still get its modes back.
  fd_ = fcntl(inFd, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) return "cannot keep a descriptor of the terminal: " + std::string(std::strerror(errno));
  if (tcgetattr(fd_, &saved_) != 0) {
    const int err = errno;
    Close();
    return "cannot read the terminal's modes: " + std::string(std::strerror(err));
  }
  termios raw = saved_;
  // Input: no break-to-SIGINT (BRKINT), CR stays CR (ICRNL, and no INLCR / IGNCR)
  // so Enter is seen as sent, no parity checking (INPCK), all 8 bits kept for UTF-8 and
  // meta keys (ISTRIP), and Ctrl-S / Ctrl-Q reach the program as keys (IXON).
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  // Output: no post-processing, so "\n" is a plain line feed and every move is explicit.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // 8-bit characters.
  raw.c_cflag |= CS8;
  // No echo, byte-at-a-time input (ICANON), Ctrl-C / Ctrl-Z / Ctrl-\ as plain bytes
  // (ISIG), and no Ctrl-V literal-next processing (IEXTEN).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  // read() returns as soon as one byte is there; the wait itself is a poll().
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
    const int err = errno;
    Close();
    return "cannot set the terminal's modes: " + std::string(std::strerror(err));
  }
  raw_ = raw;
  return "";
}

void TerminalModes::Restore(bool drain) { tcsetattr(fd_, drain ? TCSADRAIN : TCSANOW, &saved_); }

void TerminalModes::ReapplyRaw() {
  tcsetattr(fd_, TCSANOW, &raw_);
  tcflush(fd_, TCIFLUSH);
}

void TerminalModes::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace taltu
