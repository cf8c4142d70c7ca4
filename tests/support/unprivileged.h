// Running a piece of a test as a user who may not write every file.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace taltu::testing {

// Runs body as an unprivileged user when the tests run as root (root may write to any
// file), and gives its result as an exit status would (0-255); body must not throw.
inline int AsUnprivileged(const std::function<int()>& body) {
  if (::geteuid() != 0) return body() & 0xFF;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

}  // namespace taltu::testing
