// The PC character set and UTF-8: each code page 437 byte as its Unicode glyph and back,
// UTF-8 written and read (the one decoder of the program), and the look-alikes used
// where the terminal cannot show Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace taltu {

// The glyph the PC shows for the byte. 0x00 is a blank; 0x01-0x1F and 0x7F are the PC's
// pictures (0x1B is an arrow), so no byte maps to a control character.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is the character, if there is one (a few common variants, such
// as Greek beta for sharp s, are accepted too).
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Appends the UTF-8 form of a code point (which must be a valid scalar value).
void AppendUtf8(std::string& out, char32_t ch);

// The character at the start of a UTF-8 text. Complete: all its bytes are there and it is
// a scalar value in its shortest form (no overlong form, surrogate or value past
// U+10FFFF). Incomplete: the text ends inside a sequence whose bytes so far can still
// make one (an empty text too). Invalid: they cannot. length and ch are set only when
// complete.
struct Utf8Char {
  enum class Status { Complete, Incomplete, Invalid };
  Status status = Status::Invalid;
  std::size_t length = 0;
  char32_t ch = 0;
};
Utf8Char DecodeUtf8Char(std::string_view text);

// UTF-8 back to code page 437 bytes, appended to bytes; false when the text is not
// UTF-8 or a character has no place in the code page.
bool Cp437FromUtf8(std::string_view text, std::string& bytes);

// Text written in line mode: ASCII bytes (control bytes too) as they are, each byte of
// 0x80 and up as its glyph in UTF-8, or as its ASCII look-alike when utf8 is false.
std::string LineModeText(std::string_view text, bool utf8);

// A printable ASCII character that resembles the byte's glyph (never a control byte).
char AsciiLookAlike(std::uint8_t byte);

// The VT100 line-drawing character ('q' for a horizontal line, 'l' for a top-left
// corner, ...) that draws the byte, or 0 when it is not a line-drawing glyph. Double
// lines get the single-line character.
char LineDrawingChar(std::uint8_t byte);

}  // namespace taltu
