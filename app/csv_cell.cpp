#include "app/csv_cell.h"

namespace taltu {

namespace {

// The first characters with which a spreadsheet starts a formula.
bool StartsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

void AppendCsvText(std::string& line, std::string_view text) {
  const bool apostrophe = StartsFormula(text);
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (apostrophe) line += '\'';
    line += text;
    return;
  }
  line += '"';
  if (apostrophe) line += '\'';
  for (char ch : text) {
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

}  // namespace taltu
