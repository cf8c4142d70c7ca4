// A journal line read in the one shape FormatJournalLine gives a change: its keys in
// their order, nothing between the tokens, strings without an escape, a name of
// printable ASCII. Such a line is read at the speed of a look along it, its texts left
// where they are; any other line is for ParseJournalLine, which reads it as the same
// entry or says why it is none.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "userbase/inf_format.h"
#include "userbase/journal_line.h"

namespace taltu {

// The fields of a change line; the texts are views into the line.
struct ScannedJournalLine {
  std::string_view time, operatorName, usersPath, infPath;
  std::uint32_t user = 0;
  std::string_view name;  // printable ASCII: the same bytes in code page 437
  std::int32_t infRecord = 0;
  std::int64_t offset = 0;
  std::array<std::uint8_t, kTimeBankRecordSize> oldBytes{}, newBytes{};
  std::int16_t oldBalance = 0, newBalance = 0;  // the bytes' balances, as the line has them too
  std::string_view via;
  std::uint32_t reverts = 0;
  std::string_view id, batch;  // "change", "batch": empty when the line has none
};

// True when line (without its newline) is a change line in the writer's own shape, with
// out filled; false for every other line, out then undefined. A line it takes is one
// ParseJournalLine reads as the same entry; a follow-up line it leaves to that.
bool ScanJournalLine(std::string_view line, ScannedJournalLine& out);

// The entry ParseJournalLine makes of the same line.
JournalEntry EntryOf(const ScannedJournalLine& line);

}  // namespace taltu
