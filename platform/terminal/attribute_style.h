// How a PC text attribute (bits 0-3 foreground, 4-6 background, 7 blink) looks on a
// terminal, and the SGR sequence that switches from one look to another.
#pragma once

#include <cstdint>
#include <string>

namespace taltu {

struct TerminalStyle {
  int foreground = 0;  // SGR 30-37 or 90-97; 0 when the terminal has no colours
  int background = 0;  // SGR 40-47; 0 when the terminal has no colours
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// The PC's colour bits are blue-green-red; ANSI's are red-green-blue.
inline constexpr int kPcToAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colour: the 16 foregrounds and 8 backgrounds as SGR colours, bit 7 as blink.
// Monochrome: bright foregrounds bold, a background lighter than the text reversed, the
// PC's underline attribute (blue on black) underlined, bit 7 as blink.
TerminalStyle StyleForAttribute(std::uint8_t attribute, bool mono);

// The SGR sequence that turns the terminal from `from` to `to`; from == nullptr when the
// terminal's state is not known (the sequence then starts from a reset).
std::string SgrTransition(const TerminalStyle* from, const TerminalStyle& to);

}  // namespace taltu
