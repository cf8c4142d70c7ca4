/*
 * Turns board bytes and host text into UTF-8 for output. Board text is trimmed, then copied in
 * runs: printable ASCII goes through as it is, and other bytes are replaced from tables built when
 * the first such byte turns up. The appending functions make room in the string, let the pointer
 * functions write in place and then cut the string back. Host text is decoded as UTF-8 instead,
 * and only what does not decode or is a control becomes glyphs.
 */
#include "app/shell_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "app/put_text.h"
#include "platform/byte_words.h"
#include "platform/cp437_utf8.h"
#include "platform/json_string.h"

namespace taltu {

namespace {

// Each byte's glyph as UTF-8, and as it stands inside a JSON string, worked out once.
struct GlyphTables {
  std::array<std::string, 256> utf8;
  std::array<std::string, 256> json;
  // The bytes that stand for themselves, in UTF-8 and inside a JSON string.
  std::array<bool, 256> plainUtf8{};
  // Narrower than plainUtf8: the quote and the backslash print as they are but need an escape
  // inside a JSON string.
  std::array<bool, 256> plainJson{};
  GlyphTables() {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      plainUtf8[b] = byte >= 0x20 && byte < 0x7F;
      plainJson[b] = plainUtf8[b] && byte != '"' && byte != '\\';
      if (byte >= 0x20 && byte < 0x7F) {
        utf8[b] = std::string(1, static_cast<char>(byte));
      } else {
        AppendUtf8(utf8[b], Cp437ToUnicode(byte));
      }
      const std::string literal = JsonStringFromHostText(utf8[b]);
      // The literal's own quotes are cut off, as the glyph goes inside a longer string: for the
      // quote byte the four characters "\"" leave \" here.
      json[b] = literal.substr(1, literal.size() - 2);
    }
  }
};

const GlyphTables& Glyphs() {
  // Built on the first call, so text of printable ASCII alone, which returns or branches off
  // before asking for the tables, never pays for them.
  static const GlyphTables tables;
  return tables;
}

}  // namespace

std::string BoardTextUtf8(std::string_view bytes) {
  std::string out;
  AppendBoardTextUtf8(out, bytes);
  return out;
}

char* PutBoardTextUtf8(char* to, std::string_view bytes, std::size_t& characters) {
  const std::string_view text = bytes.substr(0, words::TrimmedLength(bytes));
  characters = text.size();
  const std::size_t first = words::FirstMarked(text, [](std::uint64_t w) { return words::NotPrintable(w); });
  if (first == text.size()) return Put(to, text);
  const GlyphTables& glyphs = Glyphs();
  std::size_t plain = 0;  // the start of the run of printable ASCII, kept as it is
  // Everything before first is known to be plain, so the search starts there while the run still
  // starts at 0. For A, 0x82, B the loop writes A and the two bytes of é, and the last Put adds B:
  // four bytes, but three characters.
  for (std::size_t i = first; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (glyphs.plainUtf8[byte]) continue;
    to = Put(to, text.substr(plain, i - plain));
    to = Put(to, glyphs.utf8[byte]);
    plain = i + 1;
  }
  return Put(to, text.substr(plain));
}

std::size_t AppendBoardTextUtf8(std::string& out, std::string_view bytes) {
  std::size_t characters = 0;
  const std::size_t start = out.size();
  // Sized for the longest result first, because PutBoardTextUtf8 writes through a bare pointer and
  // checks no bound; the second resize drops what was not used.
  out.resize(start + kBoardTextRoom * bytes.size());
  const char* end = PutBoardTextUtf8(out.data() + start, bytes, characters);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return characters;
}

// Each kept byte becomes one glyph, so the trimmed byte count equals the character count
// PutBoardTextUtf8 gives.
std::size_t BoardTextLength(std::string_view bytes) { return words::TrimmedLength(bytes); }

char* PutBoardTextJson(char* to, std::string_view bytes) {
  const std::string_view text = bytes.substr(0, words::TrimmedLength(bytes));
  const std::size_t first = words::FirstMarked(
      text, [](std::uint64_t w) { return words::NotPrintable(w) | words::Equal(w, '"') | words::Equal(w, '\\'); });
  *to++ = '"';
  if (first == text.size()) {
    to = Put(to, text);
  } else {
    const GlyphTables& glyphs = Glyphs();
    std::size_t plain = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(text[i]);
      if (glyphs.plainJson[byte]) continue;
      to = Put(to, text.substr(plain, i - plain));
      to = Put(to, glyphs.json[byte]);
      plain = i + 1;
    }
    to = Put(to, text.substr(plain));
  }
  *to++ = '"';
  return to;
}

void AppendBoardTextJson(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  // The two extra bytes are for the quotes, which are written even when the trimmed text is empty.
  out.resize(start + kBoardTextRoom * bytes.size() + 2);
  const char* end = PutBoardTextJson(out.data() + start, bytes);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    // A byte that does not start a complete sequence counts as one character, which also keeps the
    // loop moving; PrintableHostText steps through the text in the same way.
    text.remove_prefix(decoded.status == Utf8Char::Status::Complete ? decoded.length : 1);
    ++n;
  }
  return n;
}

std::string AlignedLine(std::span<const std::string> cells, std::span<const std::size_t> width,
                        std::span<const bool> right) {
  std::string text;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    // The width must be at least the cell's length in characters, since the subtraction is
    // unsigned. A cell of 3 characters in a column of 5 gets 2 blanks.
    const std::string pad(width[c] - Utf8Length(cells[c]), ' ');
    if (c > 0) text += "  ";
    text += right[c] ? pad + cells[c] : cells[c] + pad;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text + "\n";
}

std::string PrintableHostText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    const bool complete = decoded.status == Utf8Char::Status::Complete;
    const std::size_t length = complete ? decoded.length : 1;
    const char32_t ch = decoded.ch;
    // The last test refuses the C1 controls, which are valid UTF-8: U+0085 arrives as the bytes C2
    // 85 and leaves as their two glyphs, ┬ and à.
    if (complete && ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch > 0x9F)) {
      out.append(text.substr(0, length));
    } else {
      for (std::size_t i = 0; i < length; ++i) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(text[i])));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace taltu
