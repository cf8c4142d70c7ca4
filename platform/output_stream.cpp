/*
 * Gathers small writes in a buffer and hands them to the descriptor in large ones. Write copies
 * text in between Reserve and Commit, Flush empties the buffer, and WriteThrough sends what is
 * held and then the text without copying it, so the order of the output is kept.
 */
#include "platform/output_stream.h"

#include <sys/uio.h>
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
      // Emptied before the error is raised, so that a later Flush finds nothing to write again.
      size_ = 0;
      RunError(kErrShortWrite, "cannot write to " + name_ + ": " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  size_ = 0;
}

void OutputStream::WriteThrough(std::string_view text) {
  iovec parts[2] = {{buffer_.get(), size_}, {const_cast<char*>(text.data()), text.size()}};
  iovec* part = parts;
  std::size_t left = size_ + text.size();
  while (left > 0) {
    if (part->iov_len == 0) {
      ++part;
      continue;
    }
    const ssize_t n = ::writev(fd_, part, static_cast<int>(parts + 2 - part));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      size_ = 0;
      RunError(kErrShortWrite, "cannot write to " + name_ + ": " + std::strerror(err));
    }
    left -= static_cast<std::size_t>(n);
    // A short write may end inside either part. With 10 bytes held, 100 of text and 30 written,
    // the first turn takes 10 and moves on, the second takes 20, and 80 are left.
    for (auto done = static_cast<std::size_t>(n); done > 0;) {
      const std::size_t taken = std::min(done, part->iov_len);
      part->iov_base = static_cast<char*>(part->iov_base) + taken;
      part->iov_len -= taken;
      done -= taken;
      if (part->iov_len == 0 && part + 1 < parts + 2) ++part;
    }
  }
  size_ = 0;
}

void OutputStream::Grow(std::size_t count) {
  // The buffer is flushed once it holds kFlushSize bytes, so what is held is always less.
  if (size_ > 0 && count <= kFlushSize) Flush();
  // After a flush the old buffer may do. A count above kFlushSize is not flushed for, so the held
  // bytes move to the larger buffer below.
  if (capacity_ - size_ >= count) return;
  // Room for a whole flush's worth and the longest line a report formats in place.
  const std::size_t capacity = std::max(size_ + count, kFlushSize + 4096);
  std::unique_ptr<char[]> larger(new char[capacity]);
  if (size_ > 0) std::memcpy(larger.get(), buffer_.get(), size_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

}  // namespace taltu
