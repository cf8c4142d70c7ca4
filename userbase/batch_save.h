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

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "userbase/board.h"
#include "userbase/fixed_text.h"
#include "userbase/inf_format.h"
#include "userbase/safe_save.h"

namespace taltu {

// One change of a run as the run keeps it, in a few dozen bytes: what the change has of
// its own. What the changes share (the layout and files they were planned from, the
// via) is kept once for the run, in its table.
struct BatchChange {
  std::int64_t slicePosition = -1;
  std::int32_t infRecord = 0;
  std::uint32_t reverts = 0;
  std::uint32_t shared = 0;  // its entry in the run's table
  // The name in its USERS.INF record: the same bytes as usersName, or the run's other
  // names at this index (a name that differs is refused, and rare).
  std::uint32_t infNameAt = kSameName;
  std::uint16_t user = 0;
  std::array<std::uint8_t, kTimeBankRecordSize> shownBytes{};
  std::array<std::uint8_t, kTimeBankRecordSize> newBytes{};
  FixedText<25> usersName{};

  static constexpr std::uint32_t kSameName = 0xFFFFFFFF;
};

// The requests of a run: a run may change every user of the board.
class BatchRequests {
 public:
  void Reserve(std::size_t count) { changes_.reserve(count); }
  void Add(const SaveRequest& request);
  std::size_t Size() const { return changes_.size(); }

  const BatchChange& Change(std::size_t i) const { return changes_[i]; }
  const FixedText<25>& InfName(std::size_t i) const {
    const BatchChange& change = changes_[i];
    return change.infNameAt == BatchChange::kSameName ? change.usersName : otherInfNames_[change.infNameAt];
  }
  // Change i's layout, files and via, in a request whose other fields are left empty.
  const SaveRequest& Shared(std::size_t i) const { return shared_[changes_[i].shared]; }
  // Change i as a request whole.
  SaveRequest Request(std::size_t i) const;

 private:
  std::vector<BatchChange> changes_;
  std::vector<SaveRequest> shared_;
  std::vector<FixedText<25>> otherInfNames_;
};

// The outcomes of a run, one per change, in a few bytes each: the texts an outcome may
// carry (why the journal failed, why a follow-up line could not be appended) are the
// same for every change of a run, and kept once.
class BatchOutcomes {
 public:
  BatchOutcomes() = default;
  explicit BatchOutcomes(std::size_t count) : outcomes_(count) {}

  std::size_t Size() const { return outcomes_.size(); }
  // Outcome i whole (guardHeld left zero).
  SaveOutcome operator[](std::size_t i) const;
  SaveResult Result(std::size_t i) const { return static_cast<SaveResult>(outcomes_[i].result); }
  // Whether outcome i is a write with nothing more to tell (its follow-up, if it had to
  // have one, went in): the most common outcome told without making it whole.
  bool WrittenAndTold(std::size_t i) const {
    return outcomes_[i].result == static_cast<std::uint8_t>(SaveResult::Written) &&
           (!outcomes_[i].followUpFailed || followUpFailure_.empty());
  }

  void Set(std::size_t i, const SaveOutcome& outcome);
  void SetFollowUpFailure(std::size_t i, const std::string& why);

 private:
  struct Small {
    std::uint8_t result = 0;
    std::uint8_t change = 0;
    bool hasBalance = false;
    bool followUpFailed = false;
    std::int16_t balance = 0;
  };
  std::vector<Small> outcomes_;
  std::string journalReason_;
  std::string followUpFailure_;
};

// One outcome per request, in order. progress, when given, is told after each user how
// many are through. Failures of the file operations end the program as in SafeSave;
// when USERS.INF cannot be forced to disk at the end, every change written is put
// back first (where the slice still holds it).
BatchOutcomes SaveBatch(Board& board, const BatchRequests& requests, const SaveSettings& settings,
                        const std::function<void(std::size_t)>& progress = {});
std::vector<SaveOutcome> SaveBatch(Board& board, std::span<const SaveRequest> requests, const SaveSettings& settings,
                                   const std::function<void(std::size_t)>& progress = {});

}  // namespace taltu
