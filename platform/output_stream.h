// Buffered output to a descriptor for the commands that print reports: one system call
// per 64 KiB, not per line. Every failed write ends the program with run-time error 101.
#pragma once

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

 private:
  int fd_;
  std::string name_;  // "standard output", for the report
  std::string buffer_;
};

}  // namespace taltu
