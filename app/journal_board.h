// The journal read back against the open board, for --history and --revert: its file,
// and where each entry's 5 bytes stand on disk now.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "userbase/inf_file.h"
#include "userbase/journal_reader.h"

namespace taltu {

// The journal of this run (--journal FILE, or TALTUCHK.LOG beside USERS.INF), read
// whole. A missing journal is an empty one, after one line on standard error that says
// so; an unreadable one gives nothing, after one line with the reason.
std::optional<JournalContents> ReadBoardJournal();

// The journal lines that are no entries, one message each on standard error.
void ReportJournalProblems(const JournalContents& contents);

enum class SliceState {
  Current,       // the slice holds the entry's new bytes
  NotWritten,    // the slice still holds the old bytes
  ChangedSince,  // neither (or the slice is no longer inside the file)
  OtherFile,     // the entry changed another USERS.INF than the board's
};

// The entry's slice in the open USERS.INF, read afresh.
SliceState StateOf(const JournalEntry& entry);
std::optional<std::array<std::uint8_t, kTimeBankRecordSize>> SliceOnDisk(std::int64_t offset);

}  // namespace taltu
