/*
 * Drives the console layer through a scripted backend and checks what reaches it: line output,
 * screen cells, presents, cursor shapes and sounds. The console is one global state shared by free
 * functions, so the fixture initialises it anew for each test and the order of calls within a test
 * matters. It begins in line mode, where text goes straight to the backend, and the first screen
 * operation moves it to screen mode, where text lands in cells. Paths that end the program are
 * checked by the exit code they give.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/exit_code.h"
#include "tests/support/screen_frame.h"
#include "tests/support/scripted_backend.h"

namespace taltu {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // ConAttr, the region and the mode outlive a test, so without this a colour set in one test
  // would show up in the next.
  void SetUp() override { ConInit(backend); }
  // The console goes on using this backend after ConInit returns, so it has to live as long as the
  // test body.
  ScriptedBackend backend;
};

TEST_F(ConsoleTest, StartsInLineModeWithWholeScreenRegion) {
  EXPECT_FALSE(ConInScreenMode());
  EXPECT_EQ(ConAttr, 7);
  EXPECT_EQ(ConRegion(), (Region{1, 1, 80, 25}));
  ConWriteLine("hello");
  ConWrite("a");
  EXPECT_EQ(backend.lineOutput, "hello\na");
  EXPECT_FALSE(backend.screenMode);
}

TEST_F(ConsoleTest, FirstScreenOperationSwitchesModes) {
  ConWriteLine("before");
  ConClearRegion();
  EXPECT_TRUE(ConInScreenMode());
  EXPECT_TRUE(backend.screenMode);
  ConWrite("after");
  // Text written after the switch no longer reaches the line output, and it starts at the top left
  // of the screen whatever was printed before.
  EXPECT_EQ(backend.lineOutput, "before\n");
  EXPECT_EQ(ScreenText(1, 1, 5), "after");
}

TEST_F(ConsoleTest, RefusedScreenModeEndsWithCodeOne) {
  // ConInit has already succeeded by now; the refusal is met only when a screen operation first
  // asks for the mode.
  backend.refuseScreenMode = true;
  EXPECT_EQ(ExitCodeOf([] { ConClearRegion(); }), 1);
}

TEST_F(ConsoleTest, SetRegionChecksCornersAndHomesCursor) {
  ConClearRegion();
  ConSetRegion(10, 5, 20, 8);
  EXPECT_EQ(ConRegion(), (Region{10, 5, 20, 8}));
  EXPECT_EQ(ConColumn(), 1);
  EXPECT_EQ(ConRow(), 1);
  struct Bad { int x1, y1, x2, y2; };
  // In order: left of column 1, columns reversed, past column 80, above row 1, rows reversed, past
  // row 25.
  for (Bad b : {Bad{0, 1, 5, 5}, Bad{6, 1, 5, 5}, Bad{1, 1, 81, 5}, Bad{1, 0, 5, 5},
                Bad{1, 6, 5, 5}, Bad{1, 1, 5, 26}}) {
    ConSetRegion(static_cast<std::uint8_t>(b.x1), static_cast<std::uint8_t>(b.y1),
                 static_cast<std::uint8_t>(b.x2), static_cast<std::uint8_t>(b.y2));
    // A refused region leaves the earlier one in force as a whole; no corner is clamped or taken
    // over.
    EXPECT_EQ(ConRegion(), (Region{10, 5, 20, 8})) << b.x1 << "," << b.y1 << "-" << b.x2 << "," << b.y2;
  }
}

TEST_F(ConsoleTest, MoveOutsideRegionIsIgnored) {
  ConClearRegion();
  ConSetRegion(10, 5, 20, 8);
  ConMoveTo(3, 2);
  EXPECT_EQ(ConColumn(), 3);
  ConMoveTo(12, 1);  // region is 11 wide
  ConMoveTo(1, 5);   // and 4 high
  ConMoveTo(0, 1);
  EXPECT_EQ(ConColumn(), 3);
  EXPECT_EQ(ConRow(), 2);
  ConWrite("X");
  // Cursor positions count from the region's corner: column 10 + 3 - 1 = 12, row 5 + 2 - 1 = 6.
  EXPECT_EQ(ScreenChar(12, 6), 'X');
}

TEST_F(ConsoleTest, WriteWrapsAtRegionEdgeAndLineEndScrollsAtLastRow) {
  ConClearRegion();
  ConSetRegion(1, 1, 5, 3);
  ConWrite("abcdefg");
  EXPECT_EQ(ScreenText(1, 1, 6), "abcde ");
  EXPECT_EQ(ScreenText(1, 2, 3), "fg ");
  // The cursor stands on row 2 of 3, so this line end only moves it down and nothing scrolls yet.
  ConWriteLine();
  ConAttr = 0x1F;
  ConWriteLine("3rd");  // a line end on the last row scrolls the region up
  EXPECT_EQ(ScreenText(1, 1, 5), "fg   ");
  EXPECT_EQ(ScreenText(1, 2, 5), "3rd  ");
  EXPECT_EQ(ScreenText(1, 3, 5), "     ");
  EXPECT_EQ(ScreenAttr(1, 3), 0x1F) << "the new row is blank in ConAttr";
  EXPECT_EQ(ConRow(), 3);
  ConWrite("vwxyz");  // filling the last row wraps at once, scrolling again
  EXPECT_EQ(ScreenText(1, 2, 5), "vwxyz");
  EXPECT_EQ(ConColumn(), 1);
  EXPECT_EQ(ConRow(), 3);
  EXPECT_EQ(ScreenChar(6, 1), ' ') << "cells outside the region stay";
}

TEST_F(ConsoleTest, EveryByteIsAGlyph) {
  ConClearRegion();
  // The explicit length of 8 matches the eight cells checked: no escape sequence, line end, bell
  // or backspace is acted on, so the cursor ends in column 9.
  ConWrite(std::string("\x1b[2J\r\n\a\b", 8));
  for (int c = 1; c <= 8; ++c) EXPECT_NE(ScreenChar(c, 1), ' ');
  EXPECT_EQ(ScreenChar(1, 1), 0x1B);
  EXPECT_EQ(ConColumn(), 9);
  EXPECT_EQ(ConRow(), 1);
}

TEST_F(ConsoleTest, ClearRegionBlanksInCurrentAttribute) {
  ConClearRegion();
  ConWrite("keep");
  ConSetRegion(2, 2, 4, 3);
  ConAttr = 0x4E;
  ConClearRegion();
  EXPECT_EQ(ScreenText(1, 1, 4), "keep");
  EXPECT_EQ(ScreenAttr(2, 2), 0x4E);
  EXPECT_EQ(ScreenAttr(4, 3), 0x4E);
  // The neighbours just right of and just below the region keep attribute 7, which pins its right
  // and bottom edges as inclusive.
  EXPECT_EQ(ScreenAttr(5, 3), 7);
  EXPECT_EQ(ScreenAttr(2, 4), 7);
}

TEST_F(ConsoleTest, SetForeAndBackKeepTheOtherBits) {
  struct Case { std::uint8_t before; bool fore; std::uint8_t colour; std::uint8_t after; };
  // A foreground's bit 4 becomes attribute bit 7: 27 is 0x1B, so 0x17 keeps background 1, takes B
  // and gains 0x80, giving 0x9B. Colour 3 lacks that bit, so 0x9E drops to 0x13. A background uses
  // three bits and leaves bit 7 alone: 9 counts as 1, so 0x1F stays.
  for (Case c : {Case{0x17, true, 14, 0x1E}, Case{0x17, true, 27, 0x9B}, Case{0x9E, true, 3, 0x13},
                 Case{0x9E, false, 4, 0xCE}, Case{0x1F, false, 9, 0x1F}, Case{0x0F, false, 0, 0x0F}}) {
    ConAttr = c.before;
    if (c.fore) ConSetFore(c.colour); else ConSetBack(c.colour);
    EXPECT_EQ(ConAttr, c.after) << int(c.before) << (c.fore ? " fore " : " back ") << int(c.colour);
  }
}

TEST_F(ConsoleTest, KeysComeWhole) {
  // Each extended key is a single code, so the 0 must not swallow the KeyIns after it as if it
  // were a prefix.
  backend.Feed({'a', KeyPgDn, 0, KeyIns, 'b'});
  EXPECT_EQ(ConReadKey(), 'a');
  EXPECT_EQ(ConReadKey(), KeyPgDn);
  EXPECT_EQ(ConReadKey(), 0) << "a lone zero stays a lone zero";
  EXPECT_EQ(ConReadKey(), KeyIns);
  EXPECT_EQ(ConReadKey(), 'b');
}

TEST_F(ConsoleTest, KeyWaitFlushesTheScreenFirst) {
  ConClearRegion();
  ConMoveTo(7, 3);
  // -1 tells a hook that never ran from one that ran before anything was presented, which would
  // give 0.
  int presentsAtWait = -1;
  backend.onKeyWait = [&] { presentsAtWait = backend.presents; };
  backend.Feed({'x'});
  ConReadKey();
  EXPECT_EQ(presentsAtWait, 1);
  EXPECT_EQ(backend.presentedColumn, 7);
  EXPECT_EQ(backend.presentedRow, 3);
}

TEST_F(ConsoleTest, CtrlBreakLeavesTheScreenAndEndsWith255) {
  ConClearRegion();
  ConWrite("ab");
  const ScreenMemory before = ConScreenPeek();
  backend.FeedBreak();
  EXPECT_EQ(ExitCodeOf([] { ConReadKey(); }), 255);
  EXPECT_EQ(ConScreenPeek(), before);
  // In screen mode a break adds no ^C to the cells, unlike in line mode.
  EXPECT_EQ(ScreenText(1, 1, 4), "ab  ");
}

TEST_F(ConsoleTest, RequestedBreakActsAtNextWriteInLineMode) {
  ConRequestBreak();
  EXPECT_EQ(ExitCodeOf([] { ConWrite("text"); }), 255);
  // The break is noticed before the text goes out, so only the ^C line appears.
  EXPECT_EQ(backend.lineOutput, "^C\n");
}

TEST_F(ConsoleTest, EndOfInputEndsWith255) {
  EXPECT_EQ(ExitCodeOf([] { ConReadKey(); }), 255);
}

TEST_F(ConsoleTest, TonesAndPauses) {
  ConToneOn(18);
  ConToneOn(220);
  ConPause(0);
  ConPause(100);
  ConToneOff();
  // The tone of 18 and the pause of 0 leave no event at all.
  std::vector<SoundEvent> want{{SoundEvent::Kind::ToneOn, 220},
                               {SoundEvent::Kind::Pause, 100},
                               {SoundEvent::Kind::ToneOff, 0}};
  EXPECT_EQ(backend.sounds, want);
  EXPECT_EQ(backend.CountTones(220, 100), 1);
}

TEST_F(ConsoleTest, CursorStyleKeepsItsShapeWhileHidden) {
  EXPECT_EQ(ConCursorStyle(), CursorStyle::Normal);
  ConSetCursorStyle(CursorStyle::Insert);
  ConSetCursorStyle(CursorStyle::Hidden);
  EXPECT_EQ(ConCursorStyle(), CursorStyle::Hidden);
  // Showing the cursor brings back Insert, the shape set before hiding, not Normal.
  ConShowCursor();
  EXPECT_EQ(ConCursorStyle(), CursorStyle::Insert);
  ConClearRegion();
  ConSetCursorStyle(CursorStyle::Hidden);
  ConFlush();
  EXPECT_EQ(backend.presentedCursor, CursorStyle::Hidden);
  ConInit(backend);
  EXPECT_EQ(ConCursorStyle(), CursorStyle::Normal);
}

TEST_F(ConsoleTest, FinishHandsTheScreenBackOnce) {
  ConFinish();
  EXPECT_FALSE(backend.finished) << "nothing to restore in line mode";
  ConClearRegion();
  ConFinish();
  EXPECT_TRUE(backend.finished);
}

}  // namespace
}  // namespace taltu
