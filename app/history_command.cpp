#include "app/history_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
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

// The table's cells in one text, row after row, each with where it ends and its length
// in characters: no string per cell, and the widths known once every row is in.
class CellTable {
 public:
  CellTable() {
    for (std::string_view title :
         std::initializer_list<std::string_view>{"Entry", "Time", "Operator", "User", "Name", "Balance", "Via", "State", kBatch}) {
      Cell(title);
    }
  }
  std::string& Text() { return text_; }
  // The text appended since the last cell is the next cell, of length characters.
  void Close(std::size_t length) {
    const std::size_t column = ends_.size() % kColumns;
    width_[column] = std::max(width_[column], length);
    lengths_.push_back(static_cast<std::uint32_t>(length));
    ends_.push_back(text_.size());
  }
  void Cell(std::string_view cell) {
    text_ += cell;
    Close(LengthOf(cell));
  }
  void Number(std::int64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    Cell(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }

  // Numbers to the right, text to the left, two blanks between, none at the end. A
  // journal written before changes had their batch shows no Batch column.
  void Write(OutputStream& out) const {
    constexpr std::array<bool, kColumns> kRight = {true, false, false, true, false, true, false, false, false};
    const std::size_t shown = width_[kColumns - 1] > kBatch.size() ? kColumns : kColumns - 1;
    std::string line;
    std::size_t start = 0;
    for (std::size_t cell = 0; cell < ends_.size(); ++cell) {
      const std::size_t column = cell % kColumns;
      if (column >= shown) {
        start = ends_[cell];
      } else {
        if (column > 0) line += "  ";
        const std::size_t pad = width_[column] - lengths_[cell];
        if (kRight[column]) line.append(pad, ' ');
        line.append(text_, start, ends_[cell] - start);
        if (!kRight[column]) line.append(pad, ' ');
        start = ends_[cell];
      }
      if (column == kColumns - 1) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        line += '\n';
        out.Write(line);
        line.clear();
      }
    }
  }

  static std::size_t LengthOf(std::string_view cell) {
    const bool ascii = std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? cell.size() : Utf8Length(cell);
  }

 private:
  static constexpr std::string_view kBatch = "Batch";

  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<std::uint32_t> lengths_;
  std::array<std::size_t, kColumns> width_{};
};

// A text worked out from the last one it was asked for: the journal's lines mostly repeat
// the line before in their time, operator and way.
class LastText {
 public:
  template <typename Make>
  const std::string& Of(std::string_view key, const Make& make) {
    if (!known_ || key != key_) {
      key_ = key;
      text_ = make();
      known_ = true;
    }
    return text_;
  }

 private:
  bool known_ = false;
  std::string key_;
  std::string text_;
};

struct RowTexts {
  LastText time, operatorName, via, batch;
};

void AddRow(CellTable& table, RowTexts& texts, const NumberedJournalEntry& numbered, std::string_view state) {
  const JournalEntry& e = numbered.entry;
  table.Number(numbered.number);
  table.Cell(texts.time.Of(e.time, [&] {
    const auto time = LocalTimeOfUtcStamp(e.time);
    return time ? PrintableHostText(*time) : PrintableHostText(e.time);
  }));
  table.Cell(texts.operatorName.Of(e.operatorName, [&] { return PrintableHostText(e.operatorName); }));
  table.Number(e.user);
  table.Close(AppendBoardTextUtf8(table.Text(), e.name));
  const std::size_t start = table.Text().size();
  char digits[24];
  table.Text().append(digits, std::to_chars(digits, digits + sizeof digits, DecodeTimeBankRecord(e.oldBytes).BalanceMinutes).ptr);
  table.Text() += " -> ";
  table.Text().append(digits, std::to_chars(digits, digits + sizeof digits, DecodeTimeBankRecord(e.newBytes).BalanceMinutes).ptr);
  table.Close(table.Text().size() - start);
  const std::string& way = texts.via.Of(e.via, [&] { return PrintableHostText(e.via); });
  table.Text() += way;
  std::size_t wayLength = CellTable::LengthOf(way);
  if (e.reverts != 0) {
    const std::size_t before = table.Text().size();
    table.Text() += " of ";
    table.Text().append(digits, std::to_chars(digits, digits + sizeof digits, e.reverts).ptr);
    wayLength += table.Text().size() - before;
  }
  table.Close(wayLength);
  table.Cell(state);
  table.Cell(texts.batch.Of(e.batch, [&] { return PrintableHostText(e.batch); }));
}

}  // namespace

int RunHistoryCommand(CommandContext& context) {
  const std::optional<JournalContents> journal = ReadBoardJournal(context.session, context.err);
  if (!journal) return kExitFailure;
  ReportJournalProblems(context.err, *journal);
  const Changes changes = ChangesOf(*journal, context.err);
  std::vector<std::string> states = StatesOf(context.session.board, changes);
  // The changes and the lines that are none, by line; follow-up lines are no rows.
  CellTable table;
  RowTexts texts;
  auto problem = journal->problems.begin();
  const auto unreadableUpTo = [&](std::uint32_t number) {
    for (; problem != journal->problems.end() && problem->number < number; ++problem) {
      table.Number(problem->number);
      for (int c = 1; c < 7; ++c) table.Cell("");
      table.Cell("unreadable");
      table.Cell("");
    }
  };
  for (std::size_t i = 0; i < changes.entries.size(); ++i) {
    unreadableUpTo(changes.entries[i]->number);
    AddRow(table, texts, *changes.entries[i], states[i]);
  }
  unreadableUpTo(std::numeric_limits<std::uint32_t>::max());
  table.Write(context.out);
  return kExitSuccess;
}

}  // namespace taltu
