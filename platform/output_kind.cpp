/*
 * Answers from the system on each call and keeps nothing: a resized terminal gives its new width,
 * and the character set is that of the locale then in force.
 */
#include "platform/output_kind.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace taltu {

int OutputColumns(int fd) {
  if (::isatty(fd) != 1) return kColumnsWithoutTerminal;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kColumnsWithoutTerminal;
  return size.ws_col;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace taltu
