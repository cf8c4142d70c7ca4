// Number fields: a TextField that edits a signed number through its decimal text and
// accepts only a value within its bounds. A refused value sounds FieldBeep and editing
// starts again from the value held on entry.
#pragma once

#include <cstdint>

#include "platform/keys.h"
#include "platform/text.h"
#include "screen/text_field.h"

namespace taltu {

// The decimal reading of a field's text: leading blanks, an optional sign, digits. An
// empty text, a bare sign, any other character, or a magnitude above 2^31 - 1 reads as 0.
std::int32_t ReadFieldNumber(std::string_view text);

inline constexpr std::size_t kValueTextCapacity = 11;

class LongField : public TextField {
 public:
  LongField() = default;
  LongField(std::uint8_t x, std::uint8_t y, std::int32_t min, std::int32_t max,
            std::int32_t& value) {
    Init(x, y, min, max, value);
  }

  // The width is the longer of the decimal texts of min and max. With min > max the
  // text-field part stays unset.
  void Init(std::uint8_t x, std::uint8_t y, std::int32_t min, std::int32_t max,
            std::int32_t& value);
  // Edits until a value within the bounds, stores it into the caller's variable,
  // redraws it in canonical form and returns the key of the last pass. Esc gives the
  // value held on entry back. A field with min > max edits nothing and returns Esc.
  KeyCode Edit() override;

  BoundedString ValueText{kValueTextCapacity};
  std::int32_t* ValueRef = nullptr;
  std::int32_t Min = 0;
  std::int32_t Max = 0;
};

// A LongField bound to a signed 16-bit variable.
class WordField : public LongField {
 public:
  WordField() = default;
  WordField(std::uint8_t x, std::uint8_t y, std::int16_t min, std::int16_t max,
            std::int16_t& value) {
    Init(x, y, min, max, value);
  }

  void Init(std::uint8_t x, std::uint8_t y, std::int16_t min, std::int16_t max,
            std::int16_t& value);
  void Done() override {}
  KeyCode Edit() override;

  std::int32_t WideValue = 0;
  std::int16_t* WordRef = nullptr;
};

}  // namespace taltu
