// A line of the change journal: one JSON object per confirmed change, written before
// the change is made. Texts from the board's files are code page 437 and go in as
// their Unicode characters; host texts (paths, the operator) are kept byte for byte:
// valid UTF-8 as it is, any other byte b as the escape \uDCbb (U+DC80..U+DCFF), which
// the reader, and Python's "surrogateescape", turn back into the byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "userbase/inf_format.h"

namespace taltu {

struct JournalEntry {
  std::string time;      // UTC, ISO 8601 with seconds and Z
  std::string operatorName;
  std::string usersPath;  // absolute
  std::string infPath;    // absolute
  std::uint32_t user = 0;  // USERS record number
  std::string name;        // the USERS name, code page 437, trailing blanks cut
  std::int32_t infRecord = 0;
  std::int64_t offset = 0;  // of the slice in USERS.INF
  std::array<std::uint8_t, kTimeBankRecordSize> oldBytes{};
  std::array<std::uint8_t, kTimeBankRecordSize> newBytes{};
  std::string via;  // "screen", or the command that made the change
  std::uint32_t reverts = 0;  // for a revert: the number of the entry it puts back; 0: none
  // The change's own name ("change"), unique to this run and process: a follow-up line
  // names the change it reports on by it. Empty in journals written before it existed.
  std::string id;
  // The run that made the change ("batch"): every line one run writes carries the same
  // name, so that its changes can be listed and reverted together. Empty in journals
  // written before it existed.
  std::string batch;
  // A follow-up line: what became of the change named by id after its line was written.
  // Empty for a change. "refused": the check under the locks refused it (reason says
  // why); "superseded": another writer's bytes were found right after the write.
  std::string outcome;
  std::string reason;
  std::optional<std::array<std::uint8_t, kTimeBankRecordSize>> supersededBy;
};

// The entry as one line of JSON with its newline; keys in a fixed order: time, operator,
// users, inf, user, name, inf_record, offset, old, new, old_balance, new_balance, via,
// reverts for a revert, change (the id), batch, and for a follow-up line outcome, reason and
// superseded_by.
std::string FormatJournalLine(const JournalEntry& entry);

}  // namespace taltu
