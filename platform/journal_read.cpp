#include "platform/journal_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace taltu {

namespace {

std::string Reason(const char* what, const std::string& path, int err) {
  return std::string(std::strerror(err)) + " (" + what + " " + path + ")";
}

}  // namespace

JournalFileText ReadJournalFile(const std::string& hostPath) {
  JournalFileText result;
  int fd = -1;
  do {
    fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) {
      result.missing = true;
    } else {
      result.failure = Reason("opening", hostPath, errno);
    }
    return result;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    result.failure = Reason("examining", hostPath, errno);
  } else if (!S_ISREG(status.st_mode)) {
    result.failure = "not a regular file (" + hostPath + ")";
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.failure = Reason("reading", hostPath, errno);
        break;
      }
      if (n == 0) break;
      result.text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (result.failure) result.text.clear();
  return result;
}

}  // namespace taltu
