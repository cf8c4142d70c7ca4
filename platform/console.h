// The PC text console: an 80 x 25 screen of (character, attribute) cells kept in memory,
// an active region with a cursor, text output that wraps and scrolls inside the region,
// the keyboard with the 0-then-scan-code protocol, the speaker, and the BIOS data that
// the toolkit reads. The backend behind it (a real terminal or a test script) only
// shows the cells and supplies keys; everything here is the PC's behaviour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/keys.h"

namespace taltu {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

// The screen buffer as the PC's video memory: row after row, two bytes per cell
// (character, attribute).
using ScreenMemory = std::array<std::uint8_t, kScreenBytes>;

// Where cell (column, row), 1-based, starts in a ScreenMemory: its character byte, the
// attribute byte right after it.
constexpr std::size_t CellOffset(int column, int row) {
  return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1)) * 2;
}
static_assert(CellOffset(1, 2) == 160 && CellOffset(kScreenColumns, kScreenRows) == kScreenBytes - 2);

// Console state, read and written directly by the window toolkit.
// Region corners: low byte column - 1, high byte row - 1.
extern std::uint8_t ConAttr;
extern std::uint16_t ConRegionMin;
extern std::uint16_t ConRegionMax;
// Kept but never read: ConInit and the entry set it, and every write goes through the
// screen buffer whatever its value.
extern bool ConDirectOutput;

class ConsoleBackend;

// Starts the console over a backend (not owned; it must outlive the console).
// Resets all console and BIOS state: blank screen in attribute 7, cursor at the
// top-left, whole-screen region, ConAttr from the cell under the cursor, line mode.
void ConInit(ConsoleBackend& backend);

// Positions are 1-based and relative to the active region unless said.
void ConSetRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void ConClearRegion();
void ConMoveTo(std::uint8_t column, std::uint8_t row);
std::uint8_t ConColumn();
std::uint8_t ConRow();
void ConSetFore(std::uint8_t colour);
void ConSetBack(std::uint8_t colour);
void ConWrite(std::string_view text);
void ConWriteLine(std::string_view text = {});
// Waits for a key; an extended key gives 0, then its scan code at the next call.
std::uint8_t ConGetChar();
// True right after an extended key's 0.
bool ConCharWaiting();
void ConToneOn(std::uint16_t hertz);
void ConToneOff();
void ConPause(std::uint16_t milliseconds);
// After a refusal tone: the keys typed ahead were typed on the belief that the refused
// action worked, so they are dropped.
void ConDropTypeAhead();

// Reads one whole key as the "press any key" waits do: c, and when c is 0 with a
// scan code waiting, 256 + the scan code.
KeyCode ConReadKey();

// The screen buffer for a video segment (B000h or B800h; both are the one buffer).
// The first call switches the console to screen mode.
ScreenMemory& ScreenBufferAt(std::uint16_t segment);

// The screen buffer as it is, without switching modes (for tests and diagnostics).
const ScreenMemory& ConScreenPeek();
// True once the console has switched from line mode to screen mode.
bool ConInScreenMode();
// Switches to screen mode now if not yet (the first screen operation does it anyway).
void ConEnsureScreenMode();
// Sends what changed on the screen to the backend (the console does it by itself
// before waiting for a key, before a pause and at exit).
void ConFlush();
// Ends screen mode through the backend (final screen shown, terminal restored); does
// nothing in line mode or when already finished. The entry calls it once at the end.
void ConFinish();
// Async-signal-safe: the next key read or text write acts as Ctrl-Break.
void ConRequestBreak();
// A Ctrl-Break requested and not yet acted on; ConCheckBreak acts on it as a key read or
// text write does.
bool ConBreakRequested();
void ConCheckBreak();

}  // namespace taltu
