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

class RecordReadLock {
 public:
  RecordReadLock() = default;
  RecordReadLock(const RecordReadLock&) = delete;
  RecordReadLock& operator=(const RecordReadLock&) = delete;
  ~RecordReadLock() { Release(); }

  bool Taken() const { return fd_ >= 0; }
  // Gives the range back; the lock also ends when its file is closed.
  void Release();

 private:
  friend bool LockRangeForReading(const RecordFile&, std::int64_t, std::int64_t,
                                  std::chrono::milliseconds, RecordReadLock&, const Site&);
  int fd_ = -1;
  std::int64_t start_ = 0;
  std::int64_t length_ = 0;
};

// Takes a read lock on [start, start + length) of the open file without waiting, and
// tries again until patience has run out. False when another process kept a write lock
// on the range all that time. Any other refusal ends the program with the run-time
// error report.
bool LockRangeForReading(const RecordFile& file, std::int64_t start, std::int64_t length,
                         std::chrono::milliseconds patience, RecordReadLock& lock,
                         const Site& site = Site::current());

// True when another process holds a write lock on any byte of [start, start + length)
// (F_OFD_GETLK; nothing is locked). A refusal ends the program with the report.
bool RangeHasForeignWriteLock(const RecordFile& file, std::int64_t start, std::int64_t length,
                              const Site& site = Site::current());

}  // namespace taltu
