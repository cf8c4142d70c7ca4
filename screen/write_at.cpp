/*
 * Puts text and numbers on the console by way of WriteAt, which moves the cursor before writing;
 * numbers are first turned into padded text.
 */
#include "screen/write_at.h"

#include <string>

#include "platform/console.h"
#include "platform/text.h"

namespace taltu {

void WriteAt(std::string_view text, std::uint8_t column, std::uint8_t row) {
  ConMoveTo(column, row);
  ConWrite(text);
}

void WriteIntAt(std::uint16_t value, std::uint8_t width, std::uint8_t column, std::uint8_t row) {
  WriteAt(LongToText(value, width), column, row);
}

void WriteLongAt(std::int32_t value, std::uint8_t width, std::uint8_t column, std::uint8_t row) {
  WriteAt(LongToText(value, width), column, row);
}

void WriteWideAt(std::int64_t value, std::uint8_t width, std::uint8_t column, std::uint8_t row) {
  std::string text = std::to_string(value);
  // The test keeps the unsigned subtraction from wrapping: 42 in width 5 gets three blanks, while
  // 123456 goes out whole.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  WriteAt(text, column, row);
}

void WriteYesNoAt(bool flag, std::uint8_t column, std::uint8_t row) {
  WriteAt(flag ? "Yes" : "No", column, row);
}

}  // namespace taltu
