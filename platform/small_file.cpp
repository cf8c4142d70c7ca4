/*
 * Opens the file read-only, checks its type through the open descriptor, then gathers it in chunks
 * until end of file, holding the limit against the bytes that really arrive. The descriptor closes
 * itself on every return.
 */
#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_paths.h"

namespace taltu {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor number twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);  // read-only: nothing to lose on close
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadSmallFile(std::string_view path, std::size_t maxBytes, std::string& contents,
                   std::string& why) {
  contents.clear();
  const std::string host = ResolveHostPath(path);
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here and never reach the type
  // check.
  const Descriptor fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    why = "is a directory";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    why = "is not a regular file";
    return false;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    // Checked before appending: with maxBytes 10000 and 8192 bytes held, 1808 more fit and 1809
    // fail.
    if (contents.size() + static_cast<std::size_t>(got) > maxBytes) {
      why = "larger than " + std::to_string(maxBytes) + " bytes";
      contents.clear();
      return false;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace taltu
