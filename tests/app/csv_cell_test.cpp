/*
 * Checks that AppendCsvText puts an apostrophe before text that a spreadsheet could take for a
 * formula, then quotes the cell where CSV needs it, doubling inner quotes.
 */
#include "app/csv_cell.h"

#include <gtest/gtest.h>

namespace taltu {
namespace {

TEST(CsvCell, FormulaStartsGetAnApostropheAndQuotingStaysRfc4180) {
  const struct {
    const char* text;
    const char* cell;
  } cases[] = {
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+1", "'+1"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=a,b", "\"'=a,b\""},
      {"=\"q\"", "\"'=\"\"q\"\"\""},
      {"plain", "plain"},
      {"a=b", "a=b"},
      {"'quoted", "'quoted"},
      {"x,y", "\"x,y\""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The line already holds a field, which shows that the cell is added after it.
    std::string line = "1,";
    AppendCsvText(line, c.text);
    EXPECT_EQ(line, std::string("1,") + c.cell) << c.text;
  }
}

}  // namespace
}  // namespace taltu
