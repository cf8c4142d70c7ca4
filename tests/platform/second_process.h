// A second process that acts on the board's files, as the board would: real processes
// (fork), since locks and renames behave differently inside one.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace taltu::testing {

// Runs body in a child process and waits for it; true when the child ended with 0.
// The child must use only system calls and end with _exit (done here when it returns).
inline bool RunInChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A child that holds a classic POSIX lock (as the board's record lock arrives on the
// host), a write lock unless told otherwise, on [start, start + length) of path until
// told to let go; with ofd, an open-file-description lock, as another run of this tool
// takes it.
class LockHolder {
 public:
  LockHolder(const char* path, off_t start, off_t length, short type = F_WRLCK, bool ofd = false) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path, O_RDWR);
      struct flock range {};
      range.l_type = type;
      range.l_whence = SEEK_SET;
      range.l_start = start;
      range.l_len = length;
      const char ok = fd >= 0 && ::fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &range) == 0 ? 'y' : 'n';
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      char delayMs = 0;
      if (::read(release[0], &delayMs, 1) == 1 && delayMs > 0) ::usleep(static_cast<useconds_t>(delayMs) * 10000);
      ::_exit(0);  // the lock ends with the process
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 'n';
    locked_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { Release(0); }
  bool Locked() const { return locked_; }
  // Lets go after tensOfMs x 10 ms (0: at once) and, with wait, waits until it has.
  void Release(char tensOfMs, bool wait = true) {
    if (release_ >= 0) {
      if (::write(release_, &tensOfMs, 1) != 1) {}
      ::close(release_);
      release_ = -1;
    }
    if (wait && pid_ > 0) {
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

}  // namespace taltu::testing
