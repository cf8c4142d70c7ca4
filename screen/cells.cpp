/*
 * Writes, copies and dims cells straight in the console's screen memory, where a character byte is
 * followed by its attribute byte. Coordinates are tested before that memory is fetched, so a
 * refused call does not switch the console to screen mode. SaveRegion's buffer holds no position:
 * RestoreRegion needs the same corners to put the cells back where they were.
 */
#include "screen/cells.h"

#include <algorithm>
#include <cstddef>

#include "platform/console.h"

namespace taltu {

namespace {

// Fetched per operation: the first access switches the console to screen mode, which
// must not happen before something is actually drawn.
ScreenMemory& Screen() { return ConScreen(); }

bool CellOnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

// Callers only pass rectangles on the screen; one that is not would read or write
// outside the buffer, so it copies nothing.
bool RectangleOnScreen(int x1, int y1, int x2, int y2) {
  return CellOnScreen(x1, y1) && CellOnScreen(x2, y2);
}

void ShadeCell(ScreenMemory& screen, int column, int row) {
  // Checked cell by cell, so PaintShadow may run past an edge: with y2 = 25 its right strip
  // reaches row 26, which is dropped.
  if (CellOnScreen(column, row)) screen[CellOffset(column, row) + 1] = kShadowAttr;
}

}  // namespace

void PutCell(std::uint8_t column, std::uint8_t row, std::uint8_t character,
             std::uint8_t attribute) {
  if (!CellOnScreen(column, row)) return;
  ScreenMemory& screen = Screen();
  const std::size_t at = CellOffset(column, row);
  screen[at] = character;
  screen[at + 1] = attribute;
}

void SaveRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::span<std::uint8_t> buffer) {
  // Swapped corners must go first: x1 = 5 with x2 = 3 would give a width of -1 and, unsigned, a
  // huge rowBytes.
  if (y1 > y2 || x1 > x2 || !RectangleOnScreen(x1, y1, x2, y2)) return;
  const std::size_t rowBytes = static_cast<std::size_t>(x2 - x1 + 1) * 2;
  const ScreenMemory& screen = Screen();
  for (int row = y1; row <= y2; ++row) {
    const std::size_t k = static_cast<std::size_t>(row - y1);
    // For columns 3 to 5 rowBytes is 6, so the third row (k = 2) starts at buffer byte 12.
    std::copy_n(screen.begin() + static_cast<std::ptrdiff_t>(CellOffset(x1, row)), rowBytes,
                buffer.begin() + static_cast<std::ptrdiff_t>(k * rowBytes));
  }
}

void RestoreRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                   std::span<const std::uint8_t> buffer) {
  if (y1 > y2 || x1 > x2 || !RectangleOnScreen(x1, y1, x2, y2)) return;
  const std::size_t rowBytes = static_cast<std::size_t>(x2 - x1 + 1) * 2;
  ScreenMemory& screen = Screen();
  for (int row = y1; row <= y2; ++row) {
    const std::size_t k = static_cast<std::size_t>(row - y1);
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(k * rowBytes), rowBytes,
                screen.begin() + static_cast<std::ptrdiff_t>(CellOffset(x1, row)));
  }
}

void PaintShadow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const bool bottomStrip = y2 < kScreenRows - 1;
  const bool rightStrip = x2 + 1 < kScreenColumns;
  if (!bottomStrip && !rightStrip) return;
  ScreenMemory& screen = Screen();
  if (bottomStrip) {
    // The window (10, 5)-(20, 8) gets columns 12 to 20 of row 9 here, and columns 21 and 22 of
    // rows 6 to 9 from the right strip.
    for (int column = x1 + 2; column <= x2; ++column) ShadeCell(screen, column, y2 + 1);
  }
  if (rightStrip) {
    for (int row = y1 + 1; row <= y2 + 1; ++row) {
      ShadeCell(screen, x2 + 1, row);
      ShadeCell(screen, x2 + 2, row);
    }
  }
  if (bottomStrip && rightStrip) {
    ShadeCell(screen, x2 + 1, y2 + 1);
    ShadeCell(screen, x2 + 2, y2 + 1);
  }
}

}  // namespace taltu
