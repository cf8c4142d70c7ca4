#include "userbase/batch_save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/dos_errors.h"
#include "platform/file_identity.h"
#include "platform/forced_write.h"
#include "platform/journal_file.h"
#include "platform/operator_name.h"
#include "platform/host_paths.h"
#include "platform/process.h"
#include "userbase/board.h"
#include "userbase/change_guard.h"
#include "userbase/journal_line.h"
#include "userbase/fixed_text.h"
#include "userbase/inf_format.h"
#include "userbase/name_check.h"
#include "userbase/save_steps.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

SaveOutcome Result(SaveResult result) {
  SaveOutcome outcome;
  outcome.result = result;
  return outcome;
}

// What can be told from the request alone, before any journal line.
std::optional<SaveOutcome> RefusedUpFront(const SaveRequest& r, const SaveSettings& settings) {
  if (settings.readOnly) return Result(SaveResult::ReadOnly);
  if (r.slicePosition < 0 || r.infRecord < 1) return Result(SaveResult::NoInfRecord);
  if (!InfNameMatches(r.infName, r.usersName)) return Result(SaveResult::NameMismatch);
  return std::nullopt;
}

// The check under each user's guard, as the single save makes it (the files' paths, the
// USERS record, the layout, the slice and the record's name), in fewer reads: the
// paths resolved once for the run, the header and the TALTU entry in one read, the
// record's name and its slice in another, whose length also shows the file's end.
class GuardedCheck {
 public:
  explicit GuardedCheck(const Board& board)
      : board_(board), usersHost_(ResolveHostPath(board.users.Path())), infHost_(ResolveHostPath(board.inf.Path())) {}

  std::optional<SaveOutcome> operator()(const SaveRequest& r) {
    if (!Names(board_.users, usersHost_, r.usersIdentity) || !Names(board_.inf, infHost_, r.infIdentity)) {
      return Changed(ChangeKind::Files);
    }
    std::array<std::uint8_t, kUserRecordSize> userBytes;
    if (ReadFresh(board_.users, (static_cast<std::int64_t>(r.user) - 1) * kUserRecordSize, userBytes) !=
        userBytes.size()) {
      return Changed(ChangeKind::UserRecord);
    }
    const UserRecord user = DecodeUserRecord(userBytes);
    if (user.UserName != r.usersName || user.InfRecordNumber != r.infRecord) return Changed(ChangeKind::UserRecord);

    head_.resize(kInfHeaderSize + (static_cast<std::size_t>(r.taltuIndex) + 1) * kAppEntrySize);
    if (ReadFresh(board_.inf, 0, head_) != head_.size()) return Changed(ChangeKind::Layout);
    const InfHeader header = DecodeInfHeader(std::span<const std::uint8_t, kInfHeaderSize>(head_.data(), kInfHeaderSize));
    const AppEntry entry =
        DecodeAppEntry(std::span<const std::uint8_t, kAppEntrySize>(head_.data() + head_.size() - kAppEntrySize, kAppEntrySize));
    if (header.AppCount != r.appCount || header.InfRecordSize != r.infRecordSize ||
        !(AppNameOf(entry) == "TALTU") || entry.AppDataOffset != r.taltuOffset) {
      return Changed(ChangeKind::Layout);
    }

    const std::int64_t recordStart = r.slicePosition - r.taltuOffset;
    record_.resize(static_cast<std::size_t>(
        std::max<std::int64_t>(kNameBytes, r.taltuOffset + static_cast<std::int64_t>(kTimeBankRecordSize))));
    if (ReadFresh(board_.inf, recordStart, record_) != record_.size()) return Changed(ChangeKind::Size);
    std::array<std::uint8_t, kTimeBankRecordSize> slice;
    std::copy_n(record_.begin() + r.taltuOffset, slice.size(), slice.begin());
    const std::int16_t balance = DecodeTimeBankRecord(slice).BalanceMinutes;
    if (slice != r.shownBytes) return Changed(ChangeKind::Slice, balance);
    FixedText<25> infName;
    CopyText(record_.data(), infName);
    if (!InfNameMatches(infName, r.usersName)) return Changed(ChangeKind::InfRecord, balance);
    return std::nullopt;
  }

 private:
  static constexpr std::int64_t kNameBytes = 25;

  static SaveOutcome Changed(ChangeKind kind, std::optional<std::int16_t> balance = std::nullopt) {
    SaveOutcome outcome;
    outcome.result = SaveResult::Changed;
    outcome.change = kind;
    outcome.balanceOnDisk = balance;
    return outcome;
  }

  // Whether the file's path still names the open file that was read.
  static bool Names(const RecordFile& file, const std::string& host, const FileIdentity& shown) {
    const auto now = IdentityOfHostPath(host, file.Path());
    if (!now) {
      const int err = errno;
      // Gone from its place (renamed away, or in the middle of being replaced).
      if (err == ENOENT || err == ENOTDIR) return false;
      RunError(DosErrorFromErrno(err), "identity of \"" + file.Path() + "\": " + std::strerror(err));
    }
    return *now == shown;
  }

  const Board& board_;
  const std::string usersHost_;
  const std::string infHost_;
  std::vector<std::uint8_t> head_;
  std::vector<std::uint8_t> record_;
};

struct FollowUp {
  std::size_t request = 0;
  JournalEntry entry;
};

// USERS.INF could not be forced to disk: each change written goes back, under its
// guard again, where the slice still holds it; then the run-time error report.
[[noreturn]] void NotForcedToDisk(Board& board, std::span<const SaveRequest> requests, const std::vector<SaveOutcome>& outcomes,
                                  const SaveSettings& settings, const SyncFailure& failure) {
  std::size_t putBack = 0, left = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (outcomes[i].result != SaveResult::Written) continue;
    const SaveRequest& r = requests[i];
    ChangeGuard guard;
    if (guard.Take(board, r.user, r.slicePosition, settings.lockPatience) == GuardState::Held &&
        PutBackIfStillWritten(board.inf, r.slicePosition, r.newBytes, r.shownBytes) == PutBackResult::PutBack) {
      ++putBack;
    } else {
      ++left;
    }
  }
  RunError(failure.number, failure.detail + "; " + std::to_string(putBack) + " of the changes written were put back" +
                               (left == 0 ? "" : ", " + std::to_string(left) + " could not be"));
}

}  // namespace

std::vector<SaveOutcome> SaveBatch(Board& board, std::span<const SaveRequest> requests, const SaveSettings& settings,
                                   const std::function<void(std::size_t)>& progress) {
  std::vector<SaveOutcome> outcomes(requests.size());
  std::vector<std::size_t> planned;
  std::vector<JournalEntry> entries;
  const std::string operatorName = OperatorName();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (auto refused = RefusedUpFront(requests[i], settings)) {
      outcomes[i] = *refused;
      continue;
    }
    planned.push_back(i);
    entries.push_back(SaveJournalEntry(requests[i], settings, operatorName));
  }

  // Every planned line on disk before the first write.
  if (settings.journal && !planned.empty()) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const JournalEntry& e : entries) lines.push_back(FormatJournalLine(e));
    if (auto failure = AppendJournalLines(*settings.journal, lines)) {
      for (std::size_t i : planned) {
        outcomes[i] = Result(SaveResult::JournalFailed);
        outcomes[i].journalReason = *failure;
      }
      return outcomes;
    }
  }

  std::vector<FollowUp> followUps;
  std::size_t written = 0;
  ChangeGuard guard;
  GuardedCheck check(board);
  for (std::size_t k = 0; k < planned.size(); ++k) {
    const std::size_t i = planned[k];
    const SaveRequest& r = requests[i];
    const GuardState state = guard.Take(board, r.user, r.slicePosition, settings.lockPatience);
    std::optional<SaveOutcome> refusal;
    if (state == GuardState::BoardHolds) refusal = Result(SaveResult::InUse);
    if (state == GuardState::ToolHolds) refusal = Result(SaveResult::BeingChanged);
    if (!refusal) refusal = check(r);
    if (refusal) {
      guard.Release();
      outcomes[i] = *refusal;
      JournalEntry e = entries[k];
      e.outcome = "refused";
      e.reason = SaveRefusalReason(*refusal);
      followUps.push_back({i, std::move(e)});
    } else {
      const ReadBack back = WriteAndReadBack(board.inf, r.slicePosition, r.newBytes, r.shownBytes);
      guard.Release();
      if (back.asWritten) {
        ++written;
      } else {
        // A writer that takes no lock wrote right after: its bytes stay.
        std::array<std::uint8_t, kTimeBankRecordSize> found{};
        std::copy_n(back.found.begin(), found.size(), found.begin());
        outcomes[i].result = SaveResult::Superseded;
        outcomes[i].change = ChangeKind::Slice;
        outcomes[i].balanceOnDisk = DecodeTimeBankRecord(found).BalanceMinutes;
        JournalEntry e = entries[k];
        e.outcome = "superseded";
        e.reason = "another writer's bytes were found right after the write";
        e.supersededBy = found;
        followUps.push_back({i, std::move(e)});
      }
    }
    if (progress) progress(k + 1);
  }

  if (settings.journal && !followUps.empty()) {
    std::vector<std::string> lines;
    for (FollowUp& f : followUps) {
      f.entry.time = UtcTimestampNow();
      lines.push_back(FormatJournalLine(f.entry));
    }
    if (auto failure = AppendJournalLines(*settings.journal, lines)) {
      for (const FollowUp& f : followUps) outcomes[f.request].followUpFailure = *failure;
    }
  }
  if (written > 0) {
    if (auto failure = ForceToDisk(board.inf, "the writes of " + std::to_string(written) + " balances in \"" +
                                                board.inf.Path() + "\"")) {
      NotForcedToDisk(board, requests, outcomes, settings, *failure);
    }
  }
  return outcomes;
}

}  // namespace taltu
