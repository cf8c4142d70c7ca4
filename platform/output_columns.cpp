/*
 * Asks the terminal for its width on each call, so a resized window gives its new one.
 */
#include "platform/output_columns.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace taltu {

int OutputColumns(int fd) {
  if (::isatty(fd) != 1) return kColumnsWithoutTerminal;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kColumnsWithoutTerminal;
  return size.ws_col;
}

}  // namespace taltu
