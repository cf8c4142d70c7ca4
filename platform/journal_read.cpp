/*
 * Reads the journal back under a shared lock, so that readers can overlap while an append and a
 * read wait for each other. ReadJournalFile does it in one call and copies the text;
 * JournalForReading opens and locks in its constructor, then serves ReadAt or Mapped. Its reader
 * calls ReadWhole after the last read and before Close, since that check needs the descriptor
 * still open. A failure is kept as text in the value.
 */
#include "platform/journal_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/journal_open.h"
#include "platform/termination.h"

namespace taltu {

JournalFileText ReadJournalFile(const JournalPlace& place) {
  JournalFileText result;
  OpenedJournal opened = OpenJournal(place, JournalUse::Read);
  result.path = opened.path;
  result.missing = opened.missing;
  result.failure = std::move(opened.failure);
  if (opened.fd < 0) return result;
  // Shared with other readers; an append in progress is waited for, not read half.
  result.failure = LockWholeJournal(opened.fd, opened, place, JournalUse::Read);
  char buffer[65536];
  while (!result.failure) {
    const ssize_t n = ::read(opened.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      EndIfTerminationSignalled();
      continue;
    }
    if (n < 0) result.failure = JournalReason("reading", opened.path, errno);
    if (n <= 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(opened.fd);
  // A read that fails halfway leaves part of the text, which must not pass for the whole journal.
  if (result.failure) result.text.clear();
  return result;
}

std::size_t JournalSizeAhead(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
}

JournalForReading::JournalForReading(const JournalPlace& place) {
  OpenedJournal opened = OpenJournal(place, JournalUse::Read);
  path_ = opened.path;
  missing_ = opened.missing;
  failure_ = std::move(opened.failure);
  if (opened.fd < 0) return;
  fd_ = opened.fd;
  // When the lock cannot be had, fd_ stays open with size_ at 0, and the destructor closes it.
  failure_ = LockWholeJournal(fd_, opened, place, JournalUse::Read);
  struct stat status {};
  if (!failure_ && ::fstat(fd_, &status) != 0) failure_ = JournalReason("examining", path_, errno);
  if (!failure_) size_ = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
}

JournalForReading::~JournalForReading() { Close(); }

std::string_view JournalForReading::Mapped() {
  if (fd_ < 0 || size_ == 0) return {};
  int err = 0;
  if (!mapping_.IsMapped() && !mapping_.Map(fd_, size_, &err)) return {};
  return mapping_.Bytes();
}

bool JournalForReading::ReadWhole() {
  if (failure_) return false;
  if (fd_ < 0) return true;
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    failure_ = JournalReason("examining", path_, errno);
    return false;
  }
  const auto now = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  // Both tests are needed. With pages of 4096 bytes, a file cut from 10000 to 9000 bytes still
  // ends in the same page, so no read faults and only the size tells. A file that has grown
  // passes.
  if (mapping_.CutShort() || now < size_) {
    failure_ = "it was cut short while it was read, from " + std::to_string(size_) + " bytes to " +
               std::to_string(now) + " (" + path_ + ")";
    return false;
  }
  return true;
}

void JournalForReading::Close() {
  if (fd_ >= 0) {
    // Let go of explicitly: the mapping holds the file open past the close, and its lock
    // with it.
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd_, F_OFD_SETLK, &lock);
    ::close(fd_);
  }
  fd_ = -1;
}

std::optional<std::size_t> JournalForReading::ReadAt(char* into, std::size_t length, std::size_t at, bool mainThread) {
  std::size_t done = 0;
  while (done < length) {
    // pread takes its offset with the call and leaves the descriptor's own alone, so several
    // threads can share fd_.
    const ssize_t n = ::pread(fd_, into + done, length - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) {
      if (mainThread) EndIfTerminationSignalled();
      continue;
    }
    if (n < 0) {
      // Saved before the lock is taken, which may change errno. The first thread to fail sets the
      // reason and later ones leave it.
      const int err = errno;
      const std::lock_guard<std::mutex> hold(failing_);
      if (!failure_) failure_ = JournalReason("reading", path_, err);
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace taltu
