// The locks that keep a change of one user's balance to itself while it is checked,
// written and read back:
//   1. a read lock on the user's USERS record: the lock the board takes while it updates
//      the user;
//   2. a read lock on the 5 bytes of the slice in USERS.INF: a door or board that
//      write-locks the slice waits while the change is made, and the change waits while
//      it holds the slice; readers are never held up;
//   3. a write lock on a range of USERS.INF that no DOS program can address (the
//      slice's position plus 2^62): taken by every change this tool makes, so two
//      changes of one user never overlap.
// Each is taken in that order, with the short retries of the record lock; the guard is
// held for the check, the write and the read-back only, never for a disk flush.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/record_lock.h"
#include "userbase/board.h"

namespace taltu {

// Where the tool's own lock of a slice lies: beyond any offset a DOS program can reach.
inline constexpr std::int64_t kPrivateLockOffset = std::int64_t{1} << 62;

enum class GuardState {
  Held,
  BoardHolds,  // the USERS record or the slice stayed write-locked by another program
  ToolHolds,   // another change by this tool held the user's private range
};

class ChangeGuard {
 public:
  ChangeGuard() = default;
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;
  ~ChangeGuard() { Release(); }

  // Takes the three locks for USERS record `user` (1-based) and the slice at
  // slicePosition of the board's USERS.INF (open for writing). Patience is shared by
  // all three. Anything short of Held leaves nothing locked.
  GuardState Take(const Board& board, std::uint16_t user, std::int64_t slicePosition,
                  std::chrono::milliseconds patience);
  // Lets go of all three, the private range first.
  void Release();
  bool Held() const { return privateRange_.Taken(); }
  // How long the guard was held the last time it was let go, from the third lock taken
  // to its release.
  std::chrono::nanoseconds LastHeld() const { return lastHeld_; }

 private:
  RangeLock userRecord_;
  RangeLock slice_;
  RangeLock privateRange_;
  std::chrono::steady_clock::time_point heldSince_{};
  std::chrono::nanoseconds lastHeld_{0};
};

}  // namespace taltu
