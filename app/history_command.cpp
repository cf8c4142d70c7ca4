#include "app/history_command.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/journal_board.h"
#include "app/shell_text.h"
#include "app/session.h"
#include "app/shell_commands.h"
#include "platform/clock.h"
#include "platform/output_stream.h"
#include "userbase/inf_format.h"

namespace taltu {

namespace {

constexpr std::size_t kColumns = 9;
using Cells = std::array<std::string, kColumns>;

std::string StateText(SliceState state) {
  switch (state) {
    case SliceState::Current: return "current";
    case SliceState::NotWritten: return "not written";
    case SliceState::ChangedSince: return "changed since";
    case SliceState::OtherFile: return "another USERS.INF";
  }
  return "";
}

// A slice's bytes of one entry: which file (by its path's place among the paths seen),
// where in it, and the 5 bytes.
struct SliceKey {
  std::uint32_t path = 0;
  std::int64_t offset = 0;
  std::uint64_t bytes = 0;
  bool operator==(const SliceKey&) const = default;
};
struct SliceKeyHash {
  std::size_t operator()(const SliceKey& k) const {
    return std::hash<std::uint64_t>()(k.bytes ^ (static_cast<std::uint64_t>(k.offset) * 0x9E3779B97F4A7C15u) ^
                                      (static_cast<std::uint64_t>(k.path) << 40));
  }
};

std::uint64_t Packed(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  std::uint64_t value = 0;
  for (std::uint8_t b : bytes) value = (value << 8) | b;
  return value;
}

// The journal's changes and what their follow-up lines say of them.
struct Changes {
  std::vector<const NumberedJournalEntry*> entries;  // the changes, in line order
  std::vector<std::string> outcome;                  // per change: "", "refused" or "superseded"
};

Changes ChangesOf(const JournalContents& journal, OutputStream& err) {
  Changes changes;
  std::unordered_map<std::string, std::size_t> byId;
  for (const NumberedJournalEntry& numbered : journal.entries) {
    const JournalEntry& e = numbered.entry;
    if (e.outcome.empty()) {
      if (!e.id.empty()) byId[e.id] = changes.entries.size();
      changes.entries.push_back(&numbered);
      changes.outcome.emplace_back();
      continue;
    }
    const auto change = byId.find(e.id);
    if (change == byId.end()) {
      WriteCommandMessage(err, "journal line " + std::to_string(numbered.number) + ": says the change \"" + e.id +
                                   "\" was " + e.outcome + ", but no line before it records that change");
    } else {
      changes.outcome[change->second] = e.outcome;
    }
  }
  return changes;
}

// The state of each change, in one pass from the last: bytes on disk equal to a change's
// old ones may also mean that a later change put them back, so the nearest later change
// of the same slice that found this change's new bytes there shows it was written.
std::vector<std::string> StatesOf(const Board& board, const Changes& changes) {
  const std::size_t count = changes.entries.size();
  std::vector<std::string> states(count);
  SliceStates disk(board);
  std::unordered_map<std::string, std::uint32_t> pathIds;
  std::unordered_map<SliceKey, std::size_t, SliceKeyHash> laterFrom;  // old bytes -> nearest later change
  for (std::size_t i = count; i-- > 0;) {
    const JournalEntry& e = changes.entries[i]->entry;
    const std::string& outcome = changes.outcome[i];
    if (outcome == "refused") {
      states[i] = "refused";  // its bytes never reached the disk: no evidence for others
      continue;
    }
    const std::uint32_t path =
        pathIds.emplace(e.infPath, static_cast<std::uint32_t>(pathIds.size())).first->second;
    if (outcome == "superseded") {
      states[i] = "superseded";
    } else {
      const SliceState state = disk.Of(e);
      states[i] = StateText(state);
      if (state == SliceState::NotWritten) {
        const auto later = laterFrom.find({path, e.offset, Packed(e.newBytes)});
        if (later != laterFrom.end()) {
          const NumberedJournalEntry& next = *changes.entries[later->second];
          states[i] = next.entry.reverts == changes.entries[i]->number ? "reverted by " + std::to_string(next.number)
                                                                       : StateText(SliceState::ChangedSince);
        }
      }
    }
    laterFrom[{path, e.offset, Packed(e.oldBytes)}] = i;
  }
  return states;
}

Cells RowOf(const NumberedJournalEntry& numbered, std::string state) {
  const JournalEntry& e = numbered.entry;
  const auto time = LocalTimeOfUtcStamp(e.time);
  std::string via = PrintableHostText(e.via);
  if (e.reverts != 0) via += " of " + std::to_string(e.reverts);
  return {std::to_string(numbered.number),
          time ? PrintableHostText(*time) : PrintableHostText(e.time),
          PrintableHostText(e.operatorName),
          std::to_string(e.user),
          BoardTextUtf8(e.name),
          std::to_string(DecodeTimeBankRecord(e.oldBytes).BalanceMinutes) + " -> " +
              std::to_string(DecodeTimeBankRecord(e.newBytes).BalanceMinutes),
          via,
          std::move(state),
          PrintableHostText(e.batch)};
}

void WriteTable(const std::vector<Cells>& rows, OutputStream& out) {
  constexpr std::array<bool, kColumns> kRight = {true, false, false, true, false, true, false, false, false};
  const Cells header = {"Entry", "Time", "Operator", "User", "Name", "Balance", "Via", "State", "Batch"};
  std::array<std::size_t, kColumns> width{};
  for (std::size_t c = 0; c < kColumns; ++c) width[c] = header[c].size();
  for (const Cells& row : rows) {
    for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], Utf8Length(row[c]));
  }
  // A journal written before changes had their batch shows no Batch column.
  const std::size_t shown = width[kColumns - 1] > header[kColumns - 1].size() ? kColumns : kColumns - 1;
  const auto line = [&](const Cells& cells) {
    out.Write(AlignedLine(std::span(cells).first(shown), std::span(width).first(shown), std::span(kRight).first(shown)));
  };
  line(header);
  for (const Cells& row : rows) line(row);
}

}  // namespace

int RunHistoryCommand(CommandContext& context) {
  const std::optional<JournalContents> journal = ReadBoardJournal(context.session, context.err);
  if (!journal) return kExitFailure;
  ReportJournalProblems(context.err, *journal);
  const Changes changes = ChangesOf(*journal, context.err);
  std::vector<std::string> states = StatesOf(context.session.board, changes);
  // The changes and the lines that are none, by line; follow-up lines are no rows.
  std::vector<Cells> rows;
  rows.reserve(changes.entries.size() + journal->problems.size());
  auto problem = journal->problems.begin();
  const auto unreadableUpTo = [&](std::uint32_t number) {
    for (; problem != journal->problems.end() && problem->number < number; ++problem) {
      rows.push_back({std::to_string(problem->number), "", "", "", "", "", "", "unreadable", ""});
    }
  };
  for (std::size_t i = 0; i < changes.entries.size(); ++i) {
    unreadableUpTo(changes.entries[i]->number);
    rows.push_back(RowOf(*changes.entries[i], std::move(states[i])));
  }
  unreadableUpTo(std::numeric_limits<std::uint32_t>::max());
  WriteTable(rows, context.out);
  return kExitSuccess;
}

}  // namespace taltu
