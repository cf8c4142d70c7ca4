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

// Change lines read one after another as ScanJournalLine reads each, the stretches of a
// line that are the same bytes as the last line's not read again: one run writes its
// lines alike, most of each the same as the one before. The last line taken must stay
// where it is, unchanged, until the next Scan or Forget.
class JournalLineScanner {
 public:
  JournalLineScanner();
  ~JournalLineScanner();

  // As ScanJournalLine, out's texts views into line.
  bool Scan(std::string_view line, ScannedJournalLine& out);
  // The same without a copy: the line's fields, kept here until the next Take, Scan or
  // Forget; null for a line it does not take.
  const ScannedJournalLine* Take(std::string_view line);
  // The next line read whole: the last one's bytes are about to move.
  void Forget() { last_ = {}; }

  // The fields of the line taken last that are known to be those of the line before it
  // (their bytes the same), a bit each; any of the others may be the same too.
  enum Same : std::uint32_t {
    kSameTime = 1u << 0, kSameOperator = 1u << 1, kSameInf = 1u << 3, kSameName = 1u << 5, kSameVia = 1u << 12,
    kSameId = 1u << 14, kSameBatch = 1u << 15,
  };
  std::uint32_t SameAsLast() const { return reused_; }

  // The numbers as a line has them, before their ranges are checked.
  struct Numbers {
    std::uint64_t user = 0, infRecord = 0, offset = 0, reverts = 0;
    std::int64_t oldBalance = 0, newBalance = 0;
    bool hasReverts = false;
  };

 private:
  // The last line taken, where each of its steps (a key and its value) ended, its numbers
  // and its fields: read over in place by the steps of the next line read again.
  std::string_view last_;
  std::array<std::uint32_t, 17> ends_{};
  Numbers numbers_;
  ScannedJournalLine fields_;
  std::uint32_t reused_ = 0;
};

// The entry ParseJournalLine makes of the same line.
JournalEntry EntryOf(const ScannedJournalLine& line);

}  // namespace taltu
