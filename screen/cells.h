// Direct access to the screen buffer, cell by cell and rectangle by rectangle, bypassing
// the console's cursor, region and attribute. Coordinates are absolute and 1-based.
#pragma once

#include <cstdint>
#include <span>

namespace taltu {

// Stores character and attribute into cell (column, row); nothing else changes.
void PutCell(std::uint8_t column, std::uint8_t row, std::uint8_t character,
             std::uint8_t attribute);

// Copies the rectangle's cells into buffer, row y1 first, rows packed without gaps, two
// bytes per cell as on the screen. The caller sizes the buffer:
// (y2 - y1 + 1) * (x2 - x1 + 1) * 2 bytes. One block move per row.
void SaveRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::span<std::uint8_t> buffer);
// The reverse copy, buffer to screen, same layout.
void RestoreRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                   std::span<const std::uint8_t> buffer);

// Dims the drop shadow of the window (x1, y1)-(x2, y2): attribute 7, characters kept,
// on the cells two columns right and one row down of the window, less the window. No
// bottom strip when y2 >= 24, no right strip when x2 >= 79.
void PaintShadow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

inline constexpr std::uint8_t kShadowAttr = 7;

}  // namespace taltu
