#include "platform/console.h"

#include <csignal>
#include <cstring>

#include "platform/console_backend.h"
#include "platform/dos_errors.h"
#include "platform/exit_codes.h"
#include "platform/read_window.h"
#include "platform/process.h"

namespace taltu {

std::uint8_t ConAttr = 7;

namespace {

struct ConsoleCore {
  ConsoleBackend* backend = nullptr;
  ScreenMemory screen{};
  int cursorColumn = 1;  // absolute, 1-based
  int cursorRow = 1;
  Region region;
  bool screenMode = false;
  bool finished = false;
  CursorStyle cursorShape = CursorStyle::Normal;  // kept while hidden
  bool cursorHidden = false;
};

ConsoleCore g_core;
volatile std::sig_atomic_t g_breakRequested = 0;

int RegionLeft() { return g_core.region.left; }
int RegionTop() { return g_core.region.top; }
int RegionRight() { return g_core.region.right; }
int RegionBottom() { return g_core.region.bottom; }

std::uint8_t* CellAt(int column, int row) {
  return &g_core.screen[CellOffset(column, row)];
}

void BlankRow(int row, int left, int right) {
  for (int c = left; c <= right; ++c) {
    std::uint8_t* cell = CellAt(c, row);
    cell[0] = ' ';
    cell[1] = ConAttr;
  }
}

// The region's rows move up by one; the new bottom row is blank in ConAttr.
void ScrollRegionUp() {
  const int left = RegionLeft();
  const int right = RegionRight();
  const std::size_t bytes = static_cast<std::size_t>(right - left + 1) * 2;
  for (int row = RegionTop(); row < RegionBottom(); ++row) {
    std::memmove(CellAt(left, row), CellAt(left, row + 1), bytes);
  }
  BlankRow(RegionBottom(), left, right);
}

void LineFeed() {
  if (g_core.cursorRow >= RegionBottom()) {
    ScrollRegionUp();
    g_core.cursorRow = RegionBottom();
  } else {
    ++g_core.cursorRow;
  }
}

[[noreturn]] void TakeBreak();

// Ctrl-Break takes effect at the next key read or text write.
void CheckBreak() {
  if (g_breakRequested) TakeBreak();
}

void WriteScreenText(std::string_view text) {
  ConEnsureScreenMode();
  for (char ch : text) {
    // Every byte is a glyph: data from the user files cannot move the cursor.
    std::uint8_t* cell = CellAt(g_core.cursorColumn, g_core.cursorRow);
    cell[0] = static_cast<std::uint8_t>(ch);
    cell[1] = ConAttr;
    // Writing the region's last column moves on to the next row at once, scrolling
    // when that was the last row, as the PC console does.
    if (++g_core.cursorColumn > RegionRight()) {
      g_core.cursorColumn = RegionLeft();
      LineFeed();
    }
  }
}

void WriteText(std::string_view text, bool lineEnd) {
  CheckBreak();
  if (!g_core.screenMode) {
    std::string out(text);
    if (lineEnd) out += '\n';
    if (!g_core.backend->WriteLineModeText(out)) {
      RunError(kErrShortWrite, "cannot write to standard output");
    }
    return;
  }
  WriteScreenText(text);
  if (lineEnd) {
    g_core.cursorColumn = RegionLeft();
    LineFeed();
  }
}

void TakeBreak() {
  g_breakRequested = 0;
  if (g_core.backend == nullptr) throw ProgramExit{kExitInterrupted, "", "^C\n"};
  // In line mode the break is reported where the console writes. The screen is left as
  // it stood: a ^C at the cursor would stand over the balance field on the last screen.
  if (!g_core.screenMode) g_core.backend->WriteLineModeText("^C\n");
  TerminateProgram(kExitInterrupted);
}

}  // namespace

void ConInit(ConsoleBackend& backend) {
  g_core = ConsoleCore{};
  g_core.backend = &backend;
  for (std::size_t i = 0; i < g_core.screen.size(); i += 2) {
    g_core.screen[i] = ' ';
    g_core.screen[i + 1] = 7;
  }
  ConAttr = CellAt(1, 1)[1] & 0x7F;
  g_breakRequested = 0;
}

void ConDetach() {
  g_core = ConsoleCore{};
  g_breakRequested = 0;
}

void ConSetRegion(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  ConSetRegion(Region{x1, y1, x2, y2});
}

void ConSetRegion(const Region& r) {
  if (r.left < 1 || r.left > r.right || r.right > kScreenColumns || r.top < 1 ||
      r.top > r.bottom || r.bottom > kScreenRows) {
    return;
  }
  g_core.region = r;
  g_core.cursorColumn = r.left;
  g_core.cursorRow = r.top;
}

Region ConRegion() { return g_core.region; }

void ConClearRegion() {
  ConEnsureScreenMode();
  for (int row = RegionTop(); row <= RegionBottom(); ++row) BlankRow(row, RegionLeft(), RegionRight());
  g_core.cursorColumn = RegionLeft();
  g_core.cursorRow = RegionTop();
}

void ConMoveTo(std::uint8_t column, std::uint8_t row) {
  ConEnsureScreenMode();
  const int x = RegionLeft() + column - 1;
  const int y = RegionTop() + row - 1;
  if (column < 1 || row < 1 || x > RegionRight() || y > RegionBottom()) return;
  g_core.cursorColumn = x;
  g_core.cursorRow = y;
}

std::uint8_t ConColumn() { return static_cast<std::uint8_t>(g_core.cursorColumn - RegionLeft() + 1); }
std::uint8_t ConRow() { return static_cast<std::uint8_t>(g_core.cursorRow - RegionTop() + 1); }

void ConSetFore(std::uint8_t colour) {
  ConAttr = static_cast<std::uint8_t>((ConAttr & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void ConSetBack(std::uint8_t colour) {
  ConAttr = static_cast<std::uint8_t>((ConAttr & 0x8F) | ((colour & 0x07) << 4));
}

void ConWrite(std::string_view text) { WriteText(text, false); }
void ConWriteLine(std::string_view text) { WriteText(text, true); }

KeyCode ConReadKey() {
  CheckBreak();
  ConFlush();
  DropReadWindows();  // what is shown after this key must be read after it
  const KeyInput input = g_core.backend->ReadKey();
  switch (input.kind) {
    case KeyInput::Kind::Break:
      TakeBreak();  // never returns: the program ends here, as on the PC
    case KeyInput::Kind::Hangup:
      TerminateProgram(kExitInterrupted);
    case KeyInput::Kind::Key:
      break;
  }
  return input.key;
}

void ConSetCursorStyle(CursorStyle style) {
  g_core.cursorHidden = style == CursorStyle::Hidden;
  if (style != CursorStyle::Hidden) g_core.cursorShape = style;
}

void ConShowCursor() { g_core.cursorHidden = false; }

CursorStyle ConCursorStyle() {
  return g_core.cursorHidden ? CursorStyle::Hidden : g_core.cursorShape;
}

void ConToneOn(std::uint16_t hertz) {
  if (hertz > 18) g_core.backend->ToneOn(hertz);
}

void ConToneOff() { g_core.backend->ToneOff(); }

void ConPause(std::uint16_t milliseconds) {
  if (milliseconds == 0) return;
  ConFlush();
  g_core.backend->Pause(milliseconds);
}

void ConDropTypeAhead() { g_core.backend->DropTypeAhead(); }

ScreenMemory& ConScreen() {
  ConEnsureScreenMode();
  return g_core.screen;
}

const ScreenMemory& ConScreenPeek() { return g_core.screen; }

bool ConInScreenMode() { return g_core.screenMode; }

void ConEnsureScreenMode() {
  if (g_core.screenMode) return;
  g_core.backend->EnterScreenMode();
  g_core.screenMode = true;
}

void ConFlush() {
  if (g_core.screenMode && !g_core.finished) {
    g_core.backend->Present(g_core.screen, g_core.cursorColumn, g_core.cursorRow, ConCursorStyle());
  }
}

void ConFinish() {
  if (!g_core.screenMode || g_core.finished || g_core.backend == nullptr) return;
  g_core.finished = true;
  g_core.backend->Finish(g_core.screen);
}

void ConRequestBreak() { g_breakRequested = 1; }
bool ConBreakRequested() { return g_breakRequested != 0; }
void ConCheckBreak() { CheckBreak(); }

}  // namespace taltu
