// Terminal capabilities for the renderer tests, without terminfo: the common ANSI
// defaults, an xterm-like type with a designated line-drawing set and cursor shapes, and
// a Linux-console-like type that shifts to its line-drawing set with SO and SI.
#pragma once

#include <string_view>

#include "platform/terminal/terminal_caps.h"

namespace taltu::fuzz {

inline TerminalCaps RenderCapsVariant(int variant) {
  TerminalCaps caps;
  if (variant == 0) return caps;
  caps.known = true;
  constexpr std::string_view kVt100Set = "`afgjklmnopqrstuvwxyz{|}~";
  for (char c : kVt100Set) caps.lineDrawing[static_cast<unsigned char>(c)] = c;
  if (variant == 1) {
    caps.lineDrawingOn = "\x1b(0";
    caps.lineDrawingOff = "\x1b(B";
    caps.cursorShow = "\x1b[?12l\x1b[?25h";
    caps.cursorBlock = "\x1b[2 q";
    caps.cursorUnderline = "\x1b[4 q";
    caps.cursorDefault = "\x1b[0 q";
  } else {
    caps.lineDrawingSetUp = "\x1b)0";
    caps.lineDrawingOn = "\x0e";
    caps.lineDrawingOff = "\x0f";
    caps.cursorHide = "\x1b[?25l\x1b[?1c";
    caps.cursorShow = "\x1b[?25h\x1b[?0c";
  }
  return caps;
}

}  // namespace taltu::fuzz
