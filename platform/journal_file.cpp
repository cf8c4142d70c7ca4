#include "platform/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_faults.h"
#include "platform/journal_open.h"
#include "platform/termination.h"

namespace taltu {

namespace {

// Fault injection: the errno to act on, or 0.
int Injected(FileOp op, const std::string& path) {
  const int injected = BeforeFileOperation(op, path);
  return injected > 0 ? injected : 0;
}

// A call on the journal tried again when a signal interrupts it, unless that signal
// ends the program: then the part written is cut back first (cutBack).
template <typename Call, typename CutBack>
auto Retrying(Call call, CutBack cutBack) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
    EndIfTerminationSignalled(cutBack);
  }
}

class Append {
 public:
  Append(const JournalPlace& place, OpenedJournal opened) : place_(place), opened_(std::move(opened)) {}
  ~Append() {
    if (opened_.fd >= 0) ::close(opened_.fd);
  }
  Append(const Append&) = delete;
  Append& operator=(const Append&) = delete;

  std::optional<std::string> Run(const JournalPieces& next) {
    const std::string& path = opened_.path;
    if (auto refused = LockWholeJournal(fd(), opened_, place_, JournalUse::Append)) return refused;
    // The size under the lock: what another run appended before it is kept by any cut.
    struct stat status {};
    if (::fstat(fd(), &status) != 0) return JournalReason("examining", path, errno);
    end_ = status.st_size;

    std::string piece;
    if (end_ > 0) {
      char last = '\n';
      const auto n = Retrying([&] { return ::pread(fd(), &last, 1, end_ - 1); }, [] {});
      if (n != 1) return JournalReason("reading", path, n < 0 ? errno : EIO);
      if (last != '\n') piece += '\n';  // a line cut off before: the new one starts afresh
    }

    const int injectedWrite = BeforeFileOperation(FileOp::JournalWrite, path);
    int err = injectedWrite > 0 ? injectedWrite : 0;
    bool shortOne = injectedWrite == kInjectShortTransfer;
    while (err == 0 && next(piece)) {
      std::size_t wanted = piece.size();
      if (shortOne && wanted > 0) --wanted;
      std::size_t written = 0;
      while (err == 0 && written < wanted) {
        const ssize_t n = Retrying([&] { return ::write(fd(), piece.data() + written, wanted - written); },
                                   [&] { CutBack(); });
        if (n < 0) err = errno;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
        done_ += static_cast<std::size_t>(n);
      }
      if (err != 0 || written < piece.size()) {
        return CutBack(err == 0 ? "stored only part of the line (" + path + ")" : JournalReason("writing", path, err));
      }
      // Its way to the disk started now, while the next piece is made: the force to
      // disk at the end then waits for less. Whether it started or not, that force
      // decides.
      ::sync_file_range(fd(), static_cast<off_t>(end_ + static_cast<off_t>(done_ - written)),
                        static_cast<off_t>(written), SYNC_FILE_RANGE_WRITE);
      piece.clear();
    }
    if (err != 0) return CutBack(JournalReason("writing", path, err));

    err = Injected(FileOp::JournalSync, path);
    if (err == 0 && Retrying([&] { return ::fdatasync(fd()); }, [&] { CutBack(); }) != 0) err = errno;
    if (err == 0 && opened_.created) {
      // A new file is only found again after a crash once its directory entry is on disk.
      const int dir = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0 || ::fsync(dir) != 0) err = errno;
      if (dir >= 0) ::close(dir);
    }
    if (err != 0) return CutBack(JournalReason("forcing to disk", path, err));
    const int fdToClose = opened_.fd;
    opened_.fd = -1;
    if (::close(fdToClose) != 0 && errno != EINTR) return JournalReason("closing", path, errno);
    return std::nullopt;
  }

 private:
  int fd() const { return opened_.fd; }

  // Takes the part written off again; the reason, with the cut's own failure added.
  std::string CutBack(std::string reason = {}) {
    if (done_ == 0) return reason;
    if (::ftruncate(fd(), end_) != 0 || ::fdatasync(fd()) != 0) {
      return reason + "; " + JournalReason("cutting back the part written to", opened_.path, errno) +
             ", which stays in the journal";
    }
    done_ = 0;
    return reason;
  }

  const JournalPlace& place_;
  OpenedJournal opened_;
  off_t end_ = 0;
  std::size_t done_ = 0;
};

}  // namespace

std::optional<std::string> AppendJournalPieces(const JournalPlace& place, const JournalPieces& next) {
  OpenedJournal opened = OpenJournal(place, JournalUse::Append);
  if (opened.failure) return opened.failure;
  Append append(place, std::move(opened));
  return append.Run(next);
}

std::optional<std::string> AppendJournalLine(const JournalPlace& place, std::string_view line) {
  bool given = false;
  return AppendJournalPieces(place, [&](std::string& piece) {
    if (given) return false;
    piece += line;
    given = true;
    return true;
  });
}

std::optional<std::string> AppendJournalLines(const JournalPlace& place, std::span<const std::string> lines) {
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size();
  text.reserve(size);
  for (const std::string& line : lines) text += line;
  return AppendJournalLine(place, text);
}

}  // namespace taltu
