#include "app/list_command.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_table.h"
#include "app/session.h"
#include "app/csv_cell.h"
#include "app/shell_text.h"
#include "platform/json_string.h"
#include "platform/output_stream.h"
#include "userbase/board_scan.h"
#include "userbase/day_number.h"
#include "userbase/name_check.h"

namespace taltu {

namespace {

constexpr std::string_view kNoInfRecord = "no USERS.INF record";
constexpr std::string_view kOtherInfName = "USERS.INF names another user";
constexpr std::string_view kNotIndexed = "not in the index";

struct ListRow {
  std::uint32_t record = 0;
  std::string name;
  std::string city;
  std::string lastVisit;                // MM-DD-YY; empty without a USERS.INF record
  std::optional<std::int16_t> balance;  // none without a USERS.INF record
  std::int32_t infRecord = 0;
  std::vector<std::string_view> notes;
};

// MM-DD-YY as the screen shows the day, worked out once per day number: a board has
// far fewer distinct days than users.
std::string_view VisitText(std::uint16_t day) {
  static std::vector<std::array<char, 8>> texts(0x10000);  // all zero: not yet worked out
  std::array<char, 8>& text = texts[day];
  if (text[0] == '\0') {
    const std::string worked = DayNumberDate(day);
    std::copy_n(worked.begin(), text.size(), text.begin());
  }
  return {text.data(), text.size()};
}

ListRow MakeRow(std::uint32_t record, const ScannedUser& user) {
  ListRow row;
  row.record = record;
  row.name = BoardTextUtf8(TextView(user.name));
  row.city = BoardTextUtf8(TextView(user.city));
  row.infRecord = user.infRecord;
  if (user.infRead) {
    row.lastVisit = VisitText(user.bank.LastVisitDay);
    row.balance = user.bank.BalanceMinutes;
  }
  if (user.infRecord < 1) row.notes.push_back(kNoInfRecord);
  if (user.infRead && !InfNameMatches(user.infName, user.name)) row.notes.push_back(kOtherInfName);
  if (!user.indexed && !IsBlankName(user.name)) row.notes.push_back(kNotIndexed);
  return row;
}

bool Wanted(const ListRow& row, const CommandLine& options) {
  if (options.notesOnly && row.notes.empty()) return false;
  if (options.minBalance || options.maxBalance) {
    if (!row.balance) return false;
    if (options.minBalance && *row.balance < *options.minBalance) return false;
    if (options.maxBalance && *row.balance > *options.maxBalance) return false;
  }
  return true;
}

std::string JoinedNotes(const ListRow& row) {
  std::string text;
  for (std::string_view note : row.notes) {
    if (!text.empty()) text += "; ";
    text += note;
  }
  return text;
}

std::string BalanceText(const ListRow& row) { return row.balance ? std::to_string(*row.balance) : ""; }

// The rows wanted, one at a time: the rows of a large board are not all kept at once.
template <typename Each>
void ForEachRow(const std::vector<ScannedUser>& users, const CommandLine& options, const Each& each) {
  for (std::uint32_t i = 0; i < users.size(); ++i) {
    const ListRow row = MakeRow(i + 1, users[i]);
    if (Wanted(row, options)) each(row);
  }
}

// The aligned table: numbers to the right, text to the left, the header on top.
void WriteText(const std::vector<ScannedUser>& users, const CommandLine& options, OutputStream& out) {
  constexpr std::size_t kColumns = 7;
  constexpr std::array<bool, kColumns> kRight = {true, false, false, false, true, true, false};
  const std::array<std::string, kColumns> header = {"Record",  "Name",       "City", "Last visit",
                                                    "Balance", "INF record", "Notes"};
  const auto cells = [](const ListRow& row) {
    return std::array<std::string, kColumns>{std::to_string(row.record), row.name,
                                             row.city,                   row.lastVisit,
                                             BalanceText(row),           std::to_string(row.infRecord),
                                             JoinedNotes(row)};
  };
  std::array<std::size_t, kColumns> width{};
  for (std::size_t c = 0; c < kColumns; ++c) width[c] = header[c].size();
  ForEachRow(users, options, [&](const ListRow& row) {
    const auto line = cells(row);
    for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], Utf8Length(line[c]));
  });
  const auto writeLine = [&](const std::array<std::string, kColumns>& line) {
    out.Write(AlignedLine(line, width, kRight));
  };
  writeLine(header);
  ForEachRow(users, options, [&](const ListRow& row) { writeLine(cells(row)); });
}

// RFC 4180: CRLF after every row, the header included. Numbers go out as they are (a
// negative balance stays -5); only text cells are guarded against formulas.
void WriteCsv(const std::vector<ScannedUser>& users, const CommandLine& options, OutputStream& out) {
  out.Write("record,name,city,last_visit,balance,inf_record,notes\r\n");
  std::string line;
  ForEachRow(users, options, [&](const ListRow& row) {
    line = std::to_string(row.record);
    line += ',';
    AppendCsvText(line, row.name);
    line += ',';
    AppendCsvText(line, row.city);
    line += ',';
    line += row.lastVisit;
    line += ',';
    if (row.balance) line += std::to_string(*row.balance);
    line += ',';
    line += std::to_string(row.infRecord);
    line += ',';
    if (!row.notes.empty()) AppendCsvText(line, JoinedNotes(row));
    line += "\r\n";
    out.Write(line);
  });
}

// One object per line. The row's texts are UTF-8 already (board text as its glyphs), so
// they go in as host text: the same characters, escaped.
void WriteJson(const std::vector<ScannedUser>& users, const CommandLine& options, OutputStream& out) {
  const auto json = [](std::string_view text) { return JsonStringFromHostText(text); };
  ForEachRow(users, options, [&](const ListRow& row) {
    std::string notes = "[";
    for (std::string_view note : row.notes) {
      if (notes.size() > 1) notes += ",";
      notes += json(note);
    }
    notes += "]";
    out.Write("{\"record\":" + std::to_string(row.record) + ",\"name\":" + json(row.name) +
              ",\"city\":" + json(row.city) +
              ",\"last_visit\":" + (row.balance ? json(row.lastVisit) : "null") +
              ",\"balance\":" + (row.balance ? std::to_string(*row.balance) : "null") +
              ",\"inf_record\":" + std::to_string(row.infRecord) + ",\"notes\":" + notes + "}\n");
  });
}

}  // namespace

int RunListCommand(CommandContext& context) {
  const Board& board = context.session.board;
  const CommandLine& options = context.options;
  std::vector<ScannedUser> users = ReadAllUsers(board);
  ReadInfRecords(board, users, true);
  ReadNameIndex(board, users, [](const IndexProblem&) {});
  OutputStream& out = context.out;
  switch (options.listFormat) {
    case ListFormat::Text: WriteText(users, options, out); break;
    case ListFormat::Csv: WriteCsv(users, options, out); break;
    case ListFormat::Json: WriteJson(users, options, out); break;
  }
  return 0;
}

}  // namespace taltu
