/*
 * Takes byte-range locks by polling: LockRange asks without blocking, sleeps after a conflict and
 * gives up at its deadline, while other refusals go through Refuse to RunError. On success it
 * fills in the caller's RangeLock, whose Release unlocks that same range. The RangeLock keeps only
 * the descriptor's number, so release it before that number can be closed and reused for another
 * file.
 */
#include "platform/record_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/file_faults.h"
#include "platform/process.h"

namespace taltu {

namespace {

// With a patience of 100 ms, a range that stays locked is tried about five times.
constexpr std::chrono::milliseconds kRetryInterval{25};

struct flock Range(short type, std::int64_t start, std::int64_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(start);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;  // required for the OFD commands
  return range;
}

// POSIX lets fcntl report a conflicting lock with either value.
bool IsConflict(int err) { return err == EAGAIN || err == EACCES; }

std::string RangeText(const RecordFile& file, std::int64_t start, std::int64_t length) {
  // The end is inclusive: start 100 and length 10 read as "bytes 100-109".
  return "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + " of \"" +
         file.Path() + "\"";
}

[[noreturn]] void Refuse(int err, const std::string& what, const Site& site) {
  RunError(DosErrorFromErrno(err), what + ": " + std::strerror(err), site);
}

// Before a lock call: an injected fault is answered as the system's refusal would be,
// and a closed file is refused. True for an injected conflict.
bool InjectedConflict(const RecordFile& file, const std::string& what, const Site& site) {
  const int injected = BeforeFileOperation(FileOp::Lock, file.Path());
  if (injected > 0) {
    if (IsConflict(injected)) return true;
    Refuse(injected, what, site);
  }
  if (!file.IsOpen()) Refuse(EBADF, what, site);
  return false;
}

}  // namespace

void RangeLock::Release() {
  // Makes a second Release, or one of a lock never taken, do nothing.
  if (fd_ < 0) return;
  struct flock range = Range(F_UNLCK, start_, length_);
  // Unchecked: if it fails, the lock still ends when the file is closed.
  ::fcntl(fd_, F_OFD_SETLK, &range);
  fd_ = -1;
}

bool LockRange(const RecordFile& file, LockKind kind, std::int64_t start, std::int64_t length,
               std::chrono::milliseconds patience, RangeLock& lock, const Site& site) {
  // What the caller's object still holds is given up first, and stays given up if the new lock is
  // not obtained.
  lock.Release();
  const std::string what =
      std::string(kind == LockKind::Read ? "read" : "write") + " lock on " + RangeText(file, start, length);
  // An injected conflict returns at once, without using up the patience.
  if (InjectedConflict(file, what, site)) return false;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    struct flock range = Range(kind == LockKind::Read ? F_RDLCK : F_WRLCK, start, length);
    if (::fcntl(file.Descriptor(), F_OFD_SETLK, &range) == 0) break;
    const int err = errno;
    // An interrupted call is repeated immediately, without a sleep or a look at the deadline.
    if (err == EINTR) continue;
    if (!IsConflict(err)) Refuse(err, what, site);
    // Checked only after a try, so a patience of zero still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryInterval);
  }
  lock.fd_ = file.Descriptor();
  lock.start_ = start;
  lock.length_ = length;
  return true;
}

}  // namespace taltu
