/*
 * Takes three range locks against one shared deadline, so that time spent waiting for one leaves
 * less for the next. A failure at any step undoes the earlier locks through Release, which also
 * works out how long a full guard was held.
 */
#include "userbase/change_guard.h"

#include <algorithm>

#include "userbase/inf_format.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

// Never below zero: a lock begun after the deadline gets no patience, not a negative one.
std::chrono::milliseconds Left(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds{0});
}

}  // namespace

GuardState ChangeGuard::Take(const Board& board, std::uint16_t user, std::int64_t slicePosition,
                             std::chrono::milliseconds patience) {
  Release();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  const std::int64_t userAt = (static_cast<std::int64_t>(user) - 1) * kUserRecordSize;
  const auto slice = static_cast<std::int64_t>(kTimeBankRecordSize);
  if (!LockRange(board.users, LockKind::Read, userAt, kUserRecordSize, Left(deadline), userRecord_) ||
      !LockRange(board.inf, LockKind::Read, slicePosition, slice, Left(deadline), slice_)) {
    Release();
    return GuardState::BoardHolds;
  }
  if (!LockRange(board.inf, LockKind::Write, slicePosition + kPrivateLockOffset, slice, Left(deadline),
                 privateRange_)) {
    Release();
    return GuardState::ToolHolds;
  }
  heldSince_ = std::chrono::steady_clock::now();
  return GuardState::Held;
}

void ChangeGuard::Release() {
  // heldSince_ is set only once the third lock is taken, so undoing a failed Take leaves lastHeld_
  // alone.
  if (privateRange_.Taken()) {
    privateRange_.Release();
    lastHeld_ = std::chrono::steady_clock::now() - heldSince_;
  }
  slice_.Release();
  userRecord_.Release();
}

}  // namespace taltu
