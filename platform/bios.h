// The BIOS data and video services that the toolkit reads directly.
#pragma once

#include <cstdint>

namespace taltu {

// Video service 10h/03h: high byte first scan line, low byte last scan line; bit 13 hides.
std::uint16_t CursorShapeGet();
// Video service 10h/01h.
void CursorShapeSet(std::uint16_t shape);
// Equipment byte bits 4 and 5 both set: a monochrome adapter (a terminal without colours).
bool AdapterIsMono();
// Keyboard flags bit 7: the Insert toggle, off at start, flipped by every Insert key.
bool InsertLockOn();
void SetInsertLock(bool on);
// B000h when AdapterIsMono, else B800h.
std::uint16_t VideoSegment();

inline constexpr std::uint16_t kCursorHiddenBit = 0x2000;
inline constexpr std::uint16_t kDefaultCursorShape = 0x0607;

}  // namespace taltu
