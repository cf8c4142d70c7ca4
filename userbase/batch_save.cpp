#include "userbase/batch_save.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>

#include "platform/change_id.h"
#include "platform/clock.h"
#include "platform/dos_errors.h"
#include "platform/file_identity.h"
#include "platform/forced_write.h"
#include "platform/journal_file.h"
#include "platform/operator_name.h"
#include "platform/host_paths.h"
#include "platform/process.h"
#include "platform/quiet_thread.h"
#include "platform/span_write.h"
#include "userbase/board.h"
#include "userbase/change_guard.h"
#include "userbase/chunk_guard.h"
#include "userbase/journal_line.h"
#include "userbase/journal_line_writer.h"
#include "userbase/fixed_text.h"
#include "userbase/inf_format.h"
#include "userbase/le.h"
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
std::optional<SaveOutcome> RefusedUpFront(const BatchRequests& requests, std::size_t i, const SaveSettings& settings) {
  const BatchChange& r = requests.Change(i);
  if (settings.readOnly) return Result(SaveResult::ReadOnly);
  if (r.slicePosition < 0 || r.infRecord < 1) return Result(SaveResult::NoInfRecord);
  if (!InfNameMatches(requests.InfName(i), r.usersName)) return Result(SaveResult::NameMismatch);
  return std::nullopt;
}

SaveOutcome Changed(ChangeKind kind, std::optional<std::int16_t> balance = std::nullopt) {
  SaveOutcome outcome;
  outcome.result = SaveResult::Changed;
  outcome.change = kind;
  outcome.balanceOnDisk = balance;
  return outcome;
}

constexpr std::int64_t kNameBytes = 25;

// The check under the guard, as the single save makes it (the files' paths, the USERS
// record, the layout, the slice and the record's name), in fewer reads: the paths
// resolved once for the run, the header and the TALTU entry in one read, the record's
// name and its slice in another, whose length also shows the file's end. A group of
// users under one guard shares the paths' check, the layout's read and one read of the
// USERS records and of USERS.INF each.
class GuardedCheck {
 public:
  explicit GuardedCheck(const Board& board)
      : board_(board), usersHost_(ResolveHostPath(board.users.Path())), infHost_(ResolveHostPath(board.inf.Path())) {}

  // One user under its own guard.
  std::optional<SaveOutcome> operator()(const BatchChange& r, const SaveRequest& shared) {
    if (!FilesNamed(shared)) return Changed(ChangeKind::Files);
    std::array<std::uint8_t, kUserRecordSize> userBytes;
    if (ReadFresh(board_.users, (static_cast<std::int64_t>(r.user) - 1) * kUserRecordSize, userBytes) !=
        userBytes.size()) {
      return Changed(ChangeKind::UserRecord);
    }
    if (!UserRecordHolds(r, userBytes)) return Changed(ChangeKind::UserRecord);
    if (!LayoutHolds(shared)) return Changed(ChangeKind::Layout);
    record_.resize(RecordBytes(shared));
    const std::size_t got = ReadFresh(board_.inf, r.slicePosition - shared.taltuOffset, record_);
    return RecordHolds(r, shared, std::span<const std::uint8_t>(record_.data(), got));
  }

  bool FilesNamed(const SaveRequest& r) {
    return Names(board_.users, usersHost_, r.usersIdentity) && Names(board_.inf, infHost_, r.infIdentity);
  }

  // The record's name and USERS.INF record number, compared where they lie in its bytes.
  static bool UserRecordHolds(const BatchChange& r, std::span<const std::uint8_t, kUserRecordSize> bytes) {
    return std::equal(r.usersName.begin(), r.usersName.end(), bytes.data() + user_offset::kUserName,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }) &&
           le::ReadI32(bytes.data() + user_offset::kInfRecordNumber) == r.infRecord;
  }

  bool LayoutHolds(const SaveRequest& r) {
    head_.resize(kInfHeaderSize + (static_cast<std::size_t>(r.taltuIndex) + 1) * kAppEntrySize);
    if (ReadFresh(board_.inf, 0, head_) != head_.size()) return false;
    const InfHeader header = DecodeInfHeader(std::span<const std::uint8_t, kInfHeaderSize>(head_.data(), kInfHeaderSize));
    const AppEntry entry =
        DecodeAppEntry(std::span<const std::uint8_t, kAppEntrySize>(head_.data() + head_.size() - kAppEntrySize, kAppEntrySize));
    return header.AppCount == r.appCount && header.InfRecordSize == r.infRecordSize &&
           AppNameOf(entry) == "TALTU" && entry.AppDataOffset == r.taltuOffset;
  }

  // How much of the USERS.INF record, from its start, the check reads.
  static std::size_t RecordBytes(const SaveRequest& r) {
    return static_cast<std::size_t>(
        std::max<std::int64_t>(kNameBytes, r.taltuOffset + static_cast<std::int64_t>(kTimeBankRecordSize)));
  }

  // The record's bytes as read from its start (fewer than RecordBytes: the file ends).
  static std::optional<SaveOutcome> RecordHolds(const BatchChange& r, const SaveRequest& shared,
                                                std::span<const std::uint8_t> record) {
    if (record.size() < RecordBytes(shared)) return Changed(ChangeKind::Size);
    std::array<std::uint8_t, kTimeBankRecordSize> slice;
    std::copy_n(record.begin() + shared.taltuOffset, slice.size(), slice.begin());
    const std::int16_t balance = DecodeTimeBankRecord(slice).BalanceMinutes;
    if (slice != r.shownBytes) return Changed(ChangeKind::Slice, balance);
    FixedText<25> infName;
    CopyText(record.data(), infName);
    if (!InfNameMatches(infName, r.usersName)) return Changed(ChangeKind::InfRecord, balance);
    return std::nullopt;
  }

 private:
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

// The planned lines go to the journal this many at a time (about 350 KB).
constexpr std::size_t kJournalPieceLines = 1024;

// The planned lines made a piece at a time on threads of their own, a few pieces ahead
// of the append that writes them in order: pieces are made side by side, and while the
// ones before are written.
class PiecesMadeAhead {
 public:
  // make(p, text) appends piece p (of count) to text; it is called for different
  // pieces on several threads at once.
  PiecesMadeAhead(std::size_t count, std::function<void(std::size_t, std::string&)> make)
      : count_(count), make_(std::move(make)) {
    slotPiece_.fill(kEmpty);
    for (auto& thread : threads_) thread = std::make_unique<QuietThread>([this] { Run(); });
  }
  PiecesMadeAhead(const PiecesMadeAhead&) = delete;
  PiecesMadeAhead& operator=(const PiecesMadeAhead&) = delete;
  ~PiecesMadeAhead() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& thread : threads_) thread.reset();  // joined
  }

  // The next piece appended to piece; false when none are left.
  bool Next(std::string& piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ == count_) return false;
    const std::size_t slot = taken_ % kSlots;
    changed_.wait(lock, [&] { return slotPiece_[slot] == taken_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    // Made and not yet taken: no maker touches it until it is.
    lock.unlock();
    if (piece.empty()) {
      piece.swap(slots_[slot]);
    } else {
      piece += slots_[slot];
    }
    slots_[slot].clear();
    lock.lock();
    slotPiece_[slot] = kEmpty;
    ++taken_;
    changed_.notify_all();
    return true;
  }

 private:
  static constexpr std::size_t kThreads = 3;
  static constexpr std::size_t kSlots = 2 * kThreads;
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  static constexpr std::size_t kPieceBytes = std::size_t{512} << 10;  // room for a piece's lines

  void Run() {
    try {
      for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || failure_ || next_ == count_ || next_ < taken_ + kSlots; });
        if (stop_ || failure_ || next_ == count_) return;
        const std::size_t piece = next_++;
        const std::size_t slot = piece % kSlots;  // its piece before is taken
        lock.unlock();
        slots_[slot].reserve(kPieceBytes);
        make_(piece, slots_[slot]);
        lock.lock();
        slotPiece_[slot] = piece;
        changed_.notify_all();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      changed_.notify_all();
    }
  }

  const std::size_t count_;
  std::function<void(std::size_t, std::string&)> make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<std::string, kSlots> slots_;
  std::array<std::size_t, kSlots> slotPiece_{};  // the piece made in each slot, or kEmpty
  std::size_t next_ = 0;   // the next piece to make
  std::size_t taken_ = 0;  // the pieces taken, in order
  bool stop_ = false;
  std::exception_ptr failure_;
  std::array<std::unique_ptr<QuietThread>, kThreads> threads_;  // last: started once the rest is in place
};

// A group of users saved under one guard: at most this many, their USERS.INF reads
// within this many bytes.
constexpr std::size_t kGroupUsers = 256;
constexpr std::int64_t kGroupSpan = std::int64_t{1} << 18;

// Whether two changes were planned from one layout of one pair of files.
bool SameLayout(const BatchRequests& requests, std::size_t x, std::size_t y) {
  if (requests.Change(x).shared == requests.Change(y).shared) return true;
  const SaveRequest& a = requests.Shared(x);
  const SaveRequest& b = requests.Shared(y);
  return a.appCount == b.appCount && a.infRecordSize == b.infRecordSize && a.taltuIndex == b.taltuIndex &&
         a.taltuOffset == b.taltuOffset && a.usersIdentity == b.usersIdentity && a.infIdentity == b.infIdentity;
}

// The sorted, distinct record numbers as runs of consecutive records.
std::vector<RecordRun> RunsOf(const std::vector<std::uint16_t>& users) {
  std::vector<RecordRun> runs;
  for (std::uint16_t u : users) {
    if (!runs.empty() && runs.back().first + runs.back().count == u) {
      ++runs.back().count;
    } else {
      runs.push_back({u, 1});
    }
  }
  return runs;
}

// USERS.INF could not be forced to disk: each change written goes back, under its
// guard again, where the slice still holds it; then the run-time error report.
[[noreturn]] void NotForcedToDisk(Board& board, const BatchRequests& requests, const BatchOutcomes& outcomes,
                                  const SaveSettings& settings, const SyncFailure& failure) {
  std::size_t putBack = 0, left = 0;
  for (std::size_t i = 0; i < requests.Size(); ++i) {
    if (outcomes.Result(i) != SaveResult::Written) continue;
    const BatchChange& r = requests.Change(i);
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

namespace {

bool SameShared(const SaveRequest& a, const SaveRequest& b) {
  return a.appCount == b.appCount && a.infRecordSize == b.infRecordSize && a.taltuIndex == b.taltuIndex &&
         a.taltuOffset == b.taltuOffset && a.usersIdentity == b.usersIdentity && a.infIdentity == b.infIdentity &&
         a.via == b.via;
}

}  // namespace

void BatchRequests::Add(const SaveRequest& request) {
  // A run's changes mostly share one entry; a table that grows with every change is
  // searched only at its end.
  constexpr std::size_t kSearched = 16;
  std::size_t entry = shared_.size();
  for (std::size_t back = 0; back < std::min(kSearched, shared_.size()); ++back) {
    if (SameShared(shared_[shared_.size() - 1 - back], request)) {
      entry = shared_.size() - 1 - back;
      break;
    }
  }
  if (entry == shared_.size()) {
    SaveRequest shared;
    shared.appCount = request.appCount;
    shared.infRecordSize = request.infRecordSize;
    shared.taltuIndex = request.taltuIndex;
    shared.taltuOffset = request.taltuOffset;
    shared.usersIdentity = request.usersIdentity;
    shared.infIdentity = request.infIdentity;
    shared.via = request.via;
    shared_.push_back(std::move(shared));
  }
  BatchChange change;
  change.slicePosition = request.slicePosition;
  change.infRecord = request.infRecord;
  change.reverts = request.reverts;
  change.shared = static_cast<std::uint32_t>(entry);
  change.user = request.user;
  change.shownBytes = request.shownBytes;
  change.newBytes = request.newBytes;
  change.usersName = request.usersName;
  if (request.infName != request.usersName) {
    change.infNameAt = static_cast<std::uint32_t>(otherInfNames_.size());
    otherInfNames_.push_back(request.infName);
  }
  changes_.push_back(change);
}

SaveRequest BatchRequests::Request(std::size_t i) const {
  const BatchChange& change = changes_[i];
  SaveRequest request = shared_[change.shared];
  request.user = change.user;
  request.usersName = change.usersName;
  request.infRecord = change.infRecord;
  request.infName = InfName(i);
  request.slicePosition = change.slicePosition;
  request.shownBytes = change.shownBytes;
  request.newBytes = change.newBytes;
  request.reverts = change.reverts;
  return request;
}

SaveOutcome BatchOutcomes::operator[](std::size_t i) const {
  const Small& small = outcomes_[i];
  SaveOutcome outcome;
  outcome.result = static_cast<SaveResult>(small.result);
  outcome.change = static_cast<ChangeKind>(small.change);
  if (small.hasBalance) outcome.balanceOnDisk = small.balance;
  if (outcome.result == SaveResult::JournalFailed) outcome.journalReason = journalReason_;
  if (small.followUpFailed) outcome.followUpFailure = followUpFailure_;
  return outcome;
}

void BatchOutcomes::Set(std::size_t i, const SaveOutcome& outcome) {
  Small& small = outcomes_[i];
  small.result = static_cast<std::uint8_t>(outcome.result);
  small.change = static_cast<std::uint8_t>(outcome.change);
  small.hasBalance = outcome.balanceOnDisk.has_value();
  small.balance = outcome.balanceOnDisk.value_or(0);
  if (!outcome.journalReason.empty()) journalReason_ = outcome.journalReason;
  if (!outcome.followUpFailure.empty()) SetFollowUpFailure(i, outcome.followUpFailure);
}

void BatchOutcomes::SetFollowUpFailure(std::size_t i, const std::string& why) {
  outcomes_[i].followUpFailed = true;
  followUpFailure_ = why;
}

BatchOutcomes SaveBatch(Board& board, const BatchRequests& requests, const SaveSettings& settings,
                        const std::function<void(std::size_t)>& progress) {
  BatchOutcomes outcomes(requests.Size());
  std::vector<std::uint32_t> planned;
  planned.reserve(requests.Size());
  for (std::size_t i = 0; i < requests.Size(); ++i) {
    if (auto refused = RefusedUpFront(requests, i, settings)) {
      outcomes.Set(i, *refused);
      continue;
    }
    planned.push_back(static_cast<std::uint32_t>(i));
  }

  // Every planned line on disk before the first write, each change named as it goes in.
  const std::string operatorName = OperatorName();
  const std::string batch = RunBatchId();
  const ChangeIdStamp firstId = NewChangeIdStamps(planned.size());
  auto idOf = [&](std::size_t k) {
    ChangeIdStamp id = firstId;
    id.count += k;
    return id;
  };
  if (settings.journal && !planned.empty()) {
    auto make = [&](std::size_t piece, std::string& text) {
      JournalLineWriter writer(operatorName, settings.usersPath, settings.infPath, batch);
      std::time_t second = -1;
      std::string time;
      const std::size_t end = std::min(planned.size(), (piece + 1) * kJournalPieceLines);
      for (std::size_t k = piece * kJournalPieceLines; k < end; ++k) {
        const BatchChange& r = requests.Change(planned[k]);
        // The time as text once per second.
        if (const std::time_t now = std::time(nullptr); now != second) {
          second = now;
          time = UtcTimestampNow();
        }
        writer.Append(text, {time, r.user, StoredName(TextView(r.usersName)), r.infRecord, r.slicePosition,
                             r.shownBytes, r.newBytes, requests.Shared(planned[k]).via, r.reverts, idOf(k)});
      }
    };
    std::optional<std::string> failure;
    {
      PiecesMadeAhead pieces((planned.size() + kJournalPieceLines - 1) / kJournalPieceLines, make);
          failure = AppendJournalPieces(*settings.journal, [&](std::string& piece) { return pieces.Next(piece); });
        }
    if (failure) {
      SaveOutcome journalFailed = Result(SaveResult::JournalFailed);
      journalFailed.journalReason = *failure;
      for (std::size_t i : planned) outcomes.Set(i, journalFailed);
      return outcomes;
    }
  }
  // The journal entry of planned change k, for its follow-up line.
  auto entry = [&](std::size_t k) {
    JournalEntry e = SaveJournalEntryFields(requests.Request(planned[k]), settings, operatorName);
    AppendChangeId(e.id, idOf(k));
    e.batch = batch;
    return e;
  };

  std::vector<FollowUp> followUps;
  std::size_t written = 0, done = 0;
  GuardedCheck check(board);
  auto refuse = [&](std::size_t k, const SaveOutcome& refusal) {
    const std::size_t i = planned[k];
    outcomes.Set(i, refusal);
    JournalEntry e = entry(k);
    e.outcome = "refused";
    e.reason = SaveRefusalReason(refusal);
    followUps.push_back({i, std::move(e)});
  };
  auto confirm = [&](std::size_t k, const ReadBack& back) {
    if (back.asWritten) {
      ++written;
      return;
    }
    // A writer that takes no lock wrote right after: its bytes stay.
    const std::size_t i = planned[k];
    std::array<std::uint8_t, kTimeBankRecordSize> found{};
    std::copy_n(back.found.begin(), found.size(), found.begin());
    SaveOutcome superseded = Result(SaveResult::Superseded);
    superseded.change = ChangeKind::Slice;
    superseded.balanceOnDisk = DecodeTimeBankRecord(found).BalanceMinutes;
    outcomes.Set(i, superseded);
    JournalEntry e = entry(k);
    e.outcome = "superseded";
    e.reason = "another writer's bytes were found right after the write";
    e.supersededBy = found;
    followUps.push_back({i, std::move(e)});
  };
  auto step = [&] {
    ++done;
    if (progress) progress(done);
  };

  // One user under its own guard, with the whole patience for each lock.
  ChangeGuard guard;
  auto saveOne = [&](std::size_t k) {
    const BatchChange& r = requests.Change(planned[k]);
    const GuardState state = guard.Take(board, r.user, r.slicePosition, settings.lockPatience);
    std::optional<SaveOutcome> refusal;
    if (state == GuardState::BoardHolds) refusal = Result(SaveResult::InUse);
    if (state == GuardState::ToolHolds) refusal = Result(SaveResult::BeingChanged);
    if (!refusal) refusal = check(r, requests.Shared(planned[k]));
    if (refusal) {
      guard.Release();
      refuse(k, *refusal);
    } else {
      const ReadBack back = WriteAndReadBack(board.inf, r.slicePosition, r.newBytes, r.shownBytes);
      guard.Release();
      confirm(k, back);
    }
    step();
  };

  // A group of users in slice order under one guard: its locks tried once, and when any
  // is held by another, each user of the group under its own guard instead, so that one
  // busy user is waited for (or refused) alone.
  ChunkGuard chunkGuard;
  SpanMapping mapping;
  std::vector<std::uint8_t> usersBytes, infBytes;
  std::vector<PlacedWrite> writes;
  std::vector<std::size_t> writers;
  auto saveGroup = [&](std::span<const std::uint32_t> group, std::span<const RecordRun> runs) {
    const BatchChange& first = requests.Change(planned[group.front()]);
    const BatchChange& last = requests.Change(planned[group.back()]);
    // One layout for the whole group.
    const SaveRequest& shared = requests.Shared(planned[group.front()]);
    if (chunkGuard.Take(board, runs, first.slicePosition, last.slicePosition, std::chrono::milliseconds{0}) !=
        GuardState::Held) {
      for (std::size_t k : group) saveOne(k);
      return;
    }
    const bool filesNamed = check.FilesNamed(shared);
    // The runs' records one after another, each run read at once.
    std::vector<std::size_t> runAt(runs.size()), runGot(runs.size());
    bool layoutHolds = false;
    std::size_t infGot = 0;
    const std::int64_t spanStart = first.slicePosition - shared.taltuOffset;
    if (filesNamed) {
      std::size_t total = 0;
      for (std::size_t j = 0; j < runs.size(); ++j) {
        runAt[j] = total;
        total += static_cast<std::size_t>(runs[j].count) * kUserRecordSize;
      }
      usersBytes.resize(total);
      for (std::size_t j = 0; j < runs.size(); ++j) {
        runGot[j] = ReadFresh(board.users, (static_cast<std::int64_t>(runs[j].first) - 1) * kUserRecordSize,
                              std::span<std::uint8_t>(usersBytes.data() + runAt[j],
                                                      static_cast<std::size_t>(runs[j].count) * kUserRecordSize));
      }
      layoutHolds = check.LayoutHolds(shared);
      infBytes.resize(static_cast<std::size_t>(last.slicePosition - shared.taltuOffset - spanStart) +
                      GuardedCheck::RecordBytes(shared));
      if (layoutHolds) infGot = ReadFresh(board.inf, spanStart, infBytes);
    }
    writes.clear();
    writers.clear();
    for (std::size_t k : group) {
      const BatchChange& r = requests.Change(planned[k]);
      std::optional<SaveOutcome> refusal;
      if (!filesNamed) {
        refusal = Changed(ChangeKind::Files);
      } else {
        std::size_t j = 0;
        while (r.user >= runs[j].first + runs[j].count) ++j;
        const std::size_t in = static_cast<std::size_t>(r.user - runs[j].first) * kUserRecordSize;
        if (in + kUserRecordSize > runGot[j] ||
            !GuardedCheck::UserRecordHolds(
                r, std::span<const std::uint8_t, kUserRecordSize>(usersBytes.data() + runAt[j] + in, kUserRecordSize))) {
          refusal = Changed(ChangeKind::UserRecord);
        } else if (!layoutHolds) {
          refusal = Changed(ChangeKind::Layout);
        } else {
          const auto from = static_cast<std::size_t>(r.slicePosition - shared.taltuOffset - spanStart);
          const std::size_t have = infGot > from ? std::min(infGot - from, GuardedCheck::RecordBytes(shared)) : 0;
          refusal = GuardedCheck::RecordHolds(r, shared, std::span<const std::uint8_t>(infBytes.data() + from, have));
        }
      }
      if (refusal) {
        refuse(k, *refusal);
      } else {
        writes.push_back({r.slicePosition, r.newBytes, r.shownBytes});
        writers.push_back(k);
      }
    }
    const std::vector<ReadBack> backs = WriteEachAndReadBack(board.inf, writes, mapping);
    chunkGuard.Release();
    for (std::size_t w = 0; w < writers.size(); ++w) confirm(writers[w], backs[w]);
    for (std::size_t n = 0; n < group.size(); ++n) step();
  };

  // The changes in slice order, cut into groups of users whose slices lie close
  // together in one layout, none overlapping another.
  // (Indexes of 4 bytes: a run of every user touches fewer fresh pages.)
  std::vector<std::uint32_t> order(planned.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  const auto bySlice = [&](std::uint32_t x, std::uint32_t y) {
    return requests.Change(planned[x]).slicePosition < requests.Change(planned[y]).slicePosition;
  };
  // Most runs plan their users in slice order already.
  if (!std::is_sorted(order.begin(), order.end(), bySlice)) std::stable_sort(order.begin(), order.end(), bySlice);
  // The slices of the whole run in one mapping of USERS.INF, made at the first group.
  if (!order.empty()) {
    mapping.Expect(requests.Change(planned[order.front()]).slicePosition,
                   requests.Change(planned[order.back()]).slicePosition + static_cast<std::int64_t>(kTimeBankRecordSize));
  }
  std::vector<std::uint16_t> users;
  for (std::size_t at = 0; at < order.size();) {
    const BatchChange& first = requests.Change(planned[order[at]]);
    const std::int64_t spanStart = first.slicePosition - requests.Shared(planned[order[at]]).taltuOffset;
    users.assign(1, first.user);
    std::size_t runs = 1;
    std::size_t end = at + 1;
    for (; end < order.size() && end - at < kGroupUsers; ++end) {
      const BatchChange& r = requests.Change(planned[order[end]]);
      const BatchChange& prev = requests.Change(planned[order[end - 1]]);
      const SaveRequest& shared = requests.Shared(planned[order[end]]);
      if (!SameLayout(requests, planned[order[at]], planned[order[end]]) ||
          r.slicePosition < prev.slicePosition + static_cast<std::int64_t>(kTimeBankRecordSize) ||
          r.slicePosition - shared.taltuOffset + static_cast<std::int64_t>(GuardedCheck::RecordBytes(shared)) -
                  spanStart >
              kGroupSpan) {
        break;
      }
      const auto place = std::lower_bound(users.begin(), users.end(), r.user);
      if (place != users.end() && *place == r.user) break;  // a user twice: one change at a time
      // A record joins the run before it, the run after it, both, or starts its own.
      const bool joinsBefore = place != users.begin() && *(place - 1) + 1 == r.user;
      const bool joinsAfter = place != users.end() && *place == r.user + 1;
      const std::size_t runCount = runs + 1 - (joinsBefore ? 1 : 0) - (joinsAfter ? 1 : 0);
      if (runCount > ChunkGuard::kMaxRuns) break;
      users.insert(place, r.user);
      runs = runCount;
    }
    const std::span<const std::uint32_t> group(order.data() + at, end - at);
    if (group.size() == 1) {
      saveOne(group.front());
    } else {
      saveGroup(group, RunsOf(users));
    }
    at = end;
  }
  // The follow-up lines in the order of the requests, as the run planned them.
  std::stable_sort(followUps.begin(), followUps.end(),
                   [](const FollowUp& x, const FollowUp& y) { return x.request < y.request; });

  if (settings.journal && !followUps.empty()) {
    std::vector<std::string> lines;
    for (FollowUp& f : followUps) {
      f.entry.time = UtcTimestampNow();
      lines.push_back(FormatJournalLine(f.entry));
    }
    if (auto failure = AppendJournalLines(*settings.journal, lines)) {
      for (const FollowUp& f : followUps) outcomes.SetFollowUpFailure(f.request, *failure);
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

std::vector<SaveOutcome> SaveBatch(Board& board, std::span<const SaveRequest> requests, const SaveSettings& settings,
                                   const std::function<void(std::size_t)>& progress) {
  BatchRequests batch;
  batch.Reserve(requests.size());
  for (const SaveRequest& r : requests) batch.Add(r);
  const BatchOutcomes outcomes = SaveBatch(board, batch, settings, progress);
  std::vector<SaveOutcome> whole;
  whole.reserve(outcomes.Size());
  for (std::size_t i = 0; i < outcomes.Size(); ++i) whole.push_back(outcomes[i]);
  return whole;
}

}  // namespace taltu
