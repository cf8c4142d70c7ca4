/*
 * Reads a whole input into a string under a size limit, from standard input or from a path. The
 * path is opened first and its kind checked on the descriptor, so the file checked is the file
 * read.
 */
#include "platform/text_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace taltu {

namespace {

bool ReadAll(int fd, std::size_t maxBytes, std::string& contents, std::string& why) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    // Checked before appending: exactly maxBytes passes, one byte more fails with contents
    // emptied.
    if (contents.size() + static_cast<std::size_t>(got) > maxBytes) {
      why = "larger than " + std::to_string(maxBytes) + " bytes";
      contents.clear();
      return false;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

bool ReadTextInput(std::string_view path, std::size_t maxBytes, std::string& contents, std::string& why) {
  contents.clear();
  if (path == "-") return ReadAll(0, maxBytes, contents, why);
  const std::string host(path);
  // O_NONBLOCK lets the open of a FIFO without a writer return at once; O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool ok = true;
  if (::fstat(fd, &status) != 0) {
    why = std::strerror(errno);
    ok = false;
  } else if (S_ISDIR(status.st_mode)) {
    why = "is a directory";
    ok = false;
  } else if (!S_ISREG(status.st_mode)) {
    why = "is not a regular file";
    ok = false;
  }
  if (ok) ok = ReadAll(fd, maxBytes, contents, why);
  ::close(fd);  // read-only: nothing to lose on close
  return ok;
}

}  // namespace taltu
