#include "screen/field_output.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/text.h"

namespace taltu {

namespace {

inline constexpr std::size_t kSlotCapacity = 80;

// Steps shared by both padded writes, on the working copy.
void WriteSlot(std::uint16_t x, std::uint16_t y, std::uint16_t width, BoundedString& working) {
  HideCursor();
  ConMoveTo(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  // Blanks only up to the 80 characters the slot can hold, so no width can overflow
  // the count of RepeatChar.
  const std::size_t slot = std::min<std::size_t>(width, kSlotCapacity);
  if (working.Length() < slot) {
    working += RepeatChar(' ', static_cast<std::uint8_t>(slot - working.Length()));
  }
  ConWrite(working.View().substr(0, width));
  ShowCursor();
}

}  // namespace

void HideCursor() { ConSetCursorStyle(CursorStyle::Hidden); }

void ShowCursor() { ConShowCursor(); }

void NormalCursor() { ConSetCursorStyle(CursorStyle::Normal); }

void InsertCursor() { ConSetCursorStyle(CursorStyle::Insert); }

void WritePadded(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::string_view text) {
  BoundedString working(kSlotCapacity, text);
  WriteSlot(x, y, width, working);
}

void WritePaddedAttr(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t attr,
                     std::string_view text) {
  BoundedString working(kSlotCapacity, text);
  const std::uint8_t saved = ConAttr;
  ConSetFore(static_cast<std::uint8_t>(attr & 0x00FF));
  ConSetBack(static_cast<std::uint8_t>(attr >> 12));
  WriteSlot(x, y, width, working);
  ConAttr = saved;
}

void FieldBeep() {
  ConToneOn(220);
  ConPause(200);
  ConToneOff();
  ConDropTypeAhead();
}

}  // namespace taltu
