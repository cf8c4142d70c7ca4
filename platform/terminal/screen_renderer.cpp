/*
 * Builds the escape sequences and glyph bytes that bring a terminal from the cells it was last
 * sent to the cells given now. The constructor fixes a glyph for each of the 256 cell bytes;
 * Render then sends the changed cells, row by row, and places the cursor last. sent_, style_, the
 * cursor position and the character set mirror the terminal, so the strings returned must be
 * written out whole and in order, and Invalidate must be called once anything else has written
 * there.
 */
#include "platform/terminal/screen_renderer.h"

#include <utility>

#include "platform/cp437_utf8.h"

namespace taltu {
namespace {

std::string CursorPosition(int column, int row) {
  if (column == 1 && row == 1) return "\x1b[H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string CursorForward(int count) {
  return count == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(count) + "C";
}

std::string CursorBack(int count) {
  return count == 1 ? std::string("\x1b[D") : "\x1b[" + std::to_string(count) + "D";
}

// Bits 0x70 are the background, so a space with attribute 0x07 is blank but one with 0x17 is
// visible. The foreground does not matter, since these bytes draw nothing.
bool IsBlankCell(std::uint8_t ch, std::uint8_t attribute) {
  return (ch == 0x00 || ch == 0x20 || ch == 0xFF) && (attribute & 0x70) == 0;
}

}  // namespace

ScreenRenderer::ScreenRenderer(RenderOptions options) : options_(std::move(options)) {
  const bool lineDrawingSet = !options_.caps.lineDrawingOn.empty();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::string& glyph = glyphs_[byte];
    usesLineDrawing_[byte] = false;
    if (options_.utf8) {
      AppendUtf8(glyph, Cp437ToUnicode(byte));
      continue;
    }
    const char vt = LineDrawingChar(byte);
    // Zero means the byte has no line-drawing character, or the terminal type does not offer it;
    // the ASCII look-alike is used then.
    const char sent = vt != 0 ? options_.caps.lineDrawing[static_cast<unsigned char>(vt)] : 0;
    if (lineDrawingSet && sent != 0) {
      glyph.assign(1, sent);
      usesLineDrawing_[byte] = true;
    } else {
      glyph.assign(1, AsciiLookAlike(byte));
    }
  }
}

void ScreenRenderer::Invalidate() {
  // sent_ keeps its old cells; clearing this flag is enough to make RenderCells ignore them and
  // clear the terminal first.
  sentValid_ = false;
  cursorColumn_ = 0;
  cursorRow_ = 0;
  styleKnown_ = false;
  visibilityKnown_ = false;
  cursorLook_ = CursorLook::Unknown;
}

void ScreenRenderer::SetStyle(std::string& out, const TerminalStyle& style) {
  // With no known style there is nothing to build a difference on, so a null start is passed.
  out += SgrTransition(styleKnown_ ? &style_ : nullptr, style);
  style_ = style;
  styleKnown_ = true;
}

void ScreenRenderer::LeaveLineDrawing(std::string& out) {
  if (inLineDrawing_) {
    out += options_.caps.lineDrawingOff;
    inLineDrawing_ = false;
  }
}

void ScreenRenderer::PutCell(std::string& out, std::uint8_t ch) {
  if (usesLineDrawing_[ch] != inLineDrawing_) {
    out += usesLineDrawing_[ch] ? options_.caps.lineDrawingOn : options_.caps.lineDrawingOff;
    inLineDrawing_ = usesLineDrawing_[ch];
  }
  out += glyphs_[ch];
}

void ScreenRenderer::MoveTo(std::string& out, int column, int row) {
  const bool known = cursorColumn_ != 0;
  if (known && cursorColumn_ == column && cursorRow_ == row) return;
  // The absolute move works from any position; shorter forms replace it only when the position is
  // known. From column 10 to 12 on row 5 it takes 7 bytes, a forward move 4, and two ASCII cells
  // sent again 2.
  std::string best = CursorPosition(column, row);
  if (known && row == cursorRow_) {
    if (column == 1) {
      best = "\r";
    } else if (column < cursorColumn_) {
      std::string back = CursorBack(cursorColumn_ - column);
      if (back.size() < best.size()) best = std::move(back);
    } else {
      std::string forward = CursorForward(column - cursorColumn_);
      if (forward.size() < best.size()) best = std::move(forward);
      // Sending the unchanged cells again can be shorter still, when they need no
      // change of attribute or character set.
      std::string again;
      bool usable = styleKnown_;
      for (int c = cursorColumn_; usable && c < column; ++c) {
        const std::size_t i = CellOffset(c, row);
        // RenderCells goes left to right and stores each cell as it sends it, so sent_ already
        // holds what the terminal shows before the target column.
        const std::uint8_t ch = sent_[i];
        usable = StyleForAttribute(sent_[i + 1], options_.mono) == style_ &&
                 usesLineDrawing_[ch] == inLineDrawing_;
        again += glyphs_[ch];
        if (again.size() >= best.size()) usable = false;
      }
      if (usable) best = std::move(again);
    }
  } else if (known && column == 1 && row == cursorRow_ + 1) {
    // Never below row 25 here, so the line feed cannot scroll.
    best = "\r\n";
  }
  out += best;
  cursorColumn_ = column;
  cursorRow_ = row;
}

void ScreenRenderer::RenderCells(std::string& out, const ScreenMemory& cells) {
  if (!sentValid_) {
    if (!options_.caps.lineDrawingOff.empty() && !options_.utf8) {
      // Some terminals (SO/SI types) must first be told which set SO selects.
      out += options_.caps.lineDrawingSetUp;
      out += options_.caps.lineDrawingOff;
    }
    inLineDrawing_ = false;
    // Attributes are reset before the erase because many terminals fill erased cells with the
    // current background.
    out += "\x1b[0m\x1b[H\x1b[2J";
    cursorColumn_ = 1;
    cursorRow_ = 1;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t i = CellOffset(column, row);
      if (sentValid_ && cells[i] == sent_[i] && cells[i + 1] == sent_[i + 1]) continue;
      MoveTo(out, column, row);
      SetStyle(out, StyleForAttribute(cells[i + 1], options_.mono));
      PutCell(out, cells[i]);
      sent_[i] = cells[i];
      sent_[i + 1] = cells[i + 1];
      if (column == kScreenColumns) {
        // The terminal now waits to wrap (or has wrapped): only an absolute move is safe,
        // and no printable byte may follow before one.
        cursorColumn_ = 0;
        cursorRow_ = 0;
      } else {
        ++cursorColumn_;
      }
    }
  }
  sentValid_ = true;
}

// Runs after the cells, since sending them moves the terminal's cursor. A hidden cursor is left
// wherever that ended.
void ScreenRenderer::RenderCursor(std::string& out, int column, int row, CursorStyle cursor) {
  if (cursor == CursorStyle::Hidden) {
    if (!visibilityKnown_ || cursorVisible_) out += options_.caps.cursorHide;
    cursorVisible_ = false;
    visibilityKnown_ = true;
    return;
  }
  if (!visibilityKnown_ || !cursorVisible_) {
    out += options_.caps.cursorShow;
    // Showing may reset the shape on some terminals (xterm's cnorm stops the blinking).
    cursorLook_ = CursorLook::Unknown;
  }
  cursorVisible_ = true;
  visibilityKnown_ = true;
  const CursorLook look = cursor == CursorStyle::Insert ? CursorLook::Block : CursorLook::Underline;
  if (look != cursorLook_ && !options_.caps.cursorBlock.empty()) {
    out += look == CursorLook::Block ? options_.caps.cursorBlock : options_.caps.cursorUnderline;
    shapeChanged_ = true;
  }
  cursorLook_ = look;
  // Column 0 becomes 1 and 81 becomes 80; a 0 stored as the position would read as unknown.
  auto clamp = [](int v, int high) { return v < 1 ? 1 : (v > high ? high : v); };
  MoveTo(out, clamp(column, kScreenColumns), clamp(row, kScreenRows));
}

std::string ScreenRenderer::Render(const ScreenMemory& cells, int column, int row,
                                   CursorStyle cursor) {
  std::string out;
  RenderCells(out, cells);
  RenderCursor(out, column, row, cursor);
  return out;
}

// Changes none of the tracked state, so a Render that follows its use needs an Invalidate first.
std::string ScreenRenderer::RestoreSequence() const {
  std::string out = options_.caps.lineDrawingOff.empty() || options_.utf8
                        ? std::string()
                        : options_.caps.lineDrawingOff;
  out += "\x1b[0m";
  out += options_.caps.cursorDefault;
  out += options_.caps.cursorShow;
  return out;
}

std::string ScreenRenderer::Finish(const ScreenMemory& cells) {
  std::string out;
  RenderCells(out, cells);
  // Left in the line-drawing set, the terminal would show later text as line pieces.
  LeaveLineDrawing(out);
  out += "\x1b[0m";
  styleKnown_ = false;
  if (shapeChanged_) out += options_.caps.cursorDefault;
  out += options_.caps.cursorShow;
  int lastRow = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t i = CellOffset(column, row);
      if (!IsBlankCell(cells[i], cells[i + 1])) {
        lastRow = row;
        break;
      }
    }
  }
  // An all-blank screen leaves lastRow at 0, so the cursor goes to row 1; text down to row 10 puts
  // it on row 11.
  if (lastRow < kScreenRows) {
    out += CursorPosition(1, lastRow + 1);
  } else {
    // The row below the screen may not exist yet: a line feed on the last row makes it.
    out += CursorPosition(1, kScreenRows) + "\n";
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
  visibilityKnown_ = false;
  return out;
}

}  // namespace taltu
