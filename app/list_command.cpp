#include "app/list_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_table.h"
#include "app/csv_cell.h"
#include "app/session.h"
#include "app/shell_text.h"
#include "platform/output_stream.h"
#include "userbase/board_scan.h"
#include "userbase/day_number.h"

namespace taltu {

namespace {

constexpr std::array<std::string_view, 3> kNoteTexts = {"no USERS.INF record", "USERS.INF names another user",
                                                        "not in the index"};
constexpr std::array<std::string_view, 3> kNoteJson = {"\"no USERS.INF record\"", "\"USERS.INF names another user\"",
                                                       "\"not in the index\""};

// MM-DD-YY as the screen shows the day, worked out once per day number: a board has
// far fewer distinct days than users.
std::string_view VisitText(std::uint16_t day) {
  // In pages of 256 days, each made when a day in it is first asked for.
  using Page = std::array<std::array<char, 8>, 256>;
  static std::array<std::unique_ptr<Page>, 256> pages;
  std::unique_ptr<Page>& page = pages[day >> 8];
  if (!page) page = std::make_unique<Page>();  // all zero: not yet worked out
  std::array<char, 8>& text = (*page)[day & 0xFF];
  if (text[0] == '\0') {
    const std::string worked = DayNumberDate(day);
    std::copy_n(worked.begin(), text.size(), text.begin());
  }
  return {text.data(), text.size()};
}

// One user's row, from what the scan kept: the numbers and which notes it has.
struct Row {
  std::uint32_t record = 0;
  const ScannedUser* user = nullptr;
  std::array<bool, 3> notes{};

  bool HasNotes() const { return notes[0] || notes[1] || notes[2]; }
};

Row RowOf(const BoardScan& scan, std::uint32_t record) {
  Row row;
  row.record = record;
  row.user = &scan.users[record - 1];
  row.notes = {row.user->infRecord < 1, row.user->infRead && row.user->infOtherName,
               !row.user->indexed && !IsBlankName(scan.names[record - 1])};
  return row;
}

bool Wanted(const Row& row, const CommandLine& options) {
  if (options.notesOnly && !row.HasNotes()) return false;
  if (options.minBalance || options.maxBalance) {
    if (!row.user->infRead) return false;
    if (options.minBalance && row.user->balance < *options.minBalance) return false;
    if (options.maxBalance && row.user->balance > *options.maxBalance) return false;
  }
  return true;
}

void AppendNumber(std::string& line, std::int64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  line.append(digits, end);
}

std::size_t NumberLength(std::int64_t n) {
  char digits[24];
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
}

void AppendNotes(std::string& line, const Row& row) {
  bool first = true;
  for (std::size_t n = 0; n < kNoteTexts.size(); ++n) {
    if (!row.notes[n]) continue;
    if (!first) line += "; ";
    line += kNoteTexts[n];
    first = false;
  }
}

std::size_t NotesLength(const Row& row) {
  std::size_t length = 0;
  for (std::size_t n = 0; n < kNoteTexts.size(); ++n) {
    if (row.notes[n]) length += (length == 0 ? 0 : 2) + kNoteTexts[n].size();
  }
  return length;
}

std::string_view CityOf(std::span<const std::uint8_t, kUserRecordSize> bytes) {
  return {reinterpret_cast<const char*>(bytes.data() + user_offset::kCity), 24};
}

// The rows wanted, each with its USERS record's bytes, written as USERS is read.
template <typename Each>
void ForEachWantedRow(const Board& board, const BoardScan& scan, const CommandLine& options, const Each& each) {
  ForEachUsersRecord(board, static_cast<std::uint32_t>(scan.size()),
                     [&](std::uint32_t record, std::span<const std::uint8_t, kUserRecordSize> bytes) {
                       const Row row = RowOf(scan, record);
                       if (Wanted(row, options)) each(row, bytes);
                     });
}

// The aligned table: numbers to the right, text to the left, the header on top, two
// blanks between columns and none at the end of a line.
constexpr std::size_t kColumns = 7;
using Widths = std::array<std::size_t, kColumns>;

class TextLine {
 public:
  explicit TextLine(const Widths& width) : width_(width) {}
  void Start() {
    line_.clear();
    column_ = 0;
  }
  // A cell of length characters that Append has just written, padded as its column is.
  void Cell(std::size_t mark, std::size_t length, bool right) {
    const std::size_t pad = width_[column_] - length;
    if (right) line_.insert(mark, pad, ' ');
    else line_.append(pad, ' ');
    ++column_;
  }
  // A number to the right of its column (nothing: the column blank).
  void Number(std::optional<std::int64_t> n) {
    char digits[24];
    const std::size_t length =
        n ? static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, *n).ptr - digits) : 0;
    Next();
    line_.append(width_[column_] - length, ' ');
    line_.append(digits, length);
    ++column_;
  }
  // Where the next cell's text starts (after the blanks between columns).
  std::size_t Next() {
    if (column_ > 0) line_ += "  ";
    return line_.size();
  }
  std::string& Text() { return line_; }
  std::string_view Finish() {
    while (!line_.empty() && line_.back() == ' ') line_.pop_back();
    line_ += '\n';
    return line_;
  }

 private:
  const Widths& width_;
  std::string line_;
  std::size_t column_ = 0;
};

void WriteText(const Board& board, const BoardScan& scan, const CommandLine& options, OutputStream& out) {
  constexpr std::array<std::string_view, kColumns> kHeader = {"Record",  "Name",       "City", "Last visit",
                                                              "Balance", "INF record", "Notes"};
  constexpr std::array<bool, kColumns> kRight = {true, false, false, false, true, true, false};
  Widths width{};
  for (std::size_t c = 0; c < kColumns; ++c) width[c] = kHeader[c].size();
  for (std::uint32_t record = 1; record <= scan.size(); ++record) {
    const Row row = RowOf(scan, record);
    if (!Wanted(row, options)) continue;
    const ScannedUser& user = *row.user;
    const std::array<std::size_t, kColumns> length = {
        NumberLength(row.record),
        BoardTextLength(TextView(scan.names[row.record - 1])),
        user.cityLength,
        user.infRead ? std::size_t{8} : 0,
        user.infRead ? NumberLength(user.balance) : 0,
        NumberLength(user.infRecord),
        NotesLength(row)};
    for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], length[c]);
  }

  TextLine line(width);
  line.Start();
  for (std::size_t c = 0; c < kColumns; ++c) {
    const std::size_t mark = line.Next();
    line.Text() += kHeader[c];
    line.Cell(mark, kHeader[c].size(), kRight[c]);
  }
  out.Write(line.Finish());
  ForEachWantedRow(board, scan, options, [&](const Row& row, std::span<const std::uint8_t, kUserRecordSize> bytes) {
    const ScannedUser& user = *row.user;
    std::string& text = line.Text();
    line.Start();
    line.Number(row.record);
    std::size_t mark = line.Next();
    const std::string_view name = TextView(scan.names[row.record - 1]);
    line.Cell(mark, AppendBoardTextUtf8(text, name), false);
    mark = line.Next();
    line.Cell(mark, AppendBoardTextUtf8(text, CityOf(bytes)), false);
    mark = line.Next();
    if (user.infRead) text += VisitText(user.lastVisitDay);
    line.Cell(mark, text.size() - mark, false);
    line.Number(user.infRead ? std::optional<std::int64_t>(user.balance) : std::nullopt);
    line.Number(user.infRecord);
    mark = line.Next();
    AppendNotes(text, row);
    line.Cell(mark, text.size() - mark, false);
    out.Write(line.Finish());
  });
}

// RFC 4180: CRLF after every row, the header included. Numbers go out as they are (a
// negative balance stays -5); only text cells are guarded against formulas.
void WriteCsv(const Board& board, const BoardScan& scan, const CommandLine& options, OutputStream& out) {
  out.Write("record,name,city,last_visit,balance,inf_record,notes\r\n");
  std::string line;
  std::string cell;
  const auto text = [&](std::string_view bytes) {
    cell.clear();
    AppendBoardTextUtf8(cell, bytes);
    AppendCsvText(line, cell);
  };
  ForEachWantedRow(board, scan, options, [&](const Row& row, std::span<const std::uint8_t, kUserRecordSize> bytes) {
    const ScannedUser& user = *row.user;
    line.clear();
    AppendNumber(line, row.record);
    line += ',';
    text(TextView(scan.names[row.record - 1]));
    line += ',';
    text(CityOf(bytes));
    line += ',';
    if (user.infRead) line += VisitText(user.lastVisitDay);
    line += ',';
    if (user.infRead) AppendNumber(line, user.balance);
    line += ',';
    AppendNumber(line, user.infRecord);
    line += ',';
    if (row.HasNotes()) {
      cell.clear();
      AppendNotes(cell, row);
      AppendCsvText(line, cell);
    }
    line += "\r\n";
    out.Write(line);
  });
}

// One object per line; board text as its glyphs, escaped.
void WriteJson(const Board& board, const BoardScan& scan, const CommandLine& options, OutputStream& out) {
  std::string line;
  ForEachWantedRow(board, scan, options, [&](const Row& row, std::span<const std::uint8_t, kUserRecordSize> bytes) {
    const ScannedUser& user = *row.user;
    line = "{\"record\":";
    AppendNumber(line, row.record);
    line += ",\"name\":";
    AppendBoardTextJson(line, TextView(scan.names[row.record - 1]));
    line += ",\"city\":";
    AppendBoardTextJson(line, CityOf(bytes));
    line += ",\"last_visit\":";
    if (user.infRead) {
      line += '"';
      line += VisitText(user.lastVisitDay);
      line += '"';
    } else {
      line += "null";
    }
    line += ",\"balance\":";
    if (user.infRead) AppendNumber(line, user.balance);
    else line += "null";
    line += ",\"inf_record\":";
    AppendNumber(line, user.infRecord);
    line += ",\"notes\":[";
    bool first = true;
    for (std::size_t n = 0; n < kNoteJson.size(); ++n) {
      if (!row.notes[n]) continue;
      if (!first) line += ',';
      line += kNoteJson[n];
      first = false;
    }
    line += "]}\n";
    out.Write(line);
  });
}

}  // namespace

int RunListCommand(CommandContext& context) {
  const Board& board = context.session.board;
  BoardScan scan = ReadAllUsers(board);
  ReadInfRecords(board, scan, true);
  ReadNameIndex(board, scan, [](const IndexProblem&) {});
  OutputStream& out = context.out;
  switch (context.options.listFormat) {
    case ListFormat::Text: WriteText(board, scan, context.options, out); break;
    case ListFormat::Csv: WriteCsv(board, scan, context.options, out); break;
    case ListFormat::Json: WriteJson(board, scan, context.options, out); break;
  }
  return 0;
}

}  // namespace taltu
