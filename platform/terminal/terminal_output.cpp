/*
 * Pushes bytes out to a descriptor, looping over partial writes, interrupted calls and a full
 * output buffer. Bound sets a deadline and at the same time makes CutShort ignore a termination. A
 * cut write and a failed one come back as different results.
 */
#include "platform/terminal/terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/terminal_signals.h"

namespace taltu {

constexpr WriteResult kCut{false, false, 0};

void TerminalOutput::Bound(std::chrono::milliseconds limit) {
  deadline_ = Clock::now() + limit;
  bounded_ = true;
}

bool TerminalOutput::CutShort() const { return !bounded_ && signals_.TerminationRequested(); }

WriteResult TerminalOutput::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      // A signal cuts a blocked terminal write short rather than failing it.
      if (!bytes.empty() && CutShort()) return kCut;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      // A frame is dropped for a termination; the restore at the end goes on.
      if (CutShort()) return kCut;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int timeout = -1;
      if (bounded_) {
        // The cast drops fractions, so with 0.4 ms left the count is 0 and the write gives up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
        if (left.count() <= 0) return kCut;
        timeout = static_cast<int>(left.count());
      }
      pollfd out{fd_, POLLOUT, 0};
      const int ready = poll(&out, 1, timeout);
      if (ready == 0) return kCut;
      // An interrupted poll is no failure: the termination check follows, then another write.
      if (ready < 0 && errno != EINTR) return kCut;
      if (CutShort()) return kCut;
      continue;
    }
    return {false, true, errno};
  }
  return {};
}

}  // namespace taltu
