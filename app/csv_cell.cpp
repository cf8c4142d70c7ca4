/*
 * Writes text as CSV cells into a buffer the caller has made large enough, each Put function
 * returning the position after its last byte. PutCsvText handles text in general; PutCsvBoardText
 * copies plain board text directly and turns to PutCsvText for the rest.
 */
#include "app/csv_cell.h"

#include <cstring>

#include "app/put_text.h"
#include "app/shell_text.h"
#include "platform/byte_words.h"

namespace taltu {

namespace {

// The first characters with which a spreadsheet starts a formula.
bool StartsFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
  }
}

}  // namespace

char* PutCsvText(char* to, std::string_view text) {
  const bool apostrophe = StartsFormula(text);
  // Commas, quotes and line breaks are what force a cell between quotes.
  const bool plain = words::FirstMarked(text, [](std::uint64_t w) {
                       return words::Equal(w, ',') | words::Equal(w, '"') | words::Equal(w, '\r') |
                              words::Equal(w, '\n');
                     }) == text.size();
  if (plain) {
    if (apostrophe) *to++ = '\'';
    return Put(to, text);
  }
  *to++ = '"';
  // The apostrophe goes inside the quotes, as part of the cell: =A,1 becomes "'=A,1".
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
  // Grows to the worst case, then cuts back to what was written. That case is 2n + 3 bytes: every
  // character a doubled quote, two outer quotes and the apostrophe.
  line.resize(start + CsvTextRoom(text.size()));
  const char* end = PutCsvText(line.data() + start, text);
  line.resize(static_cast<std::size_t>(end - line.data()));
}

char* PutCsvBoardText(char* to, std::string_view bytes) {
  // Printable ASCII is its own UTF-8: without a comma it goes as it is, and with commas
  // (as in most cities) between quotes as it is.
  const std::string_view text = bytes.substr(0, words::TrimmedLength(bytes));
  const std::size_t first = words::FirstMarked(text, [](std::uint64_t w) {
    return words::NotPrintable(w) | words::Equal(w, '"') | words::Equal(w, ',');
  });
  // For "Paris, France" the first mark is the comma at 5, and the remaining 8 characters hold no
  // other mark, so the direct copy serves.
  if (first < text.size() && (text[first] != ',' || words::FirstMarked(text.substr(first), [](std::uint64_t w) {
                                                     return words::NotPrintable(w) | words::Equal(w, '"');
                                                   }) < text.size() - first)) {
    return PutCsvText(to, BoardTextUtf8(bytes));
  }
  // Here a mark can only be a comma, so it alone decides the quoting.
  const bool quoted = first < text.size();
  if (quoted) *to++ = '"';
  if (StartsFormula(text)) *to++ = '\'';
  to = Put(to, text);
  if (quoted) *to++ = '"';
  return to;
}

}  // namespace taltu
