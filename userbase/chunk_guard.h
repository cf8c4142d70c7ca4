// The change guard of a group of users that a run of many changes saves together: the
// same three kinds of lock as one user's guard (userbase/change_guard), each taken once
// for the group:
//   1. a read lock on each run of consecutive USERS records of the group's users;
//   2. a read lock on USERS.INF from the group's first slice to the end of its last;
//   3. a write lock on that span plus 2^62, the tool's private range.
// The span of 2 also covers the bytes of other applications between the slices: a read
// lock holds up only writers, and only while the group is checked, written and read
// back (microseconds). It excludes at least what each user's own guard would.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "platform/record_lock.h"
#include "userbase/board.h"
#include "userbase/change_guard.h"

namespace taltu {

// USERS records first to first + count - 1 (1-based).
struct RecordRun {
  std::uint16_t first = 0;
  std::uint16_t count = 0;
};

class ChunkGuard {
 public:
  static constexpr std::size_t kMaxRuns = 16;

  ChunkGuard() = default;
  ChunkGuard(const ChunkGuard&) = delete;
  ChunkGuard& operator=(const ChunkGuard&) = delete;
  ~ChunkGuard() { Release(); }

  // Takes the locks for the runs (at most kMaxRuns) and the slices from firstSlice to
  // lastSlice + 5 of the board's USERS.INF (open for writing). Anything short of Held
  // leaves nothing locked.
  GuardState Take(const Board& board, std::span<const RecordRun> runs, std::int64_t firstSlice,
                  std::int64_t lastSlice, std::chrono::milliseconds patience);
  // Lets go of all of them, the private range first.
  void Release();

 private:
  std::array<RangeLock, kMaxRuns> users_;
  RangeLock slices_;
  RangeLock privateRange_;
};

}  // namespace taltu
