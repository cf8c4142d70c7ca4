// One cell of a CSV report, written so that a spreadsheet that opens the report takes
// it as text: RFC 4180 quoting, and a leading apostrophe before a text that a
// spreadsheet would otherwise run as a formula.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taltu {

// Appends a text cell: "'" in front when the text begins with '=', '+', '-', '@', TAB or
// CR; quoted when it holds a comma, a quote, CR or LF.
void AppendCsvText(std::string& line, std::string_view text);

// The same written at to, which needs room for CsvTextRoom(text.size()) bytes; gives the
// end of what was written.
constexpr std::size_t CsvTextRoom(std::size_t length) { return 2 * length + 3; }
char* PutCsvText(char* to, std::string_view text);

// Board text (a stored field, its padding dropped) as a text cell: what AppendCsvText
// makes of BoardTextUtf8(bytes). to needs room for CsvBoardTextRoom(bytes.size()) bytes.
constexpr std::size_t CsvBoardTextRoom(std::size_t length) { return CsvTextRoom(3 * length); }
char* PutCsvBoardText(char* to, std::string_view bytes);

}  // namespace taltu
