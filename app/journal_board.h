// The journal read back against the open board, for --history and --revert: its file,
// and where each entry's 5 bytes stand on disk now.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/session.h"
#include "platform/file_identity.h"
#include "platform/journal_read.h"
#include "userbase/board.h"
#include "userbase/inf_format.h"
#include "userbase/journal_reader.h"

namespace taltu {

class OutputStream;

// The journal of this run (--journal FILE, or TALTUCHK.LOG beside USERS.INF), read
// whole, with the same checks as an append. A missing journal is an empty one, after
// one line on standard error that says so; an unreadable or refused one gives nothing,
// after one line with the reason.
std::optional<JournalContents> ReadBoardJournal(const Session& session, OutputStream& err);
// The same journal opened and locked for a reader of its own, with the same lines: a
// missing one is given as Missing(), one that cannot be read as nothing.
std::unique_ptr<JournalForReading> OpenBoardJournal(const Session& session, OutputStream& err);

// The journal lines that are no entries, one message each on standard error.
void ReportJournalProblems(OutputStream& err, const JournalContents& contents);

enum class SliceState {
  Current,       // the slice holds the entry's new bytes
  NotWritten,    // the slice still holds the old bytes
  ChangedSince,  // neither (or the slice is no longer inside the file)
  OtherFile,     // the entry changed another USERS.INF than the board's
};

using SliceBytes = std::array<std::uint8_t, kTimeBankRecordSize>;

// The state of entries in the open USERS.INF, each path's file and each slice read once
// per run (the journal's length in all, however often a path or a slice recurs).
class SliceStates {
 public:
  explicit SliceStates(const Board& board) : board_(board) {}
  SliceState Of(const JournalEntry& entry);
  // The two steps of Of: whether a path names the open USERS.INF, and an entry's state
  // there.
  bool NamesBoardInf(const std::string& infPath);
  SliceState InBoardInf(std::int64_t offset, const SliceBytes& oldBytes, const SliceBytes& newBytes);
  // The slice at offset in the open USERS.INF as read once (nothing when it is not wholly
  // inside it), for a reader that compares many entries with it itself.
  const std::optional<SliceBytes>& SliceAt(std::int64_t offset);
  // The slices at these offsets of the open USERS.INF read now, as few large reads as the
  // gaps between them allow, for InBoardInf to find: a journal of many users' changes
  // asks for many slices.
  void ReadSlices(std::vector<std::int64_t> offsets);
  // A slice ReadSlices read (nothing in it when it is not wholly inside the file), or
  // null for one not read: asked of several threads at once, it changes nothing.
  const std::optional<SliceBytes>* Read(std::int64_t offset) const;

 private:
  const Board& board_;
  std::unordered_map<std::string, bool> isBoardInf_;
  std::optional<std::pair<std::string, std::optional<FileIdentity>>> boardInf_;  // its path and identity
  std::unordered_map<std::int64_t, std::optional<SliceBytes>> onDisk_;
  const std::pair<const std::int64_t, std::optional<SliceBytes>>* last_ = nullptr;  // the slice asked for last
};

// One entry's state, read afresh.
SliceState StateOf(const Board& board, const JournalEntry& entry);
// The slice at offset in the open USERS.INF; nothing when it is not wholly inside it.
std::optional<SliceBytes> SliceOnDisk(const Board& board, std::int64_t offset);

}  // namespace taltu
