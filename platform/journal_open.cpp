#include "platform/journal_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_faults.h"
#include "platform/termination.h"

namespace taltu {

namespace {

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The names in dir that pass match, in byte order; nothing when dir cannot be listed.
template <typename Match>
std::vector<std::string> NamesIn(const std::string& dir, Match match) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    if (match(std::string_view(entry->d_name))) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

std::string NotRegular(mode_t mode, const std::string& path) {
  return std::string(KindOf(mode)) + ", not a regular file (" + path + ")";
}

bool SameFile(const struct stat& a, const RecordFile& file) {
  struct stat other {};
  return file.IsOpen() && ::fstat(file.Descriptor(), &other) == 0 && a.st_dev == other.st_dev &&
         a.st_ino == other.st_ino;
}

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat other {};
  return ::stat(path.c_str(), &other) == 0 && a.st_dev == other.st_dev && a.st_ino == other.st_ino;
}

// Which of the board's files the journal's file is, if any.
std::optional<std::string> BoardFileAmong(const struct stat& status, const JournalPlace& place) {
  for (const BoardFileName& file : place.boardFiles) {
    if ((file.open != nullptr && SameFile(status, *file.open)) || SameFile(status, file.path)) return file.what;
  }
  if (!place.indexDir.empty()) {
    const auto isIndex = [](std::string_view name) {
      return name.size() == 8 && SameIgnoringCase(name.substr(0, 7), "PCBNDX.");
    };
    for (const std::string& name : NamesIn(place.indexDir, isIndex)) {
      if (SameFile(status, JoinPath(place.indexDir, name))) return "the index file " + name;
    }
  }
  return std::nullopt;
}

// The checks on the open file: a regular file, one name, no file of the board.
std::optional<std::string> WhyNotItsOwnFile(int fd, const std::string& path, const JournalPlace& place) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return JournalReason("examining", path, errno);
  if (!S_ISREG(status.st_mode)) return NotRegular(status.st_mode, path);
  if (auto board = BoardFileAmong(status, place)) {
    return "the board's " + *board + ", not a file of its own (" + path + ")";
  }
  if (status.st_nlink > 1) {
    return "a file with " + std::to_string(status.st_nlink) + " names (hard links), not one of its own (" + path + ")";
  }
  return std::nullopt;
}

int OpenFlags(const JournalPlace& place, JournalUse use) {
  // Without blocking: the open of a FIFO would wait for its other end.
  int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // An append reads the last byte too: a line without its newline gets one first.
  flags |= use == JournalUse::Append ? O_RDWR | O_APPEND : O_RDONLY;
  if (!place.named) flags |= O_NOFOLLOW;
  return flags;
}

// open(2), tried again when a signal interrupts it, unless that signal ends the program.
int OpenRetrying(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd >= 0 || errno != EINTR) return fd;
    EndIfTerminationSignalled();
  }
}

}  // namespace

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string JournalReason(std::string_view what, const std::string& path, int err) {
  return std::string(std::strerror(err)) + " (" + std::string(what) + " " + path + ")";
}

OpenedJournal OpenJournal(const JournalPlace& place, JournalUse use) {
  OpenedJournal result;
  result.path = place.path;
  if (!place.named) {
    // TALTUCHK.LOG in any case: two of them would leave it to chance which one is the
    // journal, and one in use must not lose to a new one in another case.
    const std::string dir = ParentOf(place.path), base = BaseOf(place.path);
    const std::vector<std::string> variants =
        NamesIn(dir, [&](std::string_view name) { return SameIgnoringCase(name, base); });
    if (variants.size() > 1) {
      std::string names;
      for (const std::string& name : variants) names += (names.empty() ? "" : ", ") + name;
      result.failure = "more than one journal: " + names + "; keep one (" + dir + ")";
      return result;
    }
    if (variants.size() == 1) result.path = JoinPath(dir, variants[0]);
  }
  const std::string& path = result.path;

  // A FIFO or a device is refused before it is opened at all; the open file is checked
  // again below, for what was put in its place meanwhile.
  struct stat named {};
  const int found = place.named ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named);
  const int foundErr = errno;
  if (found == 0 && !S_ISREG(named.st_mode)) {
    result.failure = S_ISLNK(named.st_mode) ? "a symbolic link, not a file of its own (" + path + ")"
                                            : NotRegular(named.st_mode, path);
    return result;
  }
  if (found != 0 && place.named && foundErr == ENOENT && ::lstat(path.c_str(), &named) == 0) {
    result.failure = "a link to a missing file, not a file of its own (" + path + ")";
    return result;
  }

  int err = 0;
  if (use == JournalUse::Append) {
    const int injected = BeforeFileOperation(FileOp::JournalOpen, path);
    if (injected > 0) err = injected;
  }
  int fd = -1;
  if (err == 0) {
    const int flags = OpenFlags(place, use);
    fd = OpenRetrying(path, flags);
    if (fd < 0 && errno == ENOENT && use == JournalUse::Append) {
      // Made new only where nothing is: a dangling link is not followed to make its target.
      fd = OpenRetrying(path, flags | O_CREAT | O_EXCL);
      if (fd >= 0) {
        result.created = true;
      } else if (errno == EEXIST) {
        fd = OpenRetrying(path, flags);  // another run made it meanwhile
        if (fd < 0 && errno == ENOENT) {
          result.failure = "a link to a missing file, not a file of its own (" + path + ")";
          return result;
        }
      }
    }
    if (fd < 0) err = errno;
  }
  if (fd < 0) {
    if (err == ENOENT && use == JournalUse::Read) {
      result.missing = true;
    } else if (err == ELOOP && !place.named) {
      result.failure = "a symbolic link, not a file of its own (" + path + ")";
    } else if (err == ENXIO) {
      result.failure = "a FIFO or a device, not a regular file (" + path + ")";
    } else {
      result.failure = JournalReason("opening", path, err);
    }
    return result;
  }

  if (auto why = WhyNotItsOwnFile(fd, path, place)) {
    ::close(fd);
    if (result.created) ::unlink(path.c_str());
    result.failure = std::move(why);
    return result;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    result.failure = JournalReason("opening", path, errno);
    ::close(fd);
    return result;
  }
  result.fd = fd;
  return result;
}

std::optional<std::string> LockWholeJournal(int fd, const OpenedJournal& opened, const JournalPlace& place,
                                            JournalUse use) {
  struct flock lock {};
  lock.l_type = use == JournalUse::Append ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far it grows
  // Never F_OFD_SETLKW: a lock held for good would hold the program too. Short tries,
  // each after a look at the signals that must end it.
  if (use == JournalUse::Append) {
    const int injected = BeforeFileOperation(FileOp::JournalLock, opened.path);
    if (injected > 0) return JournalReason("locking", opened.path, injected);
  }
  timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return std::nullopt;
    const int err = errno;
    if (err != EAGAIN && err != EACCES && err != EINTR) return JournalReason("locking", opened.path, err);
    EndIfTerminationSignalled();
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= place.lockPatience.count()) {
      return "in use by another process for " + std::to_string(waited / 1000) + " s (locking " + opened.path + ")";
    }
    const timespec pause{0, 2 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace taltu
