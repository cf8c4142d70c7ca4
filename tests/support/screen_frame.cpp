/*
 * Reads single cells, row pieces and whole frames from the console's current memory, in which a
 * cell's character byte is followed directly by its attribute byte.
 */
#include "tests/support/screen_frame.h"

#include "platform/console.h"

namespace taltu {
namespace {
const ScreenMemory& Screen() { return ConScreenPeek(); }
}  // namespace

std::uint8_t ScreenChar(int column, int row) {
  return Screen()[CellOffset(column, row)];
}

std::uint8_t ScreenAttr(int column, int row) {
  return Screen()[CellOffset(column, row) + 1];
}

std::string ScreenText(int column, int row, int length) {
  std::string text;
  // Stops at the right edge: column 78 with length 5 yields only columns 78 to 80.
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    text += static_cast<char>(ScreenChar(c, row));
  }
  return text;
}

std::string ScreenRowText(int row) { return ScreenText(1, row, kScreenColumns); }

std::string ScreenFrame() {
  std::string frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row > 1) frame += '\n';
    frame += ScreenRowText(row);
  }
  return frame;
}

}  // namespace taltu
