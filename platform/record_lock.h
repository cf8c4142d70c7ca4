// Record locks that meet the board's own: open-file-description locks (F_OFD_SETLK) on a
// byte range. They belong to the open file, not to the process, so closing some other
// descriptor of the same file does not drop them (as it would a classic F_SETLK lock or
// flock), and they conflict with the classic POSIX locks that DOS emulators and Samba
// turn the board's record locks into. Never a whole-file lock.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/files.h"

namespace taltu {

enum class LockKind {
  Read,   // shared: refused only by another's write lock
  Write,  // exclusive: refused by any other lock; the file must be open for writing
};

// A lock on a byte range of an open file, given back when it goes out of scope.
class RangeLock {
 public:
  RangeLock() = default;
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;
  ~RangeLock() { Release(); }

  bool Taken() const { return fd_ >= 0; }
  // Gives the range back; the lock also ends when its file is closed.
  void Release();

 private:
  friend bool LockRange(const RecordFile&, LockKind, std::int64_t, std::int64_t, std::chrono::milliseconds,
                        RangeLock&, const Site&);
  int fd_ = -1;
  std::int64_t start_ = 0;
  std::int64_t length_ = 0;
};

// Takes a lock of the kind on [start, start + length) of the open file without waiting,
// and tries again until patience has run out. False when another open file kept a
// conflicting lock on the range all that time. Any other refusal ends the program with
// the run-time error report.
bool LockRange(const RecordFile& file, LockKind kind, std::int64_t start, std::int64_t length,
               std::chrono::milliseconds patience, RangeLock& lock, const Site& site = Site::current());

}  // namespace taltu
