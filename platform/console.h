// The PC text console: an 80 x 25 screen of (character, attribute) cells kept in memory,
// an active region with a cursor, text output that wraps and scrolls inside the region,
// the keyboard (one whole key at a time), the cursor's style and the speaker. The backend
// behind it (a real terminal or a test script) only shows the cells and supplies keys;
// everything here is the PC's behaviour.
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

// The attribute of the text written next, read and written directly by the toolkit.
extern std::uint8_t ConAttr;

// A rectangle of the screen: absolute, 1-based, corners included.
struct Region {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kScreenRows;
  bool operator==(const Region&) const = default;
};

// How the cursor shows: not at all, as the thin underline of overwriting, or as the
// block of inserting.
enum class CursorStyle : std::uint8_t { Hidden, Normal, Insert };

class ConsoleBackend;

// Starts the console over a backend (not owned; it must outlive the console).
// Resets all console state: blank screen in attribute 7, cursor at the top-left in the
// Normal style, whole-screen region, ConAttr from the cell under the cursor, line mode.
void ConInit(ConsoleBackend& backend);
// A run without the console (the commands that show no screen): all console state reset
// and no backend. Only the break may be used then: a Ctrl-C taken at ConCheckBreak ends
// the program with "^C" on standard error.
void ConDetach();

// Positions are 1-based and relative to the active region unless said.
// A region wholly on the screen becomes the active one, the cursor at its top left; any
// other is ignored.
void ConSetRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void ConSetRegion(const Region& region);
// The active region.
Region ConRegion();
void ConClearRegion();
void ConMoveTo(std::uint8_t column, std::uint8_t row);
std::uint8_t ConColumn();
std::uint8_t ConRow();
void ConSetFore(std::uint8_t colour);
void ConSetBack(std::uint8_t colour);
void ConWrite(std::string_view text);
void ConWriteLine(std::string_view text = {});
// Waits for the next key and gives it whole (keys.h). Ctrl-Break ends the program here.
KeyCode ConReadKey();
// Normal or Insert: the cursor shown in that shape. Hidden: the cursor hidden, its shape
// kept for ConShowCursor.
void ConSetCursorStyle(CursorStyle style);
// The cursor shown again in the shape it had.
void ConShowCursor();
// Hidden, or the shape the cursor shows in.
CursorStyle ConCursorStyle();
void ConToneOn(std::uint16_t hertz);
void ConToneOff();
void ConPause(std::uint16_t milliseconds);
// After a refusal tone: the keys typed ahead were typed on the belief that the refused
// action worked, so they are dropped.
void ConDropTypeAhead();

// The screen buffer, for the toolkit's direct cell access. The first call switches the
// console to screen mode.
ScreenMemory& ConScreen();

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
