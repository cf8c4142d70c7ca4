// What the backend needs to know of a terminal type, read once from terminfo. Nothing
// of terminfo stays loaded afterwards.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace taltu {

struct KeySequence {
  std::string bytes;
  KeyCode key = 0;
};

struct TerminalCaps {
  bool known = false;           // terminfo had an entry for the type
  bool colour = true;           // at least 8 colours (assumed when the type is unknown)
  std::string lineDrawingOn;    // smacs, "" when the terminal has no line-drawing set
  std::string lineDrawingOff;   // rmacs
  std::string lineDrawingSetUp; // enacs: makes the line-drawing set available, "" if not needed
  // For each VT100 line-drawing character, what to send in the line-drawing set (0: none).
  std::array<char, 128> lineDrawing{};
  std::string cursorHide = "\x1b[?25l";
  std::string cursorShow = "\x1b[?25h";
  // Cursor shape (DECSCUSR): Ss with its parameter already in place, "" when unsupported.
  std::string cursorBlock;
  std::string cursorUnderline;
  std::string cursorDefault;    // the DECSCUSR reset to the user's shape, or Se
  std::vector<KeySequence> keys;  // the type's own key sequences that start with ESC
};

// The capabilities of the terminal type (term may be nullptr or unknown: then common
// ANSI behaviour is assumed, colours included, and no cursor shapes).
TerminalCaps LoadTerminalCaps(const char* term);

// Capability text without terminfo's padding ("$<2>").
std::string StripPadding(const char* text);

}  // namespace taltu
