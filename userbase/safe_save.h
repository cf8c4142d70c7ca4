// Writing a user's time-bank record while the board runs: recorded in the journal
// first, then, under the change guard (userbase/change_guard.h), checked once more
// against what the operator decided on, written and read back; forced to disk once the
// guard is let go, and only then reported as written. The screen's confirmed change and the commands without a screen all save here;
// each maps the outcome to its own report.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "platform/journal_file.h"
#include "userbase/fixed_text.h"
#include "userbase/board.h"
#include "userbase/inf_format.h"
#include "userbase/user_loading.h"

namespace taltu {

// What the operator saw and decided on, and the change.
struct SaveRequest {
  std::uint16_t user = 0;  // USERS record number, 1-based
  FixedText<25> usersName{};
  std::int32_t infRecord = 0;  // USERS.INF record number, as USERS gave it
  FixedText<25> infName{};     // the name at the start of that USERS.INF record
  std::int64_t slicePosition = -1;  // of the 5 bytes in USERS.INF; -1: the user has none
  std::array<std::uint8_t, kTimeBankRecordSize> shownBytes{};
  // The USERS.INF layout the positions were worked out from.
  std::uint16_t appCount = 0;
  std::int32_t infRecordSize = 0;
  std::uint16_t taltuIndex = 0;
  std::int32_t taltuOffset = 0;
  // The files read from.
  FileIdentity usersIdentity{};
  FileIdentity infIdentity{};

  std::array<std::uint8_t, kTimeBankRecordSize> newBytes{};
  std::string via;  // for the journal: "screen", "set", ...
  std::uint32_t reverts = 0;  // for the journal: the entry a revert puts back
};

// The request for the user as loaded from the board, with the balance changed to
// newBalance (the other 3 bytes as read).
SaveRequest RequestFor(const Board& board, const LoadedUser& user, std::int16_t newBalance, std::string via);

// The identities of the board's two open files, which a request records. An open file
// keeps its identity, so a run that requests many changes asks for them once.
struct BoardFileIdentities {
  FileIdentity users{};
  FileIdentity inf{};
};
BoardFileIdentities IdentitiesOf(const Board& board);
SaveRequest RequestFor(const Board& board, const BoardFileIdentities& identities, const LoadedUser& user,
                       std::int16_t newBalance, std::string via);

struct SaveSettings {
  bool readOnly = false;
  std::optional<JournalPlace> journal;  // nothing: no journal
  std::string usersPath;                   // absolute, for the journal
  std::string infPath;
  std::chrono::milliseconds lockPatience{2000};
};

enum class SaveResult {
  Written,
  ReadOnly,       // started with --read-only
  NoInfRecord,    // the user has no USERS.INF record (number below 1)
  NameMismatch,   // the USERS.INF record names another user
  InUse,          // the board holds the user's record or its slice
  BeingChanged,   // another change by this tool holds the user
  Changed,        // the board changed what the operator decided on
  JournalFailed,  // the change could not be recorded
  Superseded,     // written, and at once overwritten by a writer that takes no lock
};

// What the board changed, so the caller knows what to read again.
enum class ChangeKind {
  None,
  Slice,       // the 5 bytes
  UserRecord,  // the USERS record: its name or USERS.INF record number, or it is gone
  InfRecord,   // the USERS.INF record now names another user
  Layout,      // the USERS.INF header or the TALTU entry
  Size,        // the slice no longer lies inside USERS.INF
  Files,       // a path names another file than the one open
};

struct SaveOutcome {
  SaveResult result = SaveResult::Written;
  ChangeKind change = ChangeKind::None;
  // Changed: the balance now at the slice, when readable; Superseded: the other writer's.
  std::optional<std::int16_t> balanceOnDisk;
  std::string journalReason;  // JournalFailed
  // A refusal (or Superseded) whose follow-up journal line could not be appended: why.
  // The refusal stands; the journal shows the change without its outcome.
  std::string followUpFailure;
  // Written: how long the guard was held around the check, the write and the read-back.
  std::chrono::nanoseconds guardHeld{0};
};

// Nothing of this change is left on disk unless the result is Written. Failures of the
// file operations themselves end the program with the run-time error report, as every
// file operation does; a write that cannot be confirmed puts back the bytes it replaced
// first, unless another writer's bytes have replaced it since.
SaveOutcome SafeSave(Board& board, const SaveRequest& request, const SaveSettings& settings);

}  // namespace taltu
