#include "app/list_command.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_table.h"
#include "app/csv_cell.h"
#include "app/put_text.h"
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
class VisitTexts {
 public:
  std::string_view Of(std::uint16_t day) {
    const Page* page = pages_[day >> 8].get();
    if (page == nullptr || (*page)[day & 0xFF][0] == '\0') return WorkOut(day);
    return {(*page)[day & 0xFF].data(), 8};
  }
  // The day a few rows on, asked for now (the days are in no order).
  void Prefetch(std::uint16_t day) const {
    if (const Page* page = pages_[day >> 8].get()) __builtin_prefetch(&(*page)[day & 0xFF]);
  }

 private:
  // In pages of 256 days, each made when a day in it is first asked for.
  using Page = std::array<std::array<char, 8>, 256>;

  std::string_view WorkOut(std::uint16_t day) {
    std::unique_ptr<Page>& page = pages_[day >> 8];
    if (!page) page = std::make_unique<Page>();  // all zero: not yet worked out
    std::array<char, 8>& text = (*page)[day & 0xFF];
    // As DayNumberDate writes it: month, day and the year's last two digits, two each.
    const CalendarDate date = DayNumberToCalendar(day);
    const int year = (date.year - kDayNumberFirstYear) % 100;
    const auto two = [](char* at, int n) {
      at[0] = static_cast<char>('0' + n / 10);
      at[1] = static_cast<char>('0' + n % 10);
    };
    if (date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 && year >= 0) {
      two(text.data(), date.month);
      text[2] = '-';
      two(text.data() + 3, date.day);
      text[5] = '-';
      two(text.data() + 6, year);
    } else {
      const std::string worked = DayNumberDate(day);
      std::copy_n(worked.begin(), text.size(), text.begin());
    }
    return {text.data(), text.size()};
  }

  std::array<std::unique_ptr<Page>, 256> pages_;
};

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
               !row.user->indexed && row.user->nameLength > 0};
  return row;
}

// The name without its padding.
std::string_view NameOf(const BoardScan& scan, const Row& row) {
  return {scan.names[row.record - 1].data(), row.user->nameLength};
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

// Rows are formatted in place in the output's buffer, with room for the longest row
// there is: the name and the city at their most bytes (a CSV cell's, the longest form),
// all three notes, and the numbers, the day, the keys, the separators and the pads.
constexpr std::size_t kLongestNotes = 19 + 2 + 28 + 2 + 16;
constexpr std::size_t kRowRoom = 1024;
static_assert(kRowRoom >= 2 * CsvBoardTextRoom(25) + CsvTextRoom(kLongestNotes) + 256);
static_assert(kLongestNotes == kNoteTexts[0].size() + kNoteTexts[1].size() + kNoteTexts[2].size() + 4);

char* PutNotes(char* to, const Row& row) {
  bool first = true;
  for (std::size_t n = 0; n < kNoteTexts.size(); ++n) {
    if (!row.notes[n]) continue;
    if (!first) to = Put(to, "; ");
    to = Put(to, kNoteTexts[n]);
    first = false;
  }
  return to;
}

std::size_t NotesLength(const Row& row) {
  std::size_t length = 0;
  for (std::size_t n = 0; n < kNoteTexts.size(); ++n) {
    if (row.notes[n]) length += (length == 0 ? 0 : 2) + kNoteTexts[n].size();
  }
  return length;
}

// The rows wanted in record order, each with the user's city.
template <typename Each>
void ForEachWantedRow(const BoardScan& scan, const CommandLine& options, const VisitTexts& visits, const Each& each) {
  std::size_t city = 0;  // where the row's city starts
  for (std::uint32_t record = 1; record <= scan.size(); ++record) {
    // What the rows a few on show, asked for now.
    constexpr std::uint32_t kAhead = 8;
    if (record + kAhead <= scan.size()) {
      __builtin_prefetch(scan.names[record - 1 + kAhead].data());
      visits.Prefetch(scan.users[record - 1 + kAhead].lastVisitDay);
    }
    __builtin_prefetch(scan.cities.data() + std::min(city + 256, scan.cities.size()));
    const Row row = RowOf(scan, record);
    const std::string_view cityText(scan.cities.data() + city, row.user->cityLength);
    city += row.user->cityLength;
    if (Wanted(row, options)) each(row, cityText);
  }
}

// The aligned table: numbers to the right, text to the left, the header on top, two
// blanks between columns and none at the end of a line.
constexpr std::size_t kColumns = 7;
using Widths = std::array<std::size_t, kColumns>;

class TextLine {
 public:
  TextLine(const Widths& width, char* to) : width_(width), start_(to), to_(to), written_(to) {}
  // A cell of text of length characters, just written by put(to), padded on its right.
  template <typename Writer>
  void Text(const Writer& put) {
    Between();
    std::size_t length = 0;
    to_ = put(to_, length);
    if (length > 0) written_ = to_;
    Pad(width_[column_++] - length);
  }
  // A cell to the right of its column (nothing: the column blank).
  void Number(std::optional<std::int64_t> n) {
    Between();
    Pad(width_[column_++] - (n ? NumberLength(*n) : 0));
    if (n) written_ = to_ = PutNumber(to_, *n);
  }
  // The line's end, its trailing blanks dropped: the pads after the last cell written
  // (no cell's text ends with a blank: board text has lost its padding).
  char* Finish() {
    to_ = written_;
    while (to_ > start_ && to_[-1] == ' ') --to_;
    *to_++ = '\n';
    return to_;
  }

 private:
  void Between() {
    if (column_ > 0) Pad(2);
  }
  void Pad(std::size_t count) { to_ = PutBlanks(to_, count); }

  const Widths& width_;
  char* start_;
  char* to_;
  char* written_;  // the end of the last cell that is not empty
  std::size_t column_ = 0;
};

void WriteText(const BoardScan& scan, const CommandLine& options, OutputStream& out) {
  VisitTexts visits;
  constexpr std::array<std::string_view, kColumns> kHeader = {"Record",  "Name",       "City", "Last visit",
                                                              "Balance", "INF record", "Notes"};
  constexpr std::array<bool, kColumns> kRight = {true, false, false, false, true, true, false};
  Widths width{};
  for (std::size_t c = 0; c < kColumns; ++c) width[c] = kHeader[c].size();
  // The widest number of a column is its lowest or its highest; the notes' widths are
  // those of the few sets of notes that occur.
  struct Extremes {
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = std::numeric_limits<std::int64_t>::min();
    void Add(std::int64_t n) {
      low = std::min(low, n);
      high = std::max(high, n);
    }
    std::size_t Width() const { return low > high ? 0 : std::max(NumberLength(low), NumberLength(high)); }
  };
  Extremes records, balances, infRecords;
  std::size_t nameWidth = 0, cityWidth = 0;
  std::array<bool, 8> noteSets{};
  std::vector<Row> examples;  // one row of each set of notes that occurs
  for (std::uint32_t record = 1; record <= scan.size(); ++record) {
    const Row row = RowOf(scan, record);
    if (!Wanted(row, options)) continue;
    const ScannedUser& user = *row.user;
    records.Add(row.record);
    nameWidth = std::max<std::size_t>(nameWidth, user.nameLength);
    cityWidth = std::max<std::size_t>(cityWidth, user.cityLength);
    if (user.infRead) balances.Add(user.balance);
    infRecords.Add(user.infRecord);
    const std::size_t notes = (row.notes[0] ? 1 : 0) | (row.notes[1] ? 2 : 0) | (row.notes[2] ? 4 : 0);
    if (!noteSets[notes]) examples.push_back(row);
    noteSets[notes] = true;
  }
  const std::array<std::size_t, kColumns> widest = {
      records.Width(), nameWidth, cityWidth, balances.Width() > 0 ? std::size_t{8} : 0, balances.Width(),
      infRecords.Width(), 0};
  for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], widest[c]);
  for (const Row& example : examples) width[kColumns - 1] = std::max(width[kColumns - 1], NotesLength(example));

  const std::vector<std::string> header(kHeader.begin(), kHeader.end());
  out.Write(AlignedLine(header, width, kRight));
  ForEachWantedRow(scan, options, visits, [&](const Row& row, std::string_view city) {
    const ScannedUser& user = *row.user;
    TextLine line(width, out.Reserve(kRowRoom));
    line.Number(row.record);
    line.Text([&](char* to, std::size_t& length) {
      return PutShortBoardTextUtf8(to, NameOf(scan, row), length);
    });
    line.Text([&](char* to, std::size_t& length) { return PutShortBoardTextUtf8(to, city, length); });
    line.Text([&](char* to, std::size_t& length) {
      if (!user.infRead) return to;
      const std::string_view visit = visits.Of(user.lastVisitDay);
      length = visit.size();
      return Put(to, visit);
    });
    line.Number(user.infRead ? std::optional<std::int64_t>(user.balance) : std::nullopt);
    line.Number(user.infRecord);
    line.Text([&](char* to, std::size_t& length) {
      char* end = PutNotes(to, row);
      length = static_cast<std::size_t>(end - to);
      return end;
    });
    out.Commit(line.Finish());
  });
}

// RFC 4180: CRLF after every row, the header included. Numbers go out as they are (a
// negative balance stays -5); only text cells are guarded against formulas.
void WriteCsv(const BoardScan& scan, const CommandLine& options, OutputStream& out) {
  VisitTexts visits;
  out.Write("record,name,city,last_visit,balance,inf_record,notes\r\n");
  ForEachWantedRow(scan, options, visits, [&](const Row& row, std::string_view city) {
    const ScannedUser& user = *row.user;
    char* to = out.Reserve(kRowRoom);
    to = PutNumber(to, row.record);
    *to++ = ',';
    to = PutShortCsvBoardText(to, NameOf(scan, row));
    *to++ = ',';
    to = PutShortCsvBoardText(to, city);
    *to++ = ',';
    if (user.infRead) to = Put(to, visits.Of(user.lastVisitDay));
    *to++ = ',';
    if (user.infRead) to = PutNumber(to, user.balance);
    *to++ = ',';
    to = PutNumber(to, user.infRecord);
    *to++ = ',';
    if (row.HasNotes()) {
      char notes[kLongestNotes];
      to = PutCsvText(to, std::string_view(notes, static_cast<std::size_t>(PutNotes(notes, row) - notes)));
    }
    out.Commit(Put(to, "\r\n"));
  });
}

// One object per line; board text as its glyphs, escaped.
void WriteJson(const BoardScan& scan, const CommandLine& options, OutputStream& out) {
  VisitTexts visits;
  ForEachWantedRow(scan, options, visits, [&](const Row& row, std::string_view city) {
    const ScannedUser& user = *row.user;
    char* to = Put(out.Reserve(kRowRoom), "{\"record\":");
    to = PutNumber(to, row.record);
    to = Put(to, ",\"name\":");
    to = PutShortBoardTextJson(to, NameOf(scan, row));
    to = Put(to, ",\"city\":");
    to = PutShortBoardTextJson(to, city);
    to = Put(to, ",\"last_visit\":");
    if (user.infRead) {
      *to++ = '"';
      to = Put(to, visits.Of(user.lastVisitDay));
      *to++ = '"';
    } else {
      to = Put(to, "null");
    }
    to = Put(to, ",\"balance\":");
    to = user.infRead ? PutNumber(to, user.balance) : Put(to, "null");
    to = Put(to, ",\"inf_record\":");
    to = PutNumber(to, user.infRecord);
    to = Put(to, ",\"notes\":[");
    bool first = true;
    for (std::size_t n = 0; n < kNoteJson.size(); ++n) {
      if (!row.notes[n]) continue;
      if (!first) *to++ = ',';
      to = Put(to, kNoteJson[n]);
      first = false;
    }
    out.Commit(Put(to, "]}\n"));
  });
}

}  // namespace

int RunListCommand(CommandContext& context) {
  const Board& board = context.session.board;
  BoardScan scan = ReadAllUsers(board, true);
  ReadInfRecords(board, scan, true);
  ReadNameIndex(board, scan, [](const IndexProblem&) {});
  OutputStream& out = context.out;
  switch (context.options.listFormat) {
    case ListFormat::Text: WriteText(scan, context.options, out); break;
    case ListFormat::Csv: WriteCsv(scan, context.options, out); break;
    case ListFormat::Json: WriteJson(scan, context.options, out); break;
  }
  return 0;
}

}  // namespace taltu
