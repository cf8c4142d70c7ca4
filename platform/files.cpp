#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/file_faults.h"
#include "platform/positioned_io.h"
#include "platform/process.h"
#include "platform/read_window.h"

namespace taltu {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The file as the reports name it: as given, and the host path when it differs.
std::string FileLabel(const std::string& given, const std::string& host) {
  std::string label = Quoted(given);
  if (host != given) label += " (resolved as " + Quoted(host) + ")";
  return label;
}

std::string Label(const RecordFile& f) { return FileLabel(f.Path(), f.HostPath()); }

std::string Bytes(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

[[noreturn]] void Refuse(int number, const std::string& what, const std::string& reason,
                         const Site& site) {
  RunError(number, what + ": " + reason, site);
}

[[noreturn]] void RefuseOpen(int err, const std::string& host, const std::string& what,
                            const Site& site) {
  const int number = DosErrorForPath(err, host);
  std::string reason = std::strerror(err);
  if (number == kErrPathNotFound && err == ENOENT) reason += " (its directory does not exist)";
  Refuse(number, what, reason, site);
}

// The open file, or run-time error 6 for an operation on a closed one.
int OpenFd(const RecordFile& f, const char* operation, const Site& site) {
  if (!f.IsOpen()) Refuse(kErrInvalidHandle, std::string(operation) + " of a file that is not open",
                          std::strerror(EBADF), site);
  return f.Descriptor();
}

// Refuses an injected fault for an operation on an open file.
void CheckInjected(int injected, const RecordFile& f, const char* operation, const Site& site) {
  if (injected > 0) {
    Refuse(DosErrorFromErrno(injected), std::string(operation) + " " + Label(f),
           std::strerror(injected), site);
  }
}

std::int64_t FileSize(const RecordFile& f, const char* operation, const Site& site) {
  const int injected = BeforeFileOperation(FileOp::Size, f.Path());
  const int fd = OpenFd(f, operation, site);
  CheckInjected(injected, f, operation, site);
  if (ReadWindowsOn()) {
    if (const auto known = RememberedSize(&f)) return *known;
  }
  struct stat st;
  CountSystemCall();
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    Refuse(DosErrorFromErrno(err), std::string(operation) + " " + Label(f), std::strerror(err),
           site);
  }
  if (ReadWindowsOn()) RememberSize(&f, st.st_size);
  return st.st_size;
}

// A full disk shows on DOS as a write that stores fewer bytes than given.
int WriteErrorNumber(int err) {
  if (err == ENOSPC || err == EFBIG || err == EDQUOT) return kErrShortWrite;
  return DosErrorFromErrno(err);
}

// Writes up to this size are undone when they stop part-way (the program writes 5 bytes).
constexpr std::size_t kWriteUndoLimit = 512;

}  // namespace

RecordFile::RecordFile(RecordFile&& other) noexcept { *this = std::move(other); }

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this == &other) return *this;
  DropReadWindowsOf(this);
  DropReadWindowsOf(&other);
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  recordSize_ = other.recordSize_;
  position_ = other.position_;
  path_ = std::move(other.path_);
  hostPath_ = std::move(other.hostPath_);
  writable_ = std::exchange(other.writable_, false);
  return *this;
}

RecordFile::~RecordFile() {
  DropReadWindowsOf(this);
  if (fd_ >= 0) ::close(fd_);
}

void OpenRecordFile(RecordFile& file, std::string_view path, std::uint16_t recordSize, Access access,
                    const Site& site) {
  DropReadWindowsOf(&file);
  // Opening an open file starts over with the new one, as a reset of a DOS file does.
  if (file.fd_ >= 0) {
    ::close(file.fd_);
    file.fd_ = -1;
  }
  file.path_ = CutPath(path);
  file.hostPath_ = ResolveHostPath(file.path_);
  file.recordSize_ = recordSize;
  file.position_ = 0;
  const std::string& host = file.hostPath_;

  const int injected = BeforeFileOperation(FileOp::Open, file.path_);

  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO must not hang the open
  const bool writable = access == Access::ReadWrite;
  flags |= writable ? O_RDWR : O_RDONLY;
  const char* modeText = writable ? "reading and writing" : "reading";
  const std::string what = "open " + Label(file) + " for " + modeText;
  if (injected > 0) RefuseOpen(injected, host, what, site);

  int fd;
  do {
    fd = ::open(host.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RefuseOpen(errno, host, what, site);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool isDir = S_ISDIR(st.st_mode);
    ::close(fd);
    Refuse(kErrAccessDenied, what, isDir ? std::strerror(EISDIR) : "not a regular file", site);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd_ = fd;
  file.writable_ = writable;
}

void SeekRecord(RecordFile& file, std::int32_t number, const Site& site) {
  const int injected = BeforeFileOperation(FileOp::Seek, file.path_);
  OpenFd(file, "seek", site);
  CheckInjected(injected, file, "seek in", site);
  file.position_ = static_cast<std::int64_t>(number) * file.recordSize_;
}

void ReadBlock(RecordFile& file, std::span<std::uint8_t> buffer, std::uint16_t count,
               const Site& site) {
  const int injected = BeforeFileOperation(FileOp::Read, file.path_);
  const int fd = OpenFd(file, "read", site);
  const std::int64_t position = file.position_;
  // Built only for a report: most reads are served from memory in well under a
  // microsecond, and formatting the text would cost more than the read.
  const auto what = [&] {
    return "read of " + Bytes(count) + " from " + Label(file) + " at byte " + std::to_string(position);
  };
  if (count > buffer.size()) {
    Refuse(kErrGeneralFailure, what(), "buffer of only " + Bytes(buffer.size()), site);
  }
  CheckInjected(injected, file, "read from", site);
  if (position < 0) Refuse(kErrGeneralFailure, what(), std::strerror(EINVAL), site);

  std::size_t done;
  int err = 0;
  if (ReadWindowsOn() && injected == 0 && count > 0) {
    done = ReadThroughWindow(&file, fd, buffer.data(), count, position, &err);
  } else {
    const std::size_t wanted = injected == kInjectShortTransfer && count > 0 ? count - 1u : count;
    done = ReadAt(fd, buffer.data(), wanted, position, &err);
  }
  if (err != 0) Refuse(DosErrorFromErrno(err), what(), std::strerror(err), site);
  file.position_ = position + static_cast<std::int64_t>(done);
  if (done < count) {
    Refuse(kErrShortRead, what(), "got only " + Bytes(done) + " (end of file)", site);
  }
}

void ReadRecord(RecordFile& file, std::span<std::uint8_t> buffer, const Site& site) {
  ReadBlock(file, buffer, file.RecordSize(), site);
}

void WriteBlock(RecordFile& file, std::span<const std::uint8_t> buffer, std::uint16_t count,
                const Site& site) {
  WriteBlock(file, buffer, count, {}, site);
}

void WriteBlock(RecordFile& file, std::span<const std::uint8_t> buffer, std::uint16_t count,
                std::span<const std::uint8_t> known, const Site& site) {
  const int injected = BeforeFileOperation(FileOp::Write, file.path_);
  // Whatever was read ahead may be what this write replaces, in this file or in
  // another opening of it.
  DropReadWindows();
  const int fd = OpenFd(file, "write", site);
  const std::int64_t position = file.position_;
  const std::string what = "write of " + Bytes(count) + " to " + Label(file) + " at byte " +
                           std::to_string(position);
  if (count > buffer.size()) {
    Refuse(kErrGeneralFailure, what, "buffer of only " + Bytes(buffer.size()), site);
  }
  if (injected > 0) Refuse(WriteErrorNumber(injected), what, std::strerror(injected), site);
  if (!file.writable_) Refuse(kErrAccessDenied, what, "file is open for reading only", site);
  if (position < 0) Refuse(kErrGeneralFailure, what, std::strerror(EINVAL), site);

  // A write that stops part-way must not leave a record that is half old, half new:
  // keep the bytes it replaces, to put them back if it does. Bytes that cannot be read
  // are not put back.
  std::array<std::uint8_t, kWriteUndoLimit> replaced{};
  std::size_t replacedCount = 0;
  if (known.size() == count && count <= replaced.size()) {
    std::copy(known.begin(), known.end(), replaced.begin());
    replacedCount = count;
  } else if (count <= replaced.size()) {
    int readErr = 0;
    replacedCount = ReadAt(fd, replaced.data(), count, position, &readErr);
  }
  auto putBack = [&](std::size_t stored) -> std::string {
    const std::size_t undo = std::min(stored, replacedCount);
    if (undo == 0) return {};
    int undoErr = 0;
    if (WriteAt(fd, replaced.data(), undo, position, &undoErr) == undo) {
      return "; the " + Bytes(undo) + " it replaced were put back";
    }
    return "; the " + Bytes(undo) + " it replaced could not be put back (" +
           std::string(undoErr != 0 ? std::strerror(undoErr) : "nothing stored") + ")";
  };

  const std::size_t wanted = injected == kInjectShortTransfer && count > 0 ? count - 1u : count;
  int err = 0;
  const std::size_t done = WriteAt(fd, buffer.data(), wanted, position, &err);
  DropReadWindows();  // the size, too, may have changed
  if (err != 0) {
    const std::string reason = std::string(std::strerror(err)) + " after " + Bytes(done);
    Refuse(WriteErrorNumber(err), what, reason + putBack(done), site);
  }
  if (done < count) {
    const std::string reason = "stored only " + Bytes(done);
    Refuse(kErrShortWrite, what, reason + putBack(done), site);
  }
  file.position_ = position + static_cast<std::int64_t>(done);
}

std::int32_t RecordCount(RecordFile& file, const Site& site) {
  const std::int64_t size = FileSize(file, "size of", site);
  const std::uint16_t recordSize = file.RecordSize();
  if (recordSize == 0) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(size / recordSize, INT32_MAX));
}

bool AtEnd(RecordFile& file, const Site& site) {
  return file.Position() >= FileSize(file, "end test of", site);
}

void CloseFile(RecordFile& file, const Site& site) {
  const int injected = BeforeFileOperation(FileOp::Close, file.path_);
  const int fd = OpenFd(file, "close", site);
  DropReadWindowsOf(&file);
  // The descriptor is gone after close() whatever it reports, EINTR included.
  const int rc = ::close(fd);
  const int err = errno;
  file.fd_ = -1;
  CheckInjected(injected, file, "close", site);
  if (rc != 0 && err != EINTR) {
    Refuse(DosErrorFromErrno(err), "close " + Label(file), std::strerror(err), site);
  }
}

}  // namespace taltu
