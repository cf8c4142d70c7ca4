// Buffered output to a descriptor for the commands that print reports: one system call
// per 64 KiB, not per line. Every failed write ends the program with run-time error 101.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace taltu {

class OutputStream {
 public:
  explicit OutputStream(int fd, std::string_view name) : fd_(fd), name_(name) {}
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream() = default;  // unflushed text is dropped: the program is ending on an error

  void Write(std::string_view text);
  void Flush();
  // What is held and then text, written out at once (as one write, as far as the
  // descriptor takes it), text straight from where it is: for a report that has its
  // text in large buffers of its own already, not copied through this one.
  void WriteThrough(std::string_view text);

  // A report that formats its lines in place: Reserve gives room for at least count
  // bytes at the end of what is buffered, and Commit(end) keeps what was written there
  // up to end (which must lie within that room). Nothing else may come in between.
  char* Reserve(std::size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    return buffer_.get() + size_;
  }
  void Commit(const char* end) {
    size_ = static_cast<std::size_t>(end - buffer_.get());
    if (size_ >= kFlushSize) Flush();
  }

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;
  // Room for count more bytes: what is held written out first when that makes room.
  void Grow(std::size_t count);

  int fd_;
  std::string name_;  // "standard output", for the report
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace taltu
