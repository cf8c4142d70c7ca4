#include "platform/terminal/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace taltu {

void WakePipe::Open() {
  if (fds[0] < 0 && pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
}

void WakePipe::Close() {
  for (int& fd : fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void WakePipe::Wake() const {
  const int saved = errno;
  if (fds[1] >= 0) {
    const char byte = 0;
    // The pipe is non-blocking; when it is full the wake-up is already pending.
    [[maybe_unused]] ssize_t n = write(fds[1], &byte, 1);
  }
  errno = saved;
}

void WakePipe::Drain() const {
  char buffer[64];
  while (fds[0] >= 0 && read(fds[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace taltu
