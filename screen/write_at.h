// Writing a text or a number at a position of the active region, in ConAttr. Nothing is
// padded or cut; a position outside the region leaves the cursor, and so the text,
// where it already was.
#pragma once

#include <cstdint>
#include <string_view>

namespace taltu {

void WriteAt(std::string_view text, std::uint8_t column, std::uint8_t row);
// Decimal, right-aligned in width (a longer number takes the columns it needs).
void WriteIntAt(std::uint16_t value, std::uint8_t width, std::uint8_t column, std::uint8_t row);
void WriteLongAt(std::int32_t value, std::uint8_t width, std::uint8_t column, std::uint8_t row);
void WriteWideAt(std::int64_t value, std::uint8_t width, std::uint8_t column, std::uint8_t row);
// "Yes" or "No".
void WriteYesNoAt(bool flag, std::uint8_t column, std::uint8_t row);

}  // namespace taltu
