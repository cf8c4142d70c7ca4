// One cell of a CSV report, written so that a spreadsheet that opens the report takes
// it as text: RFC 4180 quoting, and a leading apostrophe before a text that a
// spreadsheet would otherwise run as a formula.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/put_text.h"
#include "platform/byte_words.h"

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

// The same written in line by a report's loop: printable ASCII without a quote (as
// nearly all board text is) here, as it is, between quotes when it holds a comma; any
// other through PutCsvBoardText.
inline char* PutCsvBoardTextInline(char* to, std::string_view bytes) {
  const std::string_view text = bytes.substr(0, words::TrimmedLength(bytes));
  if (text.empty()) return to;
  // The commas noted on the way: the test sees every word of a text it marks nothing in.
  std::uint64_t commas = 0;
  const std::size_t first = words::FirstMarked(text, [&commas](std::uint64_t w) {
    commas |= words::Equal(w, ',');
    return words::NotPrintable(w) | words::Equal(w, '"');
  });
  if (first < text.size()) return PutCsvBoardText(to, bytes);
  switch (text.front()) {
    case '=': case '+': case '-': case '@': return PutCsvBoardText(to, bytes);
    default: break;
  }
  if (commas == 0) return Put(to, text);
  *to++ = '"';
  to = Put(to, text);
  *to++ = '"';
  return to;
}

// The same for a field whose padding is gone already, of at most 32 bytes with 32 bytes
// readable from its start (see PutShortBoardTextUtf8).
inline char* PutShortCsvBoardText(char* to, std::string_view text) {
  if (text.empty()) return to;
  const std::uint64_t odd = words::MarkedInShort(
      text.data(), text.size(), [](std::uint64_t w) { return words::NotPrintable(w) | words::Equal(w, '"'); });
  if (odd != 0) return PutCsvBoardText(to, text);
  switch (text.front()) {
    case '=': case '+': case '-': case '@': return PutCsvBoardText(to, text);
    default: break;
  }
  if (words::MarkedInShort(text.data(), text.size(), [](std::uint64_t w) { return words::Equal(w, ','); }) == 0) {
    return PutShort(to, text);
  }
  *to++ = '"';
  to = PutShort(to, text);
  *to++ = '"';
  return to;
}

}  // namespace taltu
