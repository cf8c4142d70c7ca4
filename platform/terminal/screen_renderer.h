// Turns the PC screen into terminal output: cells in, bytes out. It remembers what the
// terminal was last sent (cells, attribute, cursor position, cursor look) and writes only
// the differences. Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/terminal/attribute_style.h"
#include "platform/terminal/terminal_caps.h"

namespace taltu {

struct RenderOptions {
  bool utf8 = true;   // glyphs as UTF-8; otherwise line-drawing set or ASCII look-alikes
  bool mono = false;  // no colours: bold/underline/reverse instead
  TerminalCaps caps;
};

class ScreenRenderer {
 public:
  explicit ScreenRenderer(RenderOptions options);

  // Output that brings the terminal to this screen, the cursor at (column, row), 1-based,
  // in its style (Insert shows as a block, Normal as an underline).
  std::string Render(const ScreenMemory& cells, int column, int row, CursorStyle cursor);
  // The terminal's contents are no longer known (start, resize): the next Render clears
  // the terminal and sends every cell.
  void Invalidate();
  // The final screen, then the terminal's own look back (attributes, cursor shown in its
  // default shape) and the cursor at column 1 of the row below the last non-blank row.
  std::string Finish(const ScreenMemory& cells);
  // What Finish restores, for a crash handler that cannot render.
  std::string RestoreSequence() const;

 private:
  void MoveTo(std::string& out, int column, int row);
  void SetStyle(std::string& out, const TerminalStyle& style);
  void PutCell(std::string& out, std::uint8_t ch);
  void LeaveLineDrawing(std::string& out);
  void RenderCells(std::string& out, const ScreenMemory& cells);
  void RenderCursor(std::string& out, int column, int row, CursorStyle cursor);

  RenderOptions options_;
  std::array<std::string, 256> glyphs_;    // what a cell byte is sent as
  std::array<bool, 256> usesLineDrawing_{};  // sent in the line-drawing set
  ScreenMemory sent_{};
  bool sentValid_ = false;
  // Terminal cursor, 1-based; 0 when not known (after column 80 the terminal may be
  // waiting to wrap, so the position counts as unknown).
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  TerminalStyle style_;
  bool styleKnown_ = false;
  bool inLineDrawing_ = false;
  enum class CursorLook { Unknown, Hidden, Block, Underline };
  CursorLook cursorLook_ = CursorLook::Unknown;
  bool cursorVisible_ = false;
  bool visibilityKnown_ = false;
  bool shapeChanged_ = false;
};

}  // namespace taltu
