/*
 * Edits numbers as text: Init turns the caller's value into ValueText and hands that to TextField,
 * and Edit reads the text back and repeats until the number is within bounds. The caller's
 * variable changes only after a pass is accepted. WordField runs the same loop on its own 32-bit
 * copy, then narrows the result.
 */
#include "screen/number_field.h"

#include <algorithm>
#include <string>

#include "screen/field_output.h"

namespace taltu {

std::int32_t ReadFieldNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Tested after each digit, so magnitude never passes 21474836479 and a text of any length
    // cannot overflow 64 bits.
    if (magnitude > INT32_MAX) return 0;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

void LongField::Init(std::uint8_t x, std::uint8_t y, std::int32_t min, std::int32_t max,
                     std::int32_t& value) {
  const std::size_t width = std::max(std::to_string(min).size(), std::to_string(max).size());
  ValueRef = &value;
  ValueText = std::to_string(value);
  Min = min;
  Max = max;
  if (Min <= Max) {
    TextField::Init(x, y, static_cast<std::uint8_t>(width), FieldNumeric, ValueText);
  }
}

KeyCode LongField::Edit() {
  // No value could ever be accepted: editing would beep forever.
  if (Min > Max || TextRef == nullptr) return KeyEsc;

  const std::int32_t start = *ValueRef;
  KeyCode key = 0;
  std::int32_t number = 0;
  for (bool firstPass = true;; firstPass = false) {
    if (!firstPass) FieldBeep();
    // Written anew for each pass: TextField::Init keeps only digits, so -5 was left as "5", and a
    // refused pass leaves its own text here. Esc stores nothing, so start is what is read back.
    ValueText = std::to_string(start);
    key = TextField::Edit();
    number = ReadFieldNumber(ValueText);
    if (Min <= number && number <= Max) break;
  }
  *ValueRef = number;
  WritePadded(X, Y, Width, std::to_string(number));
  return key;
}

void WordField::Init(std::uint8_t x, std::uint8_t y, std::int16_t min, std::int16_t max,
                     std::int16_t& value) {
  // Set before LongField::Init, which makes the starting text from WideValue and keeps a pointer
  // to it.
  WideValue = value;
  WordRef = &value;
  LongField::Init(x, y, min, max, WideValue);
}

KeyCode WordField::Edit() {
  const KeyCode key = LongField::Edit();
  // Within the bounds given to Init, hence within 16 bits.
  if (WordRef != nullptr) *WordRef = static_cast<std::int16_t>(WideValue);
  return key;
}

}  // namespace taltu
