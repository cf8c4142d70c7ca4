#include "app/csv_cell.h"

#include <algorithm>

namespace taltu {

namespace {

// The first characters with which a spreadsheet starts a formula.
bool StartsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

void AppendCsvText(std::string& line, std::string_view text) {
  const bool apostrophe = StartsFormula(text);
  const bool plain = std::none_of(text.begin(), text.end(), [](char ch) {
    return ch == ',' || ch == '"' || ch == '\r' || ch == '\n';
  });
  if (plain) {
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
