#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/process.h"

namespace taltu {

std::uint8_t ShareMode = 2;
int DosLastError = 0;

namespace {

FileFaultInjector g_injector;
std::array<std::uint64_t, kFileOpKinds> g_opCounts{};
std::uint64_t g_systemCalls = 0;

// Read-ahead windows, in static storage: the program's heap is for its windows on the
// screen only. One window per open file is enough (the USERS.INF head and time bank of
// a user lie in one record); four cover every file the program has open at once.
constexpr std::size_t kWindowCapacity = 64 * 1024;
// A read that does not follow on from the window brings in this much: enough for the
// rest of a USERS.INF record, and hardly dearer than the bytes asked for.
constexpr std::size_t kColdFill = 512;
constexpr std::size_t kWindowCount = 4;

struct ReadAheadWindow {
  const RecordFile* owner = nullptr;  // nullptr: free
  std::uint64_t lastUse = 0;
  bool holdsBytes = false;
  std::int64_t start = 0;
  std::size_t length = 0;    // bytes held from start; fewer than asked at the end of file
  std::size_t fillSize = 0;  // bytes asked for by the last fill
  bool sizeKnown = false;
  std::int64_t fileSize = 0;
  std::array<std::uint8_t, kWindowCapacity> bytes;
};

std::array<ReadAheadWindow, kWindowCount> g_windows;
bool g_readAheadOn = true;
std::uint64_t g_useClock = 0;

void DropWindowsOf(const RecordFile* file) {
  for (ReadAheadWindow& w : g_windows) {
    if (w.owner == file) w.owner = nullptr;
  }
}

// The file's window, or a free or the least recently used one made the file's, empty.
ReadAheadWindow& WindowFor(const RecordFile* file) {
  ReadAheadWindow* pick = nullptr;
  for (ReadAheadWindow& w : g_windows) {
    if (w.owner == file) {
      pick = &w;
      break;
    }
    if (pick == nullptr || (pick->owner != nullptr && (w.owner == nullptr || w.lastUse < pick->lastUse))) {
      pick = &w;
    }
  }
  if (pick->owner != file) {
    pick->owner = file;
    pick->holdsBytes = false;
    pick->sizeKnown = false;
  }
  pick->lastUse = ++g_useClock;
  return *pick;
}

// Counts the operation and asks the injector, if any: 0 means go ahead.
int BeforeOperation(FileOp op, const std::string& path) {
  ++g_opCounts[static_cast<std::size_t>(op)];
  return g_injector ? g_injector(op, path) : 0;
}

std::string CutPath(std::string_view path) {
  return std::string(path.substr(0, std::min(path.size(), kMaxPathLength)));
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool NameExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The smallest name in directory dir that equals name but for ASCII case, or "".
std::string FindCaseInsensitive(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* entry = ::readdir(d)) {
    std::string_view candidate = entry->d_name;
    if (EqualsIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  ::closedir(d);
  return best;
}

// The directory part of a host path, "" for the current directory.
std::string HostParent(const std::string& hostPath) {
  std::string p = hostPath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : p.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// DOS number for a refused open or probe of hostPath: a missing file inside a missing
// directory is "path not found".
int DosErrorForPath(int err, const std::string& hostPath) {
  if (err == ENOENT && !IsDirectory(HostParent(hostPath))) return kErrPathNotFound;
  return DosErrorFromErrno(err);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The file as the reports name it: as given, and the host path when it differs.
std::string FileLabel(const std::string& given, const std::string& host) {
  std::string label = Quoted(given);
  if (host != given) label += " (resolved as " + Quoted(host) + ")";
  return label;
}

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

}  // namespace

struct RecordFileAccess {
  static int& Fd(RecordFile& f) { return f.fd_; }
  static std::uint16_t& RecordSize(RecordFile& f) { return f.recordSize_; }
  static std::int64_t& Position(RecordFile& f) { return f.position_; }
  static std::string& Path(RecordFile& f) { return f.path_; }
  static std::string& HostPath(RecordFile& f) { return f.hostPath_; }
  static bool& Readable(RecordFile& f) { return f.readable_; }
  static bool& Writable(RecordFile& f) { return f.writable_; }
};

namespace {
using Access = RecordFileAccess;

std::string Label(RecordFile& f) { return FileLabel(Access::Path(f), Access::HostPath(f)); }

// The open file, or run-time error 6 for an operation on a closed one.
int OpenFd(RecordFile& f, const char* operation, const Site& site) {
  const int fd = Access::Fd(f);
  if (fd < 0) Refuse(kErrInvalidHandle, std::string(operation) + " of a file that is not open",
                     std::strerror(EBADF), site);
  return fd;
}

// Refuses an injected fault for an operation on an open file.
void CheckInjected(int injected, RecordFile& f, const char* operation, const Site& site) {
  if (injected > 0) {
    Refuse(DosErrorFromErrno(injected), std::string(operation) + " " + Label(f),
           std::strerror(injected), site);
  }
}

std::int64_t FileSize(RecordFile& f, const char* operation, const Site& site) {
  const int injected = BeforeOperation(FileOp::Size, Access::Path(f));
  const int fd = OpenFd(f, operation, site);
  CheckInjected(injected, f, operation, site);
  ReadAheadWindow* window = g_readAheadOn ? &WindowFor(&f) : nullptr;
  if (window != nullptr && window->sizeKnown) return window->fileSize;
  struct stat st;
  ++g_systemCalls;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    Refuse(DosErrorFromErrno(err), std::string(operation) + " " + Label(f), std::strerror(err),
           site);
  }
  if (window != nullptr) {
    window->sizeKnown = true;
    window->fileSize = st.st_size;
  }
  return st.st_size;
}

// Reads up to wanted bytes at position until the end of file; a refusal of the system
// ends the program with its number. Gives the bytes read.
template <typename What>
std::size_t ReadFromSystem(int fd, std::uint8_t* into, std::size_t wanted, std::int64_t position,
                           const What& what, const Site& site) {
  std::size_t done = 0;
  while (done < wanted) {
    ++g_systemCalls;
    const ssize_t n = ::pread(fd, into + done, wanted - done,
                              static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      Refuse(DosErrorFromErrno(err), what(), std::strerror(err), site);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Writes up to wanted bytes at position, going on after partial writes; stops at the
// first refusal with its errno in *err (0 otherwise). Gives the bytes stored.
std::size_t WriteToSystem(int fd, const std::uint8_t* from, std::size_t wanted, std::int64_t position,
                          int* err) {
  *err = 0;
  std::size_t done = 0;
  while (done < wanted) {
    ++g_systemCalls;
    const ssize_t n = ::pwrite(fd, from + done, wanted - done,
                               static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Fills the window with size bytes from position; false when the system refused (the
// window is then empty and the caller asks for the bytes themselves).
bool FillWindow(ReadAheadWindow& w, int fd, std::int64_t position, std::size_t size) {
  w.holdsBytes = false;
  std::size_t done = 0;
  while (done < size) {
    ++g_systemCalls;
    const ssize_t n = ::pread(fd, w.bytes.data() + done, size - done,
                              static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  w.holdsBytes = true;
  w.start = position;
  w.length = done;
  w.fillSize = size;
  return true;
}

// Serves count bytes at position from the file's window, filling it when they are not
// all in it. Gives the bytes delivered: fewer than count only at the end of file.
template <typename What>
std::size_t ReadThroughWindow(RecordFile& f, int fd, std::uint8_t* into, std::size_t count,
                              std::int64_t position, const What& what, const Site& site) {
  ReadAheadWindow& w = WindowFor(&f);
  const auto end = [&w] { return w.start + static_cast<std::int64_t>(w.length); };
  if (!w.holdsBytes || position < w.start || position + static_cast<std::int64_t>(count) > end()) {
    // Reading on from the window (perhaps skipping a little, as a reader of one part of
    // each record does) doubles it; a jump elsewhere starts small again.
    const bool followsOn = w.holdsBytes && position >= w.start &&
                           position <= end() + static_cast<std::int64_t>(w.fillSize);
    const std::size_t size =
        std::max(count, followsOn ? std::min(w.fillSize * 2, kWindowCapacity) : kColdFill);
    if (!FillWindow(w, fd, position, size)) {
      // A failure may lie outside the bytes asked for: let the system judge those alone.
      return ReadFromSystem(fd, into, count, position, what, site);
    }
  }
  const std::int64_t offset = position - w.start;
  const std::size_t held = w.length - static_cast<std::size_t>(offset);
  const std::size_t served = std::min(count, held);
  std::memcpy(into, w.bytes.data() + offset, served);
  return served;
}

// A full disk shows on DOS as a write that stores fewer bytes than given.
int WriteErrorNumber(int err) {
  if (err == ENOSPC || err == EFBIG || err == EDQUOT) return kErrShortWrite;
  return DosErrorFromErrno(err);
}

std::string Bytes(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

RecordFile::~RecordFile() {
  DropWindowsOf(this);
  if (fd_ >= 0) ::close(fd_);
}

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidHandle;
    default:
      return kErrGeneralFailure;
  }
}

std::string ResolveHostPath(std::string_view dosPath) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');

  std::string resolved;
  std::size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  bool matching = true;  // once a component matches nothing, nothing below it can
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    const std::string dir = resolved;
    if (matching && !component.empty() && component != "." && component != "..") {
      if (!NameExists(dir + component)) {
        std::string found = FindCaseInsensitive(dir, component);
        if (found.empty()) {
          matching = false;
        } else {
          component = std::move(found);
        }
      }
    }
    resolved += component;
    if (end == path.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return resolved;
}

FoundEntry FindFirstEntry(std::string_view path, std::uint8_t mask) {
  const std::string host = ResolveHostPath(CutPath(path));
  FoundEntry entry;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    DosLastError = DosErrorForPath(errno, host);
    return entry;
  }
  if (S_ISDIR(st.st_mode)) {
    if ((mask & kAttrDirectory) == 0) {
      DosLastError = kErrFileNotFound;
      return entry;
    }
    entry.attributes = kAttrDirectory;
  } else {
    entry.attributes = ::access(host.c_str(), W_OK) == 0 ? kAttrArchive : kAttrReadOnly;
  }
  DosLastError = 0;
  return entry;
}

void OpenRecordFile(RecordFile& file, std::string_view path, std::uint16_t recordSize,
                    const Site& site) {
  DropWindowsOf(&file);
  // Opening an open file starts over with the new one, as a reset of a DOS file does.
  if (Access::Fd(file) >= 0) {
    ::close(Access::Fd(file));
    Access::Fd(file) = -1;
  }
  Access::Path(file) = CutPath(path);
  Access::HostPath(file) = ResolveHostPath(Access::Path(file));
  Access::RecordSize(file) = recordSize;
  Access::Position(file) = 0;
  const std::string& host = Access::HostPath(file);

  const int injected = BeforeOperation(FileOp::Open, Access::Path(file));

  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO must not hang the open
  bool readable = true;
  bool writable = false;
  const char* modeText = "reading";
  switch (ShareMode & 0x03) {
    case 0:
      flags |= O_RDONLY;
      break;
    case 1:
      flags |= O_WRONLY;
      readable = false;
      writable = true;
      modeText = "writing";
      break;
    case 2:
      flags |= O_RDWR;
      writable = true;
      modeText = "reading and writing";
      break;
    default:
      Refuse(kErrGeneralFailure, std::string("open ") + FileLabel(Access::Path(file), host),
             "invalid open mode", site);
  }
  const std::string what = std::string("open ") + FileLabel(Access::Path(file), host) +
                           " for " + modeText;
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
  Access::Fd(file) = fd;
  Access::Readable(file) = readable;
  Access::Writable(file) = writable;
}

void SeekRecord(RecordFile& file, std::int32_t number, const Site& site) {
  const int injected = BeforeOperation(FileOp::Seek, Access::Path(file));
  OpenFd(file, "seek", site);
  CheckInjected(injected, file, "seek in", site);
  Access::Position(file) = static_cast<std::int64_t>(number) * Access::RecordSize(file);
}

void ReadBlock(RecordFile& file, std::span<std::uint8_t> buffer, std::uint16_t count,
               const Site& site) {
  const int injected = BeforeOperation(FileOp::Read, Access::Path(file));
  const int fd = OpenFd(file, "read", site);
  const std::int64_t position = Access::Position(file);
  // Built only for a report: most reads are served from memory in well under a
  // microsecond, and formatting the text would cost more than the read.
  const auto what = [&] {
    return "read of " + Bytes(count) + " from " + Label(file) + " at byte " + std::to_string(position);
  };
  if (count > buffer.size()) {
    Refuse(kErrGeneralFailure, what(), "buffer of only " + Bytes(buffer.size()), site);
  }
  CheckInjected(injected, file, "read from", site);
  if (!Access::Readable(file)) Refuse(kErrAccessDenied, what(), "file is open for writing only", site);
  if (position < 0) Refuse(kErrGeneralFailure, what(), std::strerror(EINVAL), site);

  std::size_t done;
  if (g_readAheadOn && injected == 0 && count > 0) {
    done = ReadThroughWindow(file, fd, buffer.data(), count, position, what, site);
  } else {
    const std::size_t wanted = injected == kInjectShortTransfer && count > 0 ? count - 1u : count;
    done = ReadFromSystem(fd, buffer.data(), wanted, position, what, site);
  }
  Access::Position(file) = position + static_cast<std::int64_t>(done);
  if (done < count) {
    Refuse(kErrShortRead, what(), "got only " + Bytes(done) + " (end of file)", site);
  }
}

void ReadRecord(RecordFile& file, std::span<std::uint8_t> buffer, const Site& site) {
  ReadBlock(file, buffer, Access::RecordSize(file), site);
}

// Writes up to this size are undone when they stop part-way (the program writes 5 bytes).
constexpr std::size_t kWriteUndoLimit = 512;

void WriteBlock(RecordFile& file, std::span<const std::uint8_t> buffer, std::uint16_t count,
                const Site& site) {
  const int injected = BeforeOperation(FileOp::Write, Access::Path(file));
  // Whatever was read ahead may be what this write replaces, in this file or in
  // another opening of it.
  DropReadAhead();
  const int fd = OpenFd(file, "write", site);
  const std::int64_t position = Access::Position(file);
  const std::string what = "write of " + Bytes(count) + " to " + Label(file) + " at byte " +
                           std::to_string(position);
  if (count > buffer.size()) {
    Refuse(kErrGeneralFailure, what, "buffer of only " + Bytes(buffer.size()), site);
  }
  if (injected > 0) Refuse(WriteErrorNumber(injected), what, std::strerror(injected), site);
  if (!Access::Writable(file)) Refuse(kErrAccessDenied, what, "file is open for reading only", site);
  if (position < 0) Refuse(kErrGeneralFailure, what, std::strerror(EINVAL), site);

  // A write that stops part-way must not leave a record that is half old, half new:
  // keep the bytes it replaces, to put them back if it does.
  std::array<std::uint8_t, kWriteUndoLimit> replaced{};
  std::size_t replacedCount = 0;
  if (count <= replaced.size()) {
    for (;;) {
      ++g_systemCalls;
      const ssize_t n = ::pread(fd, replaced.data(), count, static_cast<off_t>(position));
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) replacedCount = static_cast<std::size_t>(n);
      break;
    }
  }
  auto putBack = [&](std::size_t stored) -> std::string {
    const std::size_t undo = std::min(stored, replacedCount);
    if (undo == 0) return {};
    int err = 0;
    if (WriteToSystem(fd, replaced.data(), undo, position, &err) == undo) {
      return "; the " + Bytes(undo) + " it replaced were put back";
    }
    return "; the " + Bytes(undo) + " it replaced could not be put back (" +
           std::string(err != 0 ? std::strerror(err) : "nothing stored") + ")";
  };

  const std::size_t wanted = injected == kInjectShortTransfer && count > 0 ? count - 1u : count;
  int err = 0;
  const std::size_t done = WriteToSystem(fd, buffer.data(), wanted, position, &err);
  DropReadAhead();  // the size, too, may have changed
  if (err != 0) {
    const std::string reason = std::string(std::strerror(err)) + " after " + Bytes(done);
    Refuse(WriteErrorNumber(err), what, reason + putBack(done), site);
  }
  if (done < count) {
    const std::string reason = "stored only " + Bytes(done);
    Refuse(kErrShortWrite, what, reason + putBack(done), site);
  }
  Access::Position(file) = position + static_cast<std::int64_t>(done);
}

std::int32_t RecordCount(RecordFile& file, const Site& site) {
  const std::int64_t size = FileSize(file, "size of", site);
  const std::uint16_t recordSize = Access::RecordSize(file);
  if (recordSize == 0) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(size / recordSize, INT32_MAX));
}

bool AtEnd(RecordFile& file, const Site& site) {
  return Access::Position(file) >= FileSize(file, "end test of", site);
}

void CloseFile(RecordFile& file, const Site& site) {
  const int injected = BeforeOperation(FileOp::Close, Access::Path(file));
  const int fd = OpenFd(file, "close", site);
  DropWindowsOf(&file);
  // The descriptor is gone after close() whatever it reports, EINTR included.
  const int rc = ::close(fd);
  const int err = errno;
  Access::Fd(file) = -1;
  CheckInjected(injected, file, "close", site);
  if (rc != 0 && err != EINTR) {
    Refuse(DosErrorFromErrno(err), "close " + Label(file), std::strerror(err), site);
  }
}

void DropReadAhead() {
  for (ReadAheadWindow& w : g_windows) w.owner = nullptr;
}

void SetReadAhead(bool enabled) {
  DropReadAhead();
  g_readAheadOn = enabled;
}

std::uint64_t FileSystemCallCount() { return g_systemCalls; }

void SetFileFaultInjector(FileFaultInjector injector) { g_injector = std::move(injector); }

std::uint64_t FileOperationCount(FileOp op) { return g_opCounts[static_cast<std::size_t>(op)]; }

void ResetFileOperationCounts() {
  g_opCounts.fill(0);
  g_systemCalls = 0;
}

}  // namespace taltu
