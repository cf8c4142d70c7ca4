#include "platform/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_faults.h"
#include "platform/files.h"

namespace taltu {

namespace {

// The system's reason first: a window that must cut the text keeps what matters.
std::string Reason(std::string_view what, const std::string& path, int err) {
  return std::string(std::strerror(err)) + " (" + std::string(what) + " " + path + ")";
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Fault injection: the errno to act on, or 0.
int Injected(FileOp op, const std::string& path) {
  const int injected = BeforeFileOperation(op, path);
  return injected > 0 ? injected : 0;
}

}  // namespace

std::optional<std::string> AppendJournalLine(const JournalPlace& place, std::string_view line) {
  const std::string& hostPath = place.path;
  struct stat before {};
  const bool existed = ::stat(hostPath.c_str(), &before) == 0;

  int err = Injected(FileOp::JournalOpen, hostPath);
  int fd = -1;
  if (err == 0) {
    do {
      fd = ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) err = errno;
  }
  if (err != 0) return Reason("opening", hostPath, err);

  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    err = errno;
    ::close(fd);
    return Reason("examining", hostPath, err);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return "not a regular file (" + hostPath + ")";
  }
  const off_t end = status.st_size;

  const int injectedWrite = BeforeFileOperation(FileOp::JournalWrite, hostPath);
  std::size_t wanted = line.size();
  if (injectedWrite == kInjectShortTransfer && wanted > 0) --wanted;
  err = injectedWrite > 0 ? injectedWrite : 0;
  std::size_t done = 0;
  while (err == 0 && done < wanted) {
    const ssize_t n = ::write(fd, line.data() + done, wanted - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (err != 0 || done < line.size()) {
    if (done > 0 && ::ftruncate(fd, end) == 0) ::fdatasync(fd);
    ::close(fd);
    if (err == 0) return "stored only part of the line (" + hostPath + ")";
    return Reason("writing", hostPath, err);
  }

  err = Injected(FileOp::JournalSync, hostPath);
  if (err == 0 && ::fdatasync(fd) != 0) err = errno;
  if (err == 0 && !existed) {
    // A new file is only found again after a crash once its directory entry is on disk.
    const int dir = ::open(ParentOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) err = errno;
    if (dir >= 0) ::close(dir);
  }
  if (err != 0) {
    if (::ftruncate(fd, end) == 0) ::fdatasync(fd);
    ::close(fd);
    return Reason("forcing to disk", hostPath, err);
  }
  if (::close(fd) != 0 && errno != EINTR) return Reason("closing", hostPath, errno);
  return std::nullopt;
}

}  // namespace taltu
