#include "platform/output_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"

namespace taltu {

void OutputStream::Write(std::string_view text) {
  if (text.empty()) return;
  char* at = Reserve(text.size());
  std::memcpy(at, text.data(), text.size());
  Commit(at + text.size());
}

// Everything held, written out whole.
void OutputStream::Flush() {
  std::size_t done = 0;
  while (done < size_) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, size_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      size_ = 0;
      RunError(kErrShortWrite, "cannot write to " + name_ + ": " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  size_ = 0;
}

void OutputStream::Grow(std::size_t count) {
  // The buffer is flushed once it holds kFlushSize bytes, so what is held is always less.
  if (size_ > 0 && count <= kFlushSize) Flush();
  if (capacity_ - size_ >= count) return;
  // Room for a whole flush's worth and the longest line a report formats in place.
  const std::size_t capacity = std::max(size_ + count, kFlushSize + 4096);
  std::unique_ptr<char[]> larger(new char[capacity]);
  if (size_ > 0) std::memcpy(larger.get(), buffer_.get(), size_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

}  // namespace taltu
