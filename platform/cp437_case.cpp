#include "platform/cp437_case.h"

#include <algorithm>
#include <array>

#include "platform/cp437_utf8.h"

namespace taltu {
namespace {

// The capital of a small Latin-1 or Greek letter, or 0. Final sigma has none of its own.
char32_t UnicodeCapital(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 0x20;
  if (ch >= U'\u00E0' && ch <= U'\u00FE' && ch != U'\u00F7') return ch - 0x20;
  if (ch >= U'\u03B1' && ch <= U'\u03C9' && ch != U'\u03C2') return ch - 0x20;
  return 0;
}

// Built from the code page's own glyphs, so that a letter maps only to a capital the
// code page shows as that letter.
std::array<char, 256> MakeUpperTable() {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = static_cast<char>(byte);
    const char32_t capital = UnicodeCapital(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    if (capital == 0) continue;
    const auto upper = UnicodeToCp437(capital);
    if (upper && Cp437ToUnicode(*upper) == capital) table[byte] = static_cast<char>(*upper);
  }
  return table;
}

const std::array<char, 256>& UpperTable() {
  static const std::array<char, 256> table = MakeUpperTable();
  return table;
}

// The comparison with the table asked for once, not once a byte: a Locate scan
// compares every byte of every user's fields.
auto SameLetterIn(const std::array<char, 256>& table) {
  return [&table](char a, char b) {
    return table[static_cast<unsigned char>(a)] == table[static_cast<unsigned char>(b)];
  };
}

}  // namespace

char Cp437Upper(char c) { return UpperTable()[static_cast<unsigned char>(c)]; }

std::string Cp437UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Cp437Upper(c);
  return upper;
}

bool ContainsIgnoringCase(std::string_view field, std::string_view text) {
  return std::search(field.begin(), field.end(), text.begin(), text.end(), SameLetterIn(UpperTable())) != field.end();
}

bool StartsWithIgnoringCase(std::string_view field, std::string_view text) {
  return field.size() >= text.size() && EqualIgnoringCase(field.substr(0, text.size()), text);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetterIn(UpperTable()));
}

}  // namespace taltu
