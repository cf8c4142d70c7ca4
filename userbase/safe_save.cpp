#include "userbase/safe_save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/change_id.h"
#include "platform/forced_write.h"
#include "platform/journal_file.h"
#include "platform/operator_name.h"
#include "platform/process.h"
#include "platform/clock.h"
#include "userbase/change_guard.h"
#include "userbase/journal_line.h"
#include "userbase/le.h"
#include "userbase/name_check.h"
#include "userbase/save_steps.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

// A query about the file refused by the system (errno says why): a run-time error.
// The report names the caller's check site.
[[noreturn]] void QueryFailed(const char* what, const RecordFile& file, const Site& site = Site::current()) {
  const int err = errno;
  RunError(DosErrorFromErrno(err), std::string(what) + " of \"" + file.Path() + "\": " + std::strerror(err),
           site);
}

FileIdentity IdentityOrFail(const RecordFile& file) {
  const auto identity = IdentityOfOpenFile(file);
  if (!identity) QueryFailed("identity", file);
  return *identity;
}

// Whether the file's path still names the open file that was read.
bool PathStillNames(const RecordFile& file, const FileIdentity& shown) {
  const auto now = IdentityOfPath(file.Path());
  if (!now) {
    const int err = errno;
    // Gone from its place (renamed away, or in the middle of being replaced).
    if (err == ENOENT || err == ENOTDIR) return false;
    QueryFailed("identity", file);
  }
  return *now == shown;
}

std::int64_t SizeOrFail(const RecordFile& file) {
  const auto size = CurrentSizeOfOpenFile(file);
  if (!size) QueryFailed("size", file);
  return *size;
}

// A save never writes past the end: a slice outside the file is the board's change.
bool SliceBeyondEnd(const Board& board, const SaveRequest& r) {
  return r.slicePosition + static_cast<std::int64_t>(kTimeBankRecordSize) > SizeOrFail(board.inf);
}

SaveOutcome Changed(ChangeKind kind, std::optional<std::int16_t> balance = std::nullopt) {
  SaveOutcome outcome;
  outcome.result = SaveResult::Changed;
  outcome.change = kind;
  outcome.balanceOnDisk = balance;
  return outcome;
}

SaveOutcome Result(SaveResult result) {
  SaveOutcome outcome;
  outcome.result = result;
  return outcome;
}

template <std::size_t N>
bool ReadAllFresh(RecordFile& file, std::int64_t position, std::array<std::uint8_t, N>& into) {
  return ReadFresh(file, position, into) == N;
}

// The checks under the lock: nothing when all agree with what was shown.
std::optional<SaveOutcome> CheckUnchanged(const Board& board, const SaveRequest& r) {
  if (!PathStillNames(board.users, r.usersIdentity) || !PathStillNames(board.inf, r.infIdentity)) {
    return Changed(ChangeKind::Files);
  }

  std::array<std::uint8_t, kUserRecordSize> userBytes;
  if (!ReadAllFresh(board.users, (static_cast<std::int64_t>(r.user) - 1) * kUserRecordSize, userBytes)) {
    return Changed(ChangeKind::UserRecord);
  }
  const UserRecord user = DecodeUserRecord(userBytes);
  if (user.UserName != r.usersName || user.InfRecordNumber != r.infRecord) {
    return Changed(ChangeKind::UserRecord);
  }

  std::array<std::uint8_t, kInfHeaderSize> headerBytes;
  std::array<std::uint8_t, kAppEntrySize> entryBytes;
  const std::int64_t entryAt = kInfHeaderSize + static_cast<std::int64_t>(r.taltuIndex) * kAppEntrySize;
  if (!ReadAllFresh(board.inf, 0, headerBytes) || !ReadAllFresh(board.inf, entryAt, entryBytes)) {
    return Changed(ChangeKind::Layout);
  }
  const InfHeader header = DecodeInfHeader(headerBytes);
  const AppEntry entry = DecodeAppEntry(entryBytes);
  if (header.AppCount != r.appCount || header.InfRecordSize != r.infRecordSize ||
      !(AppNameOf(entry) == "TALTU") || entry.AppDataOffset != r.taltuOffset) {
    return Changed(ChangeKind::Layout);
  }

  if (SliceBeyondEnd(board, r)) return Changed(ChangeKind::Size);
  std::array<std::uint8_t, kTimeBankRecordSize> slice;
  if (!ReadAllFresh(board.inf, r.slicePosition, slice)) return Changed(ChangeKind::Size);
  const std::int16_t balance = DecodeTimeBankRecord(slice).BalanceMinutes;
  if (slice != r.shownBytes) return Changed(ChangeKind::Slice, balance);

  const std::int64_t recordStart = r.slicePosition - r.taltuOffset;
  std::array<std::uint8_t, 25> nameBytes;
  if (!ReadAllFresh(board.inf, recordStart, nameBytes)) return Changed(ChangeKind::Size);
  FixedText<25> infName;
  CopyText(nameBytes.data(), infName);
  if (!InfNameMatches(infName, r.usersName)) return Changed(ChangeKind::InfRecord, balance);
  return std::nullopt;
}

JournalEntry JournalEntryFor(const SaveRequest& r, const SaveSettings& settings, std::string operatorName) {
  JournalEntry entry = SaveJournalEntryFields(r, settings, std::move(operatorName));
  entry.time = UtcTimestampNow();
  entry.id = NewChangeId();
  entry.batch = RunBatchId();
  return entry;
}

// What became of a journalled change, in a line of its own after the change's line. A
// failure to append it is kept in the outcome; it changes nothing on disk.
SaveOutcome WithFollowUp(SaveOutcome outcome, JournalEntry entry, const SaveSettings& settings,
                         const std::string& what, const std::string& reason) {
  if (!settings.journal) return outcome;
  entry.time = UtcTimestampNow();
  entry.outcome = what;
  entry.reason = reason;
  if (auto failure = AppendJournalLine(*settings.journal, FormatJournalLine(entry))) {
    outcome.followUpFailure = *failure;
  }
  return outcome;
}

std::string RefusalReason(const SaveOutcome& outcome) {
  switch (outcome.result) {
    case SaveResult::InUse: return "the user's record is in use by the board";
    case SaveResult::BeingChanged: return "the user is being changed by another TaltuChk";
    default: break;
  }
  if (outcome.change == ChangeKind::Size) return "the record now lies beyond the end of USERS.INF";
  return "the board changed this user's record meanwhile";
}

// The write is in USERS.INF and read back, but the system could not force it to disk:
// put back what it replaced, under the guard again, as long as the slice still holds
// this change's bytes; then the run-time error report.
[[noreturn]] void NotForcedToDisk(Board& board, const SaveRequest& r, const SaveSettings& settings, const SyncFailure& failure) {
  std::string what;
  ChangeGuard guard;
  if (guard.Take(board, r.user, r.slicePosition, settings.lockPatience) != GuardState::Held) {
    what = "; the bytes it replaced could not be put back: the record is in use";
  } else {
    switch (PutBackIfStillWritten(board.inf, r.slicePosition, r.newBytes, r.shownBytes)) {
      case PutBackResult::PutBack: what = "; the bytes it replaced were put back"; break;
      case PutBackResult::NotOurs: what = "; another writer has changed the bytes since: they were left"; break;
      case PutBackResult::Failed: what = "; the bytes it replaced could not be put back"; break;
    }
  }
  guard.Release();
  RunError(failure.number, failure.detail + what);
}

}  // namespace

BoardFileIdentities IdentitiesOf(const Board& board) {
  BoardFileIdentities identities;
  identities.users = IdentityOrFail(board.users);
  identities.inf = IdentityOrFail(board.inf);
  return identities;
}

SaveRequest RequestFor(const Board& board, const LoadedUser& user, std::int16_t newBalance, std::string via) {
  return RequestFor(board, IdentitiesOf(board), user, newBalance, std::move(via));
}

SaveRequest RequestFor(const Board& board, const BoardFileIdentities& identities, const LoadedUser& user,
                       std::int16_t newBalance, std::string via) {
  SaveRequest r;
  r.user = user.number;
  r.usersName = user.record.UserName;
  r.infRecord = user.record.InfRecordNumber;
  r.infName = user.head.InfUserName;
  r.slicePosition = user.bankPos;  // -1 when the user has no USERS.INF record
  r.shownBytes = EncodeTimeBankRecord(user.bank);
  r.appCount = board.layout.header.AppCount;
  r.infRecordSize = board.layout.header.InfRecordSize;
  r.taltuIndex = board.layout.taltuIndex;
  r.taltuOffset = board.layout.taltu.AppDataOffset;
  r.usersIdentity = identities.users;
  r.infIdentity = identities.inf;
  TimeBankRecord changed = user.bank;
  changed.BalanceMinutes = newBalance;
  r.newBytes = EncodeTimeBankRecord(changed);
  r.via = std::move(via);
  return r;
}

SaveOutcome SafeSave(Board& board, const SaveRequest& r, const SaveSettings& settings) {
  if (settings.readOnly) return Result(SaveResult::ReadOnly);
  if (r.slicePosition < 0 || r.infRecord < 1) return Result(SaveResult::NoInfRecord);
  if (!InfNameMatches(r.infName, r.usersName)) return Result(SaveResult::NameMismatch);
  // A first look without the locks: a change the board already made needs no journal line.
  if (auto changed = CheckUnchanged(board, r)) return *changed;

  // The journal line goes to disk before the locks are taken, so that none of them is
  // held for a flush. Should the change then be refused, a second line says so.
  const JournalEntry entry = JournalEntryFor(r, settings, OperatorName());
  if (settings.journal) {
    if (auto failure = AppendJournalLine(*settings.journal, FormatJournalLine(entry))) {
      SaveOutcome outcome = Result(SaveResult::JournalFailed);
      outcome.journalReason = *failure;
      return outcome;
    }
  }

  ChangeGuard guard;
  const GuardState state = guard.Take(board, r.user, r.slicePosition, settings.lockPatience);
  std::optional<SaveOutcome> refusal;
  if (state == GuardState::BoardHolds) refusal = Result(SaveResult::InUse);
  if (state == GuardState::ToolHolds) refusal = Result(SaveResult::BeingChanged);
  if (!refusal) refusal = CheckUnchanged(board, r);
  if (refusal) {
    guard.Release();
    return WithFollowUp(*refusal, entry, settings, "refused", RefusalReason(*refusal));
  }

  const ReadBack back = WriteAndReadBack(board.inf, r.slicePosition, r.newBytes, r.shownBytes);
  guard.Release();
  if (!back.asWritten) {
    // A writer that takes no lock wrote right after: its bytes stay.
    std::array<std::uint8_t, kTimeBankRecordSize> found{};
    std::copy_n(back.found.begin(), found.size(), found.begin());
    SaveOutcome outcome = Changed(ChangeKind::Slice, DecodeTimeBankRecord(found).BalanceMinutes);
    outcome.result = SaveResult::Superseded;
    JournalEntry followUp = entry;
    followUp.supersededBy = found;
    return WithFollowUp(outcome, followUp, settings, "superseded", "another writer's bytes were found right after the write");
  }
  if (auto failure = ForceToDisk(board.inf, "the write of 5 bytes of \"" + board.inf.Path() + "\" at byte " +
                                              std::to_string(r.slicePosition))) {
    NotForcedToDisk(board, r, settings, *failure);
  }
  SaveOutcome written = Result(SaveResult::Written);
  written.guardHeld = guard.LastHeld();
  return written;
}

JournalEntry SaveJournalEntryFields(const SaveRequest& r, const SaveSettings& settings, std::string operatorName) {
  JournalEntry entry;
  entry.operatorName = std::move(operatorName);
  entry.usersPath = settings.usersPath;
  entry.infPath = settings.infPath;
  entry.user = r.user;
  entry.name = std::string(StoredName(TextView(r.usersName)));
  entry.infRecord = r.infRecord;
  entry.offset = r.slicePosition;
  entry.oldBytes = r.shownBytes;
  entry.newBytes = r.newBytes;
  entry.via = r.via;
  entry.reverts = r.reverts;
  return entry;
}

JournalEntry SaveJournalEntry(const SaveRequest& request, const SaveSettings& settings, std::string operatorName) {
  return JournalEntryFor(request, settings, std::move(operatorName));
}

std::string SaveRefusalReason(const SaveOutcome& outcome) { return RefusalReason(outcome); }

}  // namespace taltu
