#include "app/csv_cell.h"

#include <algorithm>
#include <cstring>

#include "app/put_text.h"
#include "app/shell_text.h"
#include "platform/byte_words.h"

namespace taltu {

namespace {

// The first characters with which a spreadsheet starts a formula.
bool StartsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

char* PutCsvText(char* to, std::string_view text) {
  const bool apostrophe = StartsFormula(text);
  const bool plain = std::none_of(text.begin(), text.end(), [](char ch) {
    return ch == ',' || ch == '"' || ch == '\r' || ch == '\n';
  });
  if (plain) {
    if (apostrophe) *to++ = '\'';
    return Put(to, text);
  }
  *to++ = '"';
  if (apostrophe) *to++ = '\'';
  for (char ch : text) {
    if (ch == '"') *to++ = '"';
    *to++ = ch;
  }
  *to++ = '"';
  return to;
}

void AppendCsvText(std::string& line, std::string_view text) {
  const std::size_t start = line.size();
  line.resize(start + CsvTextRoom(text.size()));
  const char* end = PutCsvText(line.data() + start, text);
  line.resize(static_cast<std::size_t>(end - line.data()));
}

char* PutCsvBoardText(char* to, std::string_view bytes) {
  // Printable ASCII without a comma or a quote is its own UTF-8 and needs no quotes.
  const words::FieldScan scan = words::ScanField(
      bytes, [](std::uint64_t w) { return words::NotPrintable(w) | words::Equal(w, ',') | words::Equal(w, '"'); });
  if (scan.Unmarked()) {
    const std::string_view text = bytes.substr(0, scan.length);
    if (StartsFormula(text)) *to++ = '\'';
    return Put(to, text);
  }
  return PutCsvText(to, BoardTextUtf8(bytes));
}

}  // namespace taltu
