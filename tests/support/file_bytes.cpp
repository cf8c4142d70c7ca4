/*
 * Reads and writes whole files with POSIX calls, looping because one call may move only part of
 * the data. TryReadAll and TryWriteAll report failure as false; ReadAll turns it into an empty
 * result and the two Write functions into an exception.
 */
#include "tests/support/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace taltu::testing {

bool TryReadAll(const std::filesystem::path& path, Bytes& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint8_t buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the call before any data moved, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return ok;
}

Bytes ReadAll(const std::filesystem::path& path) {
  Bytes bytes;
  // A read that fails midway leaves its first part in bytes, which must not pass for the whole
  // file.
  if (!TryReadAll(path, bytes)) bytes.clear();
  return bytes;
}

std::string ReadAllText(const std::filesystem::path& path) {
  const Bytes bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

bool TryWriteAll(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // close stands first so that it also runs after a failed write.
  return ::close(fd) == 0 && ok;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  if (!TryWriteAll(path, bytes)) throw std::runtime_error("cannot write " + path.string());
}

void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!TryWriteAll(path, bytes)) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace taltu::testing
