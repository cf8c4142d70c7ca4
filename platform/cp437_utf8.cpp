/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8, with ASCII and VT100
 * substitutes for the glyphs. One forward table holds the glyphs, and the reverse lookup is sorted
 * out of it on first use, so the two directions cannot drift apart. Whole texts pass through
 * LineModeText one way and Cp437FromUtf8 the other; both let ASCII past the tables, so that
 * control bytes such as line ends survive.
 */
#include "platform/cp437_utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace taltu {
namespace {

constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00-0x1F: blank, then the PC's pictures for the control codes.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7F: ASCII, with 0x7F as the house.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80-0xFF
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Index: byte - 0x80. Single characters only: one cell, one column.
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
// 128 characters and the terminating zero; one too few or too many would shift the look-alikes
// after it. Byte 0x82 (é) takes index 2, 'e'.
static_assert(sizeof(kAsciiHigh) == 129);

// Index: byte - 0x01.
constexpr char kAsciiLow[] = "@@v+**.#o#mfdd*><|!PS_|^v><L-^v";
// 31 characters for 0x01 to 0x1F and the terminator. 0x00 has no entry, so it must be handled
// before indexing.
static_assert(sizeof(kAsciiLow) == 32);

// Index: byte - 0xB0; ' ' where there is no line-drawing character.
constexpr char kLineDrawing[] =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl00000";
// Three rows of 16 for 0xB0 to 0xDF, and the terminator. 0xC4 and 0xCD, the single and the double
// horizontal, both give 'q'.
static_assert(sizeof(kLineDrawing) == 49);

struct Alias {
  char32_t ch;
  std::uint8_t byte;
};
// Characters that are not in the table but stand for one of its glyphs.
constexpr Alias kAliases[] = {{U'β', 0xE1}, {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'∑', 0xE4},
                              {U'€', 0xEE}, {U'ϕ', 0xED}};

struct ReverseTable {
  std::array<std::pair<char32_t, std::uint8_t>, 256> entries{};
  ReverseTable() {
    for (int b = 0; b < 256; ++b) {
      entries[static_cast<std::size_t>(b)] = {kGlyphs[static_cast<std::size_t>(b)],
                                              static_cast<std::uint8_t>(b)};
    }
    // 0x00 and 0x20 both show a blank; typing a space means 0x20.
    entries[0] = {U' ', 0x20};
    // Pairs order by character, then byte, which the binary search in UnicodeToCp437 relies on.
    // The blank is in twice with the same byte, so either entry gives 0x20.
    std::sort(entries.begin(), entries.end());
  }
};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  static const ReverseTable table;
  // Byte 0 is the smallest partner, so the search stops at the first entry for ch if there is one.
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(),
                             std::pair<char32_t, std::uint8_t>{ch, 0});
  if (it != table.entries.end() && it->first == ch) return it->second;
  for (const Alias& alias : kAliases) {
    if (alias.ch == ch) return alias.byte;
  }
  return std::nullopt;
}

// The lead byte carries the length mark and the top bits, each later byte six more bits under
// 0x80: U+00E9 becomes C3 A9, U+2500 becomes E2 94 80.
void AppendUtf8(std::string& out, char32_t ch) {
  auto put = [&out](std::uint32_t v) { out.push_back(static_cast<char>(v)); };
  const auto c = static_cast<std::uint32_t>(ch);
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

Utf8Char DecodeUtf8Char(std::string_view text) {
  using Status = Utf8Char::Status;
  if (text.empty()) return {Status::Incomplete};
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return {Status::Complete, 1, lead};
  std::size_t length = 0;
  char32_t ch = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07;
  } else {
    return {Status::Invalid};  // a continuation byte, C0, C1 or past F4
  }
  for (std::size_t k = 1; k < length; ++k) {
    // Each byte is judged before the next is missed: E2 94 alone is Incomplete, but E0 80 is
    // already Invalid.
    if (k >= text.size()) return {Status::Incomplete};
    const auto next = static_cast<std::uint8_t>(text[k]);
    // The second byte's range also rules out overlong forms, surrogates and values past
    // U+10FFFF, so that a prefix is judged as soon as it is seen.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (k == 1) {
      // The limits in code points: E0 A0 starts at U+0800, ED 9F ends at U+D7FF, F0 90 starts at
      // U+10000 and F4 8F ends at U+10FFFF.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (next < low || next > high) return {Status::Invalid};
    ch = (ch << 6) | (next & 0x3F);
  }
  return {Status::Complete, length, ch};
}

char AsciiLookAlike(std::uint8_t byte) {
  if (byte == 0x00) return ' ';
  if (byte < 0x20) return kAsciiLow[byte - 1];
  if (byte == 0x7F) return '^';
  if (byte < 0x80) return static_cast<char>(byte);
  return kAsciiHigh[byte - 0x80];
}

char LineDrawingChar(std::uint8_t byte) {
  if (byte < 0xB0 || byte > 0xDF) return 0;
  char c = kLineDrawing[byte - 0xB0];
  return c == ' ' ? 0 : c;
}

std::string LineModeText(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // char may be signed; unconverted, a byte from 0x80 up would then be negative and pass for
    // ASCII.
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x80) {
      out.push_back(ch);
    } else if (utf8) {
      AppendUtf8(out, Cp437ToUnicode(byte));
    } else {
      out.push_back(AsciiLookAlike(byte));
    }
  }
  return out;
}

bool Cp437FromUtf8(std::string_view text, std::string& bytes) {
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    if (decoded.status != Utf8Char::Status::Complete) return false;
    const char32_t ch = decoded.ch;
    // A Complete result has a length of at least 1, so the loop moves on.
    text.remove_prefix(decoded.length);
    // Control characters are not in the reverse table, so a line end would be refused there; here
    // U+000A stays 0x0A.
    if (ch < 0x80) {
      bytes += static_cast<char>(ch);
      continue;
    }
    const auto byte = UnicodeToCp437(ch);
    // The characters before this one have been appended by now, so bytes may have grown even when
    // the result is false.
    if (!byte) return false;
    bytes += static_cast<char>(*byte);
  }
  return true;
}

}  // namespace taltu
