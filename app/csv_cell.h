// One cell of a CSV report, written so that a spreadsheet that opens the report takes
// it as text: RFC 4180 quoting, and a leading apostrophe before a text that a
// spreadsheet would otherwise run as a formula.
#pragma once

#include <string>
#include <string_view>

namespace taltu {

// Appends a text cell: "'" in front when the text begins with '=', '+', '-', '@', TAB or
// CR; quoted when it holds a comma, a quote, CR or LF.
void AppendCsvText(std::string& line, std::string_view text);

}  // namespace taltu
