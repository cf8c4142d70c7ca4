// The visual and audible primitives of the field editors: the cursor's shapes, writing a
// text into a fixed-width slot of the active region, and the refusal beep.
#pragma once

#include <cstdint>
#include <string_view>

namespace taltu {

// Hide and show keep the cursor's shape (insert or overwrite), so that showing it again
// brings the same one back.
void HideCursor();
void ShowCursor();
// The overwrite shape (thin underline) and the insert shape (block); both leave the
// cursor visible.
void NormalCursor();
void InsertCursor();

// Writes text at (x, y) of the active region in the current attribute, made exactly
// min(width, 80) characters long: cut, or filled with blanks. The cursor is hidden
// during the write and ends after the slot.
void WritePadded(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::string_view text);
// As WritePadded in colours from attr: foreground from the low byte (as ConSetFore
// takes it), background from bits 12-15 (as ConSetBack takes it). ConAttr is the same
// on return as on entry.
void WritePaddedAttr(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t attr,
                     std::string_view text);

// 220 Hz for 200 ms: a number field refused its value.
void FieldBeep();

}  // namespace taltu
