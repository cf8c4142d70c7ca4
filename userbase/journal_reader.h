// Reading the change journal back: the lines that FormatJournalLine writes, each an
// entry numbered by its line. A line that is not such an entry (cut off, edited by
// hand, written by something else) is kept aside with the reason, never guessed at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "userbase/journal_line.h"

namespace taltu {

struct NumberedJournalEntry {
  std::uint32_t number = 0;  // 1-based line of the journal
  JournalEntry entry;        // name as code page 437 bytes, as the writer took it
};

struct JournalLineProblem {
  std::uint32_t number = 0;  // 1-based line of the journal
  std::string why;           // a few words: "not JSON: ...", "no key \"old\"", ...
};

struct JournalContents {
  std::vector<NumberedJournalEntry> entries;  // in line order
  std::vector<JournalLineProblem> problems;   // in line order
  std::uint32_t lines = 0;                    // entries and problems together
};

// The largest slice offset an entry may name: USERS.INF positions are 32-bit.
inline constexpr std::int64_t kMaxSliceOffset = 0x7FFFFFFF - 5;

// One line without its newline: the entry, or why it is none. A follow-up line (outcome
// set) is an entry too; its id names the change it reports on.
std::variant<JournalEntry, std::string> ParseJournalLine(std::string_view line);

// The whole journal's text. A last line without its newline is read like the others;
// when it is no entry, the reason says that it is cut off.
JournalContents ParseJournal(std::string_view text);

}  // namespace taltu
