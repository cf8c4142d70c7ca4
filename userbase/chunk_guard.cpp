/*
 * Locks a whole group of users at once, under one deadline: the USERS runs first, then one span of
 * USERS.INF, then the same span in the private range. A failure part-way lets go of whatever was
 * taken.
 */
#include "userbase/chunk_guard.h"

#include <algorithm>

#include "userbase/inf_format.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

std::chrono::milliseconds Left(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds{0});
}

}  // namespace

GuardState ChunkGuard::Take(const Board& board, std::span<const RecordRun> runs, std::int64_t firstSlice,
                            std::int64_t lastSlice, std::chrono::milliseconds patience) {
  Release();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Checked before the loop, since users_ has one lock per run and no room past kMaxRuns.
  if (runs.size() > kMaxRuns) return GuardState::BoardHolds;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // A run with first 3 and count 2 starts two records into USERS and covers records 3 and 4.
    const std::int64_t at = (static_cast<std::int64_t>(runs[i].first) - 1) * kUserRecordSize;
    if (!LockRange(board.users, LockKind::Read, at, static_cast<std::int64_t>(runs[i].count) * kUserRecordSize,
                   Left(deadline), users_[i])) {
      Release();
      return GuardState::BoardHolds;
    }
  }
  // lastSlice is where the last slice starts, so its own length is added: 100 to 300 with 5-byte
  // slices gives 205 bytes.
  const std::int64_t span = lastSlice + static_cast<std::int64_t>(kTimeBankRecordSize) - firstSlice;
  if (!LockRange(board.inf, LockKind::Read, firstSlice, span, Left(deadline), slices_)) {
    Release();
    return GuardState::BoardHolds;
  }
  if (!LockRange(board.inf, LockKind::Write, firstSlice + kPrivateLockOffset, span, Left(deadline), privateRange_)) {
    Release();
    return GuardState::ToolHolds;
  }
  return GuardState::Held;
}

void ChunkGuard::Release() {
  privateRange_.Release();
  slices_.Release();
  for (RangeLock& lock : users_) lock.Release();
}

}  // namespace taltu
