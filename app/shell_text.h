// Text for the commands' output: board text (code page 437 bytes as their glyphs in
// UTF-8) and host text read from the journal, so that no byte of either reaches a
// terminal or a parser as a control byte.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/put_text.h"
#include "platform/byte_words.h"

namespace taltu {

// The bytes as UTF-8, trailing blanks and zero bytes (the field's padding) dropped.
std::string BoardTextUtf8(std::string_view bytes);
// The same appended to out; gives its length in characters (one per byte kept).
std::size_t AppendBoardTextUtf8(std::string& out, std::string_view bytes);
std::size_t BoardTextLength(std::string_view bytes);
// The same as a JSON string literal, quotes included, appended to out: what
// JsonStringFromHostText makes of BoardTextUtf8(bytes).
void AppendBoardTextJson(std::string& out, std::string_view bytes);

// The same written at to, for a report that formats its lines in place (see
// OutputStream::Reserve): to needs room for kBoardTextRoom bytes per byte of the field
// (and the quotes). Each gives the end of what it wrote; PutBoardTextUtf8 also the length
// in characters. A text of printable ASCII alone, as most are, is copied as it is.
inline constexpr std::size_t kBoardTextRoom = 3;
char* PutBoardTextUtf8(char* to, std::string_view bytes, std::size_t& characters);
char* PutBoardTextJson(char* to, std::string_view bytes);

// The same written in line by a report's loop: the text of printable ASCII alone copied
// here, any other through the functions above.
inline char* PutBoardTextUtf8Inline(char* to, std::string_view bytes, std::size_t& characters) {
  const std::string_view text = bytes.substr(0, words::TrimmedLength(bytes));
  if (words::FirstMarked(text, [](std::uint64_t w) { return words::NotPrintable(w); }) < text.size()) {
    return PutBoardTextUtf8(to, bytes, characters);
  }
  characters = text.size();
  return Put(to, text);
}
inline char* PutBoardTextJsonInline(char* to, std::string_view bytes) {
  const std::string_view text = bytes.substr(0, words::TrimmedLength(bytes));
  if (words::FirstMarked(text, [](std::uint64_t w) {
        return words::NotPrintable(w) | words::Equal(w, '"') | words::Equal(w, '\\');
      }) < text.size()) {
    return PutBoardTextJson(to, bytes);
  }
  *to++ = '"';
  to = Put(to, text);
  *to++ = '"';
  return to;
}

// The same for a field whose padding is gone already, of at most 32 bytes with 32 bytes
// readable from its start (a report's rows from the scan's texts): tested and copied
// with no branch on its length.
inline char* PutShortBoardTextUtf8(char* to, std::string_view text, std::size_t& characters) {
  if (words::MarkedInShort(text.data(), text.size(), [](std::uint64_t w) { return words::NotPrintable(w); }) != 0) {
    return PutBoardTextUtf8(to, text, characters);
  }
  characters = text.size();
  return PutShort(to, text);
}
inline char* PutShortBoardTextJson(char* to, std::string_view text) {
  if (words::MarkedInShort(text.data(), text.size(), [](std::uint64_t w) {
        return words::NotPrintable(w) | words::Equal(w, '"') | words::Equal(w, '\\');
      }) != 0) {
    return PutBoardTextJson(to, text);
  }
  *to++ = '"';
  to = PutShort(to, text);
  *to++ = '"';
  return to;
}

// Characters, not bytes, of a UTF-8 text (for column alignment).
std::size_t Utf8Length(std::string_view text);

// One line of an aligned text table: each cell padded to its column's width (on the
// left where right[c]), two blanks between columns, no trailing blanks, a line end.
std::string AlignedLine(std::span<const std::string> cells, std::span<const std::size_t> width,
                        std::span<const bool> right);

// Host text read from the journal (paths, the operator, the time, the reasons, whatever a
// hand-edited line holds) made fit for standard output and standard error.
// Valid UTF-8 printable characters as they are; every other byte (C0 controls, DEL, the
// bytes of a C1 control, bytes that are not UTF-8) as its code page 437 glyph, as board
// text is shown: no byte of it reaches a terminal as a control.
std::string PrintableHostText(std::string_view text);

}  // namespace taltu
