/*
 * One loop, Transfer, drives both directions; ReadAt and WriteAt differ only in the system call
 * they hand it, and neither moves the descriptor's own offset.
 */
#include "platform/positioned_io.h"

#include <unistd.h>

#include <cerrno>

#include "platform/file_faults.h"

namespace taltu {

namespace {

template <typename Byte, typename Call>
std::size_t Transfer(Byte* bytes, std::size_t wanted, std::int64_t position, int* err, Call call) {
  *err = 0;
  std::size_t done = 0;
  while (done < wanted) {
    CountSystemCall();
    // After 100 of 512 bytes at position 1000, the next turn asks for 412 bytes at 1100.
    const ssize_t n = call(bytes + done, wanted - done,
                           static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      // Bytes moved before the failure still count, so a non-zero result can come with an error.
      break;
    }
    // Without this, a call that moves nothing would repeat forever.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::size_t ReadAt(int fd, std::uint8_t* into, std::size_t wanted, std::int64_t position, int* err) {
  return Transfer(into, wanted, position, err, [fd](std::uint8_t* p, std::size_t n, off_t at) {
    return ::pread(fd, p, n, at);
  });
}

std::size_t WriteAt(int fd, const std::uint8_t* from, std::size_t wanted, std::int64_t position,
                    int* err) {
  return Transfer(from, wanted, position, err, [fd](const std::uint8_t* p, std::size_t n, off_t at) {
    return ::pwrite(fd, p, n, at);
  });
}

}  // namespace taltu
