// A run of many changes saved together, write-ahead: every planned change's journal
// line is appended and forced to disk first, in one append; then, user by user, the
// change guard is taken, the slice checked against the bytes the change was planned
// from, written, read back and the guard let go; USERS.INF is forced to disk once at
// the end. A change whose slice no longer holds the bytes it was planned from is
// refused (a follow-up "refused" line), never planned again under the guard: what the
// journal line says it writes is what is written. The follow-up lines of a run are
// appended together after its writes; a run cut short leaves planned lines without a
// write, which the journal shows as not written.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "userbase/board.h"
#include "userbase/safe_save.h"

namespace taltu {

// One outcome per request, in order. progress, when given, is told after each user how
// many are through. Failures of the file operations end the program as in SafeSave;
// when USERS.INF cannot be forced to disk at the end, every change written is put
// back first (where the slice still holds it).
std::vector<SaveOutcome> SaveBatch(Board& board, std::span<const SaveRequest> requests, const SaveSettings& settings,
                                   const std::function<void(std::size_t)>& progress = {});

}  // namespace taltu
