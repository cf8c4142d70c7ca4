/*
 * Asks the terminal for its size and words the notice for one under 80 x 25.
 */
#include "platform/terminal/size_notice.h"

#include <sys/ioctl.h>

#include "platform/console.h"

namespace taltu {

bool TerminalSize::TooSmall() const {
  return Known() && (columns < kScreenColumns || rows < kScreenRows);
}

TerminalSize QueryTerminalSize(int outFd, int inFd) {
  winsize size{};
  // Input is asked when output fails or reports a zero; if both calls fail the result is 0 x 0,
  // which never counts as too small.
  if (ioctl(outFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    if (ioctl(inFd, TIOCGWINSZ, &size) != 0) size = winsize{};
  }
  return {size.ws_col, size.ws_row};
}

std::string SmallTerminalNotice(TerminalSize size) {
  return "\x1b[0m\x1b[H\x1b[2JTaltuChk needs a terminal of at least 80 x 25; this one is " +
         std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".";
}

}  // namespace taltu
