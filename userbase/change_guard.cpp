#include "userbase/change_guard.h"

#include <algorithm>

#include "userbase/board.h"
#include "userbase/inf_file.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

std::chrono::nanoseconds g_lastHold{0};

std::chrono::milliseconds Left(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds{0});
}

}  // namespace

GuardState ChangeGuard::Take(std::uint16_t user, std::int64_t slicePosition, std::chrono::milliseconds patience) {
  Release();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  const std::int64_t userAt = (static_cast<std::int64_t>(user) - 1) * kUserRecordSize;
  const auto slice = static_cast<std::int64_t>(kTimeBankRecordSize);
  if (!LockRange(UsersFile, LockKind::Read, userAt, kUserRecordSize, Left(deadline), userRecord_) ||
      !LockRange(InfFile, LockKind::Read, slicePosition, slice, Left(deadline), slice_)) {
    Release();
    return GuardState::BoardHolds;
  }
  if (!LockRange(InfFile, LockKind::Write, slicePosition + kPrivateLockOffset, slice, Left(deadline),
                 privateRange_)) {
    Release();
    return GuardState::ToolHolds;
  }
  heldSince_ = std::chrono::steady_clock::now();
  return GuardState::Held;
}

void ChangeGuard::Release() {
  if (privateRange_.Taken()) {
    privateRange_.Release();
    g_lastHold = std::chrono::steady_clock::now() - heldSince_;
  }
  slice_.Release();
  userRecord_.Release();
}

std::chrono::nanoseconds LastGuardHoldTime() { return g_lastHold; }

}  // namespace taltu
