#include "app/history_command.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/journal_board.h"
#include "app/shell_board.h"
#include "app/shell_text.h"
#include "platform/console.h"
#include "platform/local_time.h"
#include "platform/output_stream.h"
#include "userbase/inf_file.h"

namespace taltu {

namespace {

constexpr std::size_t kColumns = 8;
using Cells = std::array<std::string, kColumns>;

// Host text from the journal with every control character (C0, DEL, C1) as '?': a
// journal edited by hand cannot send the terminal a command.
std::string Printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out += '?';
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '?';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string StateText(SliceState state) {
  switch (state) {
    case SliceState::Current: return "current";
    case SliceState::NotWritten: return "not written";
    case SliceState::ChangedSince: return "changed since";
    case SliceState::OtherFile: return "another USERS.INF";
  }
  return "";
}

// The state of each entry. Bytes on disk equal to the entry's old ones may also mean
// that a later change put them back: a later entry for the same slice that found this
// entry's new bytes there shows that it was written.
std::vector<std::string> StatesOf(const std::vector<NumberedJournalEntry>& entries) {
  std::vector<std::string> states;
  std::map<std::pair<std::string, std::int64_t>, std::vector<std::size_t>> bySlice;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bySlice[{entries[i].entry.infPath, entries[i].entry.offset}].push_back(i);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& e = entries[i].entry;
    const SliceState state = StateOf(e);
    std::string text = StateText(state);
    if (state == SliceState::NotWritten) {
      for (std::size_t later : bySlice[{e.infPath, e.offset}]) {
        const NumberedJournalEntry& next = entries[later];
        if (later <= i || next.entry.oldBytes != e.newBytes) continue;
        text = next.entry.reverts == entries[i].number ? "reverted by " + std::to_string(next.number)
                                                       : StateText(SliceState::ChangedSince);
        break;
      }
    }
    states.push_back(std::move(text));
  }
  return states;
}

Cells RowOf(const NumberedJournalEntry& numbered, std::string state) {
  const JournalEntry& e = numbered.entry;
  const auto time = LocalTimeOfUtcStamp(e.time);
  std::string via = Printable(e.via);
  if (e.reverts != 0) via += " of " + std::to_string(e.reverts);
  return {std::to_string(numbered.number),
          time ? *time : Printable(e.time),
          Printable(e.operatorName),
          std::to_string(e.user),
          BoardTextUtf8(e.name),
          std::to_string(DecodeTimeBankRecord(e.oldBytes).BalanceMinutes) + " -> " +
              std::to_string(DecodeTimeBankRecord(e.newBytes).BalanceMinutes),
          via,
          std::move(state)};
}

void WriteTable(const std::vector<Cells>& rows, OutputStream& out) {
  constexpr std::array<bool, kColumns> kRight = {true, false, false, true, false, true, false, false};
  const Cells header = {"Entry", "Time", "Operator", "User", "Name", "Balance", "Via", "State"};
  std::array<std::size_t, kColumns> width{};
  for (std::size_t c = 0; c < kColumns; ++c) width[c] = header[c].size();
  for (const Cells& row : rows) {
    for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], Utf8Length(row[c]));
  }
  const auto line = [&](const Cells& cells) { out.Write(AlignedLine(cells, width, kRight)); };
  line(header);
  for (const Cells& row : rows) line(row);
}

}  // namespace

int RunHistoryCommand(OutputStream& out) {
  if (ProgramOptions.noJournal) {
    ConWriteLine("taltuchk: option '--no-journal' leaves '--history' no journal to show; see 'taltuchk --help'");
    return 255;
  }
  OpenBoardForReport(true);
  const std::optional<JournalContents> journal = ReadBoardJournal();
  if (!journal) {
    CloseBoardForReport();
    return 1;
  }
  ReportJournalProblems(*journal);
  std::vector<Cells> rows;
  rows.reserve(journal->entries.size());
  std::vector<std::string> states = StatesOf(journal->entries);
  for (std::size_t i = 0; i < states.size(); ++i) rows.push_back(RowOf(journal->entries[i], std::move(states[i])));
  CloseBoardForReport();
  WriteTable(rows, out);
  return 0;
}

}  // namespace taltu
