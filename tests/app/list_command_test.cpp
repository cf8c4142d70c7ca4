// --list in its three forms over a small board with every note, names with control
// bytes and bytes of 0x80 and up, and the range filters; CSV and JSON read back by
// Python's own parsers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/text.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "userbase/day_number.h"

namespace taltu::testing {
namespace {

class ListTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    SampleBoard b = TypicalBoard(6);
    // A comma and quotes for CSV, a control byte and code-page letters.
    SetHeadAndName(b, 1, "J\x01SE \x8E\x94 \"Q\",X");
    b.users[1].InfRecordNumber = 0;  // no USERS.INF record
    InfUserHead other = InfHeadOf(b, 3);
    SetText(other.InfUserName, "SOMEONE ELSE");
    SetInfHead(b, 3, other);
    SetHeadAndName(b, 5, "");  // blank: not indexed, and no note for it
    WriteWithUserUnindexed(b, 4);
  }

  static void SetHeadAndName(SampleBoard& b, std::uint16_t n, std::string_view name) {
    SetText(b.users[n - 1u].UserName, name);
    InfUserHead head = InfHeadOf(b, n);
    SetText(head.InfUserName, name);
    SetInfHead(b, n, head);
  }

  ProcessRun List(std::vector<std::string> options) {
    options.insert(options.begin(), {ProgramBinary(), "--list"});
    options.push_back(dir.string());
    const ProcessRun run = RunProcess(options, dir.string());
    EXPECT_EQ(run.err, "");
    return run;
  }

  // What each user's row must hold, fields joined by '|'.
  std::string Expected(std::uint16_t n) const {
    const UserRecord& u = board.users[n - 1u];
    const std::string names[] = {"J\u263ASE \u00C4\u00F6 \"Q\",X", "", "", "", "", ""};
    std::string name = names[n - 1u].empty() ? TrimBoth(TextView(u.UserName)).Str() : names[n - 1u];
    std::string visit, balance;
    if (u.InfRecordNumber >= 1) {
      const DayNumberTexts d = DayNumberToText(TimeBankOf(board, n).LastVisitDay);
      visit = d.MonthText.Str() + "-" + d.DayText.Str() + "-" + d.YearText.Str();
      balance = std::to_string(TimeBankOf(board, n).BalanceMinutes);
    }
    const char* notes[] = {"", "no USERS.INF record", "USERS.INF names another user", "not in the index", "", ""};
    return std::to_string(n) + "|" + name + "|" + TrimBoth(TextView(u.City)).Str() + "|" + visit + "|" + balance +
           "|" + std::to_string(u.InfRecordNumber) + "|" + notes[n - 1u] + "\n";
  }
  std::string ExpectedRows(std::initializer_list<std::uint16_t> users) const {
    std::string rows;
    for (std::uint16_t n : users) rows += Expected(n);
    return rows;
  }

  // The rows as Python's csv or json module reads them.
  std::string ReadBack(const std::string& kind, const std::string& output) {
    const std::string file = (dir / ("list." + kind)).string();
    std::ofstream(file, std::ios::binary) << output;
    const ProcessRun python =
        RunProcess({"python3", std::string(TALTU_SOURCE_DIR) + "/tests/app/list_reader.py", kind, file}, dir.string());
    EXPECT_EQ(python.code, 0) << python.err;
    return python.out;
  }
};

bool HasControlBytes(const std::string& text, bool crlf) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') continue;
    if (crlf && byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

TEST_F(ListTest, CsvAndJsonReadBackByTheirParsers) {
  const std::string all = ExpectedRows({1, 2, 3, 4, 5, 6});
  const ProcessRun csv = List({"--csv"});
  EXPECT_EQ(csv.code, 0);
  EXPECT_FALSE(HasControlBytes(csv.out, true));
  EXPECT_EQ(csv.out.rfind("record,name,city,last_visit,balance,inf_record,notes\r\n", 0), 0u);
  EXPECT_EQ(ReadBack("csv", csv.out), all);

  const ProcessRun json = List({"--json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_FALSE(HasControlBytes(json.out, false));
  EXPECT_EQ(ReadBack("json", json.out), all);
  EXPECT_NE(json.out.find("\"balance\":null"), std::string::npos) << "no USERS.INF record: no balance";
}

// Text cells that a spreadsheet would run as a formula get a leading apostrophe; the
// numbers stay numbers. Read back by Python's csv: the apostrophe is in the cell.
TEST_F(ListTest, CsvTextCellsNeverStartAFormula) {
  SampleBoard b = TypicalBoard(6);
  const struct {
    const char* name;
    const char* city;
    const char* nameCell;
    const char* cityCell;
  } cases[] = {
      {"=1+2", "+CITY", "'=1+2", "'+CITY"},
      {"-JOE", "@SUM(A1)", "'-JOE", "'@SUM(A1)"},
      {"=A1,\"B\"", "A=B", "'=A1,\"B\"", "A=B"},
      // TAB and CR bytes of the board show as their glyphs, which start no formula.
      {"\tTAB", "\rCR", "\u25CBTAB", "\u266ACR"},
  };
  for (std::uint16_t n = 1; n <= std::size(cases); ++n) {
    SetHeadAndName(b, n, cases[n - 1u].name);
    SetText(b.users[n - 1u].City, cases[n - 1u].city);
  }
  TimeBankRecord bank = TimeBankOf(b, 5);
  bank.BalanceMinutes = -5;
  SetTimeBank(b, 5, bank);
  Write(b);

  const ProcessRun csv = List({"--csv"});
  ASSERT_EQ(csv.code, 0);
  std::vector<std::vector<std::string>> rows;
  const std::string back = ReadBack("csv", csv.out);
  for (std::size_t at = 0, end; (end = back.find('\n', at)) != std::string::npos; at = end + 1) {
    std::vector<std::string> cells;
    const std::string line = back.substr(at, end - at);
    for (std::size_t from = 0, bar;; from = bar + 1) {
      bar = line.find('|', from);
      cells.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (bar == std::string::npos) break;
    }
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), 6u) << back;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].nameCell);
    EXPECT_EQ(rows[i][1], cases[i].nameCell);
    EXPECT_EQ(rows[i][2], cases[i].cityCell);
  }
  EXPECT_EQ(rows[4][4], "-5") << "a negative balance is a number";
  EXPECT_EQ(rows[0][0], "1");
  EXPECT_EQ(rows[0][4], "10");
  // The other forms show the names as they are.
  const ProcessRun json = List({"--json"});
  EXPECT_NE(json.out.find("\"name\":\"=1+2\""), std::string::npos) << json.out;
}

TEST_F(ListTest, FiltersKeepOnlyTheUsersAsked) {
  // Balances are 10 x the record number; user 2 has none.
  const struct {
    std::vector<std::string> options;
    std::string rows;
  } cases[] = {
      {{"--min", "30", "--max", "50"}, ExpectedRows({3, 4, 5})},
      {{"--min=-5"}, ExpectedRows({1, 3, 4, 5, 6})},
      {{"--max", "10"}, ExpectedRows({1})},
      {{"--min", "60", "--max", "30"}, ""},
      {{"--notes"}, ExpectedRows({2, 3, 4})},
      {{"--notes", "--min", "40"}, ExpectedRows({4})},
  };
  for (const auto& c : cases) {
    std::vector<std::string> options = c.options;
    options.push_back("--json");
    const ProcessRun run = List(options);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ReadBack("json", run.out), c.rows) << c.options[0];
  }
}

// The cities are kept end to end without their padding: each row must get its own,
// whatever the lengths around it (none, the whole field, padded with zero bytes, a blank
// or a zero byte inside) and whichever rows a filter leaves out.
TEST_F(ListTest, EachRowHasItsOwnCity) {
  SampleBoard b = board;
  const std::string cities[] = {std::string(24, 'W'), "", std::string("ZERO\0\0\0", 7), "A B",
                                std::string("IN\0SIDE", 7), "X"};
  for (std::uint16_t n = 1; n <= 6; ++n) {
    std::fill(b.users[n - 1u].City.begin(), b.users[n - 1u].City.end(), '\0');
    for (std::size_t i = 0; i < cities[n - 1u].size(); ++i) b.users[n - 1u].City[i] = cities[n - 1u][i];
  }
  Write(b);
  const auto cityOf = [](const std::string& row) {
    const std::size_t from = row.find('|', row.find('|') + 1) + 1;
    return row.substr(from, row.find('|', from) - from);
  };
  const std::string shown[] = {std::string(24, 'W'), "", "ZERO", "A B", "IN SIDE", "X"};
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--json"}, {"--csv"}, {"--json", "--min", "30"}, {"--csv", "--notes"}}) {
    const ProcessRun run = List(options);
    ASSERT_EQ(run.code, 0);
    const std::string back = ReadBack(options[0].substr(2), run.out);
    for (std::size_t at = 0, end; (end = back.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string row = back.substr(at, end - at);
      const int record = std::stoi(row);
      EXPECT_EQ(cityOf(row), shown[record - 1]) << options.back() << ": " << row;
    }
  }
  // The text table's city column as wide as the whole field.
  const ProcessRun text = List({});
  EXPECT_NE(text.out.find("  " + std::string(24, 'W') + "  "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  X" + std::string(23, ' ') + "  "), std::string::npos) << text.out;
}

TEST_F(ListTest, TextTableIsAlignedUnderItsHeader) {
  const ProcessRun run = List({});
  EXPECT_EQ(run.code, 0);
  EXPECT_FALSE(HasControlBytes(run.out, false));
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(run.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 7u);
  // The name column as wide as the widest name (user 1's has 13 characters); numbers
  // end under their headers.
  std::size_t nameWidth = 13;
  for (const UserRecord& u : board.users) nameWidth = std::max(nameWidth, TrimBoth(TextView(u.UserName)).Length());
  const std::size_t cityAt = 8 + nameWidth + 2;
  EXPECT_EQ(lines[0].substr(0, 14), "Record  Name  ");
  EXPECT_EQ(lines[0].find("City"), cityAt) << lines[0];
  EXPECT_EQ(lines[1].rfind("     1  J\u263ASE \u00C4\u00F6 \"Q\",X  ", 0), 0u) << lines[1];
  const std::size_t balanceEnd = lines[0].find("Balance") + 7;
  const auto characters = [](const std::string& s, std::size_t bytes) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes; ++i) n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return n;
  };
  for (std::uint16_t n : {1, 3, 6}) {
    const std::string balance = std::to_string(TimeBankOf(board, n).BalanceMinutes);
    const std::string& line = lines[n];
    const std::size_t at = line.find("  " + balance + "  ");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(characters(line, at + 2 + balance.size()), balanceEnd) << line;
  }
  EXPECT_NE(lines[4].find("not in the index"), std::string::npos) << lines[4];
}

TEST_F(ListTest, RefusalsGoToStandardErrorWithTheScreensCodes) {
  SampleBoard b = board;
  b.header.InfRecordSize = 20;
  WriteBoard(dir.string(), b);
  ProcessRun run = RunProcess({ProgramBinary(), "--list", dir.string()}, dir.string());
  EXPECT_EQ(run.code, 67);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "taltuchk: USERS.INF user records are shorter than 33 bytes; the file cannot be used.\n");

  run = RunProcess({ProgramBinary(), "--list", (dir / "nowhere").string()}, dir.string());
  EXPECT_EQ(run.code, 127);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("\nI can't find your USERS file!\n", 0), 0u);

  // A USERS.INF record past the end of the file: the screen's run-time error 100.
  b = board;
  b.users[3].InfRecordNumber = 500;
  WriteBoard(dir.string(), b);
  run = RunProcess({ProgramBinary(), "--list", "--csv", dir.string()}, dir.string());
  EXPECT_EQ(run.code, 100);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Runtime error 100 at ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace taltu::testing
