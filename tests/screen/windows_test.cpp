/*
 * Checks text-mode windows by comparing the whole screen and the console state before, during and
 * after a window's life. A test typically fills the screen with a pattern, takes a snapshot, opens
 * a window through OpenWindow, which puts it on the stack that TheWindowStack returns, and looks
 * at single cells or compares snapshots with ScreenDiff. CloseWindow takes the top window off and
 * must bring back the cells and the console state found at opening, so windows close in the
 * reverse order of opening. The screen, the console state and the stack are shared by all windows,
 * which is why several tests start again with ScreenToolkitInit.
 */
#include "screen/windows.h"

#include "platform/process.h"
#include "screen_fixture.h"
#include "tests/support/window_out_of_memory.h"

namespace taltu {
namespace {

// The two frame sets of the program, as code page 437 bytes.
const std::string kDialogFrame = "\xD5\xB8\xD4\xBE\xCD\xCD\xB3\xB3()\xC3\xC4\xB4";
// Position matters in a frame set: top-left, top-right, bottom-left and bottom-right corner come
// first, the horizontal and vertical edges follow, and characters 9 and 10 are the brackets around
// a title.
const std::string kRecordFrame = "\xC9\xBB\xC8\xBC\xCD\xCD\xBA\xBA()\xC7\xC4\xB6";

using WindowTest = ScreenTest;

// The console as the application might leave it before a window opens.
void SetSomeConsoleState() {
  // Region, cursor and attribute all differ from what an open window sets, so a close that merely
  // reset them to defaults would be noticed.
  ConSetRegion(5, 3, 70, 20);
  ConMoveTo(7, 4);
  ConAttr = 0x2A;
}

// Each case goes through one full open and close. The cases differ in whether a shadow and a frame
// fit, because both change which cells have to be saved and put back.
TEST_F(WindowTest, CloseRestoresScreenAndConsoleExactly) {
  struct Case {
    // Kept as int so that the trace prints numbers; a std::uint8_t would be streamed as a
    // character. The casts at the call narrow them again.
    int x1, y1, x2, y2;
    bool shadow;
  };
  const Case cases[] = {
      {16, 4, 64, 12, true},   // a dialog, shadowed
      {1, 1, 80, 25, false},   // the record window
      {1, 1, 80, 25, true},    // full screen: no room for a shadow
      {60, 18, 78, 24, true},  // shadow reaches column 80 and row 25
      {50, 10, 79, 20, true},  // right column 79: shadow dropped
      {5, 5, 20, 25, true},    // bottom row 25: shadow dropped
      {10, 10, 12, 11, true},  // too small for a frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << ","
                                    << c.y2 << ") shadow " << c.shadow);
    FillPattern();
    SetSomeConsoleState();
    const ScreenMemory before = ScreenSnapshot();
    const ConsoleState state = CurrentConsoleState();

    OpenWindow(static_cast<std::uint8_t>(c.x1), static_cast<std::uint8_t>(c.y1),
               static_cast<std::uint8_t>(c.x2), static_cast<std::uint8_t>(c.y2), 0x3E, c.shadow,
               kDialogFrame, 0, " Title ", 0);
    // Without this check an opening that drew nothing would pass the restore check below.
    EXPECT_NE(ScreenDiff(before, ScreenSnapshot()), "");
    CloseWindow();

    EXPECT_EQ(ScreenDiff(before, ScreenSnapshot()), "");
    EXPECT_EQ(CurrentConsoleState(), state);
    EXPECT_TRUE(TheWindowStack().Empty());
  }
}

// A shadow needs two free columns to the right and one free row below. With x2 78 it ends in
// column 80 and is kept, with x2 79 it would need column 81 and is dropped; y2 24 and 25 show the
// same for the rows.
TEST_F(WindowTest, ShadowIsKeptOnlyWhereItFits) {
  struct Case {
    int x2, y2;
    bool kept;
  };
  for (const Case c : {Case{78, 10, true}, Case{79, 10, false}, Case{80, 10, false},
                       Case{40, 24, true}, Case{40, 25, false}}) {
    SCOPED_TRACE(testing::Message() << "x2 " << c.x2 << " y2 " << c.y2);
    Window window(10, 5, static_cast<std::uint8_t>(c.x2), static_cast<std::uint8_t>(c.y2), 0x1F,
                  true, kDialogFrame, 0, "", 0);
    EXPECT_EQ(window.HasShadow, c.kept);
    // The window saves the cells under its shadow too, at two bytes a cell. For x2 78 and y2 10
    // that is 7 rows of 71 columns, 994 bytes; for x2 79 the shadow is gone and 6 rows of 70
    // columns give 840.
    const std::size_t rows = static_cast<std::size_t>(c.y2 - 5 + 1) + (c.kept ? 1 : 0);
    const std::size_t columns = static_cast<std::size_t>(c.x2 - 10 + 1) + (c.kept ? 2 : 0);
    EXPECT_EQ(window.CellsSize(), rows * columns * 2);
    window.Close();
  }
}

// Window, frame and title colours are passed separately here, and every cell outside the window is
// compared as well, so a stray write anywhere on the screen fails the test.
TEST_F(WindowTest, DialogDrawsFrameTitleShadowAndTakesTheConsole) {
  FillPattern();
  const ScreenMemory before = ScreenSnapshot();
  OpenWindow(16, 4, 64, 12, 62, true, kDialogFrame, 62, " Find User ", 63);

  // Title: pad (48 - 11) div 2 = 18, "(" at column 34, text 35..45, ")" at 46.
  const std::string top = "\xD5" + std::string(17, '\xCD') + "( Find User )" +
                          std::string(17, '\xCD') + "\xB8";
  EXPECT_EQ(ScreenText(16, 4, 49), top);
  // The inside must be blanks, which shows that opening cleared the fill pattern there.
  const std::string middle = "\xB3" + std::string(47, ' ') + "\xB3";
  for (int row = 5; row <= 11; ++row) EXPECT_EQ(ScreenText(16, row, 49), middle) << "row " << row;
  EXPECT_EQ(ScreenText(16, 12, 49), "\xD4" + std::string(47, '\xCD') + "\xBE");

  for (int column = 16; column <= 64; ++column) {
    // Only the text between the brackets has the title colour; the brackets in columns 34 and 46
    // keep the frame colour.
    const bool title = column >= 35 && column <= 45;
    EXPECT_EQ(ScreenAttr(column, 4), title ? 63 : 62) << "column " << column;
    EXPECT_EQ(ScreenAttr(column, 8), 62) << "column " << column;
  }
  // Shadow: row 13 from column 18 to 64, columns 65-66 from row 5 to 13, text kept.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool inWindow = column >= 16 && column <= 64 && row >= 4 && row <= 12;
      const bool inShadow = (row == 13 && column >= 18 && column <= 66) ||
                            (column >= 65 && column <= 66 && row >= 5 && row <= 13);
      if (inWindow) continue;
      SCOPED_TRACE(testing::Message() << "cell (" << column << "," << row << ")");
      EXPECT_EQ(ScreenChar(column, row), before[CellOffset(column, row)]);
      // A shadow cell changes its attribute byte to 7 and keeps its character. The character is
      // the first byte of a cell and the attribute the second, hence the + 1.
      EXPECT_EQ(ScreenAttr(column, row), inShadow ? 7 : before[CellOffset(column, row) + 1]);
    }
  }

  EXPECT_EQ(ConAttr, 62);
  // The region lies inside the frame and is stored counting from 0, row in the high byte and
  // column in the low one. Columns 17 to 63 and rows 5 to 11 become 16 to 62 and 4 to 10, and the
  // cursor starts at 1,1 within them.
  EXPECT_EQ(CurrentConsoleState(),
            (ConsoleState{1, 1, (4 << 8) | 16, (10 << 8) | 62, 62}));
}

// The pad is (x2 - x1 - title length) div 2, and the opening bracket stands that many columns
// right of x1. A title is drawn only when the pad is at least 1 and the text is not empty.
TEST_F(WindowTest, TitlePlacement) {
  // Window (16, 4)-(64, 12): 47 columns between the corners.
  struct Case {
    std::string title;
    int open;  // column of "(", 0 when the title is not drawn
  };
  // The lengths step over the limit one by one. For 46 characters the bracket opens at 17, the
  // text fills 18 to 63 and the closing bracket lands on 64, the corner itself.
  const Case cases[] = {
      {" Find User ", 34},
      {std::string(45, 'T'), 17},  // pad (48 - 45) div 2 = 1
      {std::string(46, 'T'), 17},  // pad 1: ")" replaces the top-right corner
      {std::string(47, 'T'), 0},   // pad 0
      {std::string(60, 'T'), 0},   // negative pad
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("title length " + std::to_string(c.title.size()));
    // Three different attributes, so that the checks below can tell the frame colour on the
    // bracket from the title colour on the text.
    OpenWindow(16, 4, 64, 12, 0x1F, false, kDialogFrame, 0x1A, c.title, 0x1E);
    std::string expected = "\xD5" + std::string(47, '\xCD') + "\xB8";
    if (c.open != 0) {
      // Positions in the expected string are screen columns less 16, the window's left edge. For
      // \" Find User \" the opening bracket is at 18 and the closing one at 18 + 11 + 1 = 30,
      // which is column 46.
      const auto close = static_cast<std::size_t>(c.open - 16) + c.title.size() + 1;
      expected[static_cast<std::size_t>(c.open - 16)] = '(';
      expected.replace(static_cast<std::size_t>(c.open - 16) + 1, c.title.size(), c.title);
      expected[close] = ')';
      EXPECT_EQ(ScreenAttr(c.open + 1, 4), 0x1E);
      EXPECT_EQ(ScreenAttr(c.open, 4), 0x1A);
    }
    EXPECT_EQ(ScreenText(16, 4, 49), expected);
    CloseWindow();
  }
}

// The same title rule on a full-screen window: 31 characters give a pad of (79 - 31) div 2 = 24,
// so the brackets stand in columns 25 and 57.
TEST_F(WindowTest, RecordWindowTitleColumns) {
  OpenWindow(1, 1, 80, 25, 11, false, kRecordFrame, 1, " Taltu Time Bank Audit Utility ", 10);
  EXPECT_EQ(ScreenChar(25, 1), '(');
  EXPECT_EQ(ScreenText(26, 1, 31), " Taltu Time Bank Audit Utility ");
  EXPECT_EQ(ScreenChar(57, 1), ')');
  EXPECT_EQ(ScreenChar(1, 1), 0xC9);
  EXPECT_EQ(ScreenChar(80, 25), 0xBC);
  EXPECT_EQ(ScreenChar(1, 13), 0xBA);
  EXPECT_EQ(CurrentConsoleState(), (ConsoleState{1, 1, (1 << 8) | 1, (23 << 8) | 78, 11}));
}

TEST_F(WindowTest, SetTitleErasesTheEarlierTitleAndKeepsACopy) {
  FillPattern();
  OpenWindow(16, 4, 64, 12, 0x1F, false, kDialogFrame, 0, " A long first title ", 0);
  auto* window = TheWindowStack().Top();
  ASSERT_NE(window, nullptr);
  // The pad is (48 - 2) div 2 = 23, which puts the bracket in column 39. The longer title reached
  // further to both sides, so its remains would show in the row if the edge were not redrawn
  // first.
  window->SetTitle("Hi");
  EXPECT_EQ(ScreenText(16, 4, 49),
            "\xD5" + std::string(22, '\xCD') + "(Hi)" + std::string(21, '\xCD') + "\xB8");
  EXPECT_EQ(window->TitleText(), "Hi");
  // The argument is a temporary that is gone after this statement, so the text read back next has
  // to come from the window's own copy.
  window->SetTitle(std::string(100, 'x'));
  EXPECT_EQ(window->TitleText(), std::string(80, 'x'));  // cut to 80, not drawn
}

// Each case misses one condition for a frame: eight characters in the set, more than 3 columns,
// more than 3 rows. The title is then left out as well, and the region is not shrunk by the
// border.
TEST_F(WindowTest, WithoutFrameTheWholeRectangleIsTheRegion) {
  struct Case {
    int x1, y1, x2, y2;
    std::string frame;
  };
  const Case cases[] = {
      {10, 5, 30, 12, "\xD5\xB8\xD4\xBE\xCD\xCD\xB3"},  // 7 characters
      {10, 5, 12, 12, kDialogFrame},                    // 3 columns
      {10, 5, 30, 7, kDialogFrame},                     // 3 rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << ","
                                    << c.y2 << ") frame of " << c.frame.size());
    FillPattern();
    OpenWindow(static_cast<std::uint8_t>(c.x1), static_cast<std::uint8_t>(c.y1),
               static_cast<std::uint8_t>(c.x2), static_cast<std::uint8_t>(c.y2), 0x4F, false,
               c.frame, 0, " T ", 0);
    for (int row = c.y1; row <= c.y2; ++row) {
      EXPECT_EQ(ScreenText(c.x1, row, c.x2 - c.x1 + 1), std::string(c.x2 - c.x1 + 1, ' '))
          << "row " << row;
    }
    // Only the change to counting from 0 is applied here. The first case gives column 9 and row 4
    // as its minimum, where a framed window would have 10 and 5.
    const auto min = static_cast<std::uint16_t>(((c.y1 - 1) << 8) | (c.x1 - 1));
    const auto max = static_cast<std::uint16_t>(((c.y2 - 1) << 8) | (c.x2 - 1));
    EXPECT_EQ(CurrentConsoleState(), (ConsoleState{1, 1, min, max, 0x4F}));
    CloseWindow();
  }
}

// Eight characters are enough to draw a frame. FrameChar counts from 1 and gives 0 for positions
// beyond the end of the set.
TEST_F(WindowTest, ShortFrameSetHasZeroBrackets) {
  OpenWindow(10, 5, 30, 12, 0x1F, false, kDialogFrame.substr(0, 8), 0, "ab", 0);
  auto* window = TheWindowStack().Top();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->FrameChar(8), 0xB3);
  EXPECT_EQ(window->FrameChar(9), 0);
  EXPECT_EQ(window->FrameChar(13), 0);
  // pad (20 - 2) div 2 = 9: brackets at 19 and 22 are character 0.
  EXPECT_EQ(ScreenText(18, 5, 6), std::string("\xCD\0ab\0\xCD", 6));
}

// An attribute of 0 stands for \"same as the window\", so the edge, the brackets and the title in
// row 5 all come out as 0x5B.
TEST_F(WindowTest, ZeroFrameAndTitleAttributesMeanTheWindowColour) {
  OpenWindow(10, 5, 40, 12, 0x5B, false, kDialogFrame, 0, " T ", 0);
  for (int column = 10; column <= 40; ++column) EXPECT_EQ(ScreenAttr(column, 5), 0x5B);
  EXPECT_EQ(ScreenAttr(10, 8), 0x5B);
}

// A window with impossible corners is still put on the stack, so that each CloseWindow keeps
// matching its OpenWindow, but it holds no cells and draws nothing.
TEST_F(WindowTest, InertWindowsTouchNothing) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {30, 5, 20, 10}, {5, 10, 20, 5},   // corners swapped
      {0, 5, 20, 10},  {5, 0, 20, 10},   // column 0, row 0
      {70, 5, 81, 10}, {5, 20, 20, 26},  // beyond column 80, row 25
      {81, 5, 90, 10}, {255, 255, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << ","
                                    << c.y2 << ")");
    // Starting the console again for each case takes it out of screen mode, so the check after
    // OpenWindow shows whether opening touched the screen at all.
    ConInit(backend);
    ScreenToolkitInit();
    OpenWindow(static_cast<std::uint8_t>(c.x1), static_cast<std::uint8_t>(c.y1),
               static_cast<std::uint8_t>(c.x2), static_cast<std::uint8_t>(c.y2), 0x1F, true,
               kDialogFrame, 0, " T ", 0);
    EXPECT_FALSE(ConInScreenMode()) << "the screen was touched";

    FillPattern();
    SetSomeConsoleState();
    // Taken after the opening, so the comparison at the end covers SetTitle, SetFrame and
    // CloseWindow on the inert window.
    const ScreenMemory before = ScreenSnapshot();
    const ConsoleState state = CurrentConsoleState();
    auto* window = TheWindowStack().Top();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Cells, nullptr);
    window->SetTitle("Other");
    window->SetFrame(kRecordFrame);
    CloseWindow();
    EXPECT_TRUE(TheWindowStack().Empty());
    EXPECT_EQ(ScreenDiff(before, ScreenSnapshot()), "");
    EXPECT_EQ(CurrentConsoleState(), state);
  }
}

// The state to restore is the one found at opening; what the code inside the window did to region,
// cursor and attribute must not survive the close.
TEST_F(WindowTest, CloseRestoresConsoleStateChangedInsideTheWindow) {
  FillPattern();
  SetSomeConsoleState();
  const ConsoleState state = CurrentConsoleState();
  OpenWindow(16, 4, 64, 12, 62, true, kDialogFrame, 62, " Find User ", 63);
  ConSetRegion(20, 6, 30, 8);
  ConMoveTo(3, 2);
  ConAttr = 0x70;
  ConWrite("scribble");
  CloseWindow();
  EXPECT_EQ(CurrentConsoleState(), state);
}

TEST_F(WindowTest, NestedWindowsUncoverEachOther) {
  FillPattern();
  const ScreenMemory original = ScreenSnapshot();
  OpenWindow(10, 5, 50, 15, 0x1F, true, kDialogFrame, 0, " A ", 0);
  const ScreenMemory withA = ScreenSnapshot();
  const ConsoleState insideA = CurrentConsoleState();
  // Closing this window has to bring back A's cells, its shadow and its region, not the pattern
  // below them.
  OpenWindow(30, 10, 70, 20, 0x4E, true, kDialogFrame, 0, " B ", 0);  // overlaps A's shadow
  CloseWindow();
  EXPECT_EQ(ScreenDiff(withA, ScreenSnapshot()), "");
  EXPECT_EQ(CurrentConsoleState(), insideA);
  CloseWindow();
  EXPECT_EQ(ScreenDiff(original, ScreenSnapshot()), "");
}

// Bottom is the window opened first and Top the one opened last. They are the same with one window
// and null with none.
TEST_F(WindowTest, StackOrderAfterOpensAndCloses) {
  WindowStack& stack = TheWindowStack();
  EXPECT_EQ(stack.Bottom(), nullptr);
  EXPECT_EQ(stack.Top(), nullptr);

  OpenWindow(1, 1, 80, 25, 11, false, kRecordFrame, 1, " A ", 10);
  EXPECT_EQ(stack.Bottom(), stack.Top());
  EXPECT_EQ(stack.Top()->TitleText(), " A ");

  OpenWindow(16, 4, 64, 12, 62, true, kDialogFrame, 62, " B ", 63);
  OpenWindow(18, 5, 62, 9, 111, true, kDialogFrame, 111, " C ", 110);
  EXPECT_EQ(stack.Size(), 3u);
  EXPECT_EQ(stack.Bottom()->TitleText(), " A ");
  EXPECT_EQ(stack.Top()->TitleText(), " C ");

  CloseWindow();
  EXPECT_EQ(stack.Size(), 2u);
  EXPECT_EQ(stack.Top()->TitleText(), " B ");
  EXPECT_EQ(stack.Bottom()->TitleText(), " A ");

  CloseWindow();
  EXPECT_EQ(stack.Top(), stack.Bottom());
  EXPECT_EQ(stack.Top()->TitleText(), " A ");
  CloseWindow();
  EXPECT_EQ(stack.Top(), nullptr);
  EXPECT_EQ(stack.Bottom(), nullptr);
}

TEST_F(WindowTest, ScopedWindowClosesAtItsEndAndStaysDrawnWhenTheProgramEnds) {
  FillPattern();
  SetSomeConsoleState();
  const ScreenMemory before = ScreenSnapshot();
  const ConsoleState state = CurrentConsoleState();
  {
    const ScopedWindow window(16, 4, 64, 12, 62, true, kDialogFrame, 62, " Find User ", 63);
    EXPECT_EQ(TheWindowStack().Size(), 1u);
  }
  EXPECT_TRUE(TheWindowStack().Empty());
  EXPECT_EQ(ScreenDiff(before, ScreenSnapshot()), "");
  EXPECT_EQ(CurrentConsoleState(), state);

  // TerminateProgram leaves by throwing ProgramExit, so the ScopedWindow is destroyed during
  // unwinding. Its destructor must tell this from a normal scope end and leave the window on the
  // screen.
  EXPECT_EQ(ExitCodeOf([] {
              const ScopedWindow window(16, 4, 64, 12, 62, true, kDialogFrame, 62, " Find User ", 63);
              TerminateProgram(3);
            }),
            3);
  EXPECT_NE(ScreenDiff(before, ScreenSnapshot()), "") << "the final screen shows the window";
  EXPECT_EQ(ScreenText(16, 4, 1), "\xD5");
}

// An unmatched CloseWindow is allowed and does nothing.
TEST_F(WindowTest, CloseOnEmptyStackChangesNothing) {
  FillPattern();
  SetSomeConsoleState();
  const ScreenMemory before = ScreenSnapshot();
  const ConsoleState state = CurrentConsoleState();
  CloseWindow();
  EXPECT_EQ(ScreenDiff(before, ScreenSnapshot()), "");
  EXPECT_EQ(CurrentConsoleState(), state);
}

// ScreenToolkitInit forgets open windows without putting back the cells they covered, so the
// screen stays as it was.
TEST_F(WindowTest, ToolkitStartEmptiesTheStackWithoutDrawing) {
  FillPattern();
  OpenWindow(16, 4, 64, 12, 62, true, kDialogFrame, 62, " B ", 63);
  const ScreenMemory withWindow = ScreenSnapshot();
  ScreenToolkitInit();
  EXPECT_TRUE(TheWindowStack().Empty());
  EXPECT_EQ(ScreenDiff(withWindow, ScreenSnapshot()), "");
}

// Lets each allocation of an opening fail in turn and checks that the program ends with 203 while
// the stack stays usable.
TEST_F(WindowTest, OutOfMemoryEndsWithRunTimeError203) {
  // Allocations of one opening: its room on the stack, its cells, its title, and the
  // title's copy made while drawing it.
  for (unsigned successes = 0; successes < 4; ++successes) {
    SCOPED_TRACE(testing::Message() << "failing allocation " << successes + 1);
    ScreenToolkitInit();
    // Opened before the failure is armed, so its own allocations are not counted. With this one
    // window on the stack, Top equal to Bottom proves that the failed one was not added.
    OpenWindow(1, 1, 80, 25, 11, false, kRecordFrame, 1, " Record ", 10);
    const SimulateWindowOutOfMemory outOfMemory(successes);
    ProgramExit report;
    EXPECT_EQ(ExitCodeOf([] { OpenWindow(16, 4, 64, 12, 62, true, kDialogFrame, 62, " B ", 63); },
                         &report),
              203);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(report.stdoutReport.rfind("Runtime error 203 at ", 0), 0u) << report.stdoutReport;
    EXPECT_NE(report.stderrReport.find("out of memory"), std::string::npos);
    // The failed window never joins the stack.
    EXPECT_EQ(TheWindowStack().Top(), TheWindowStack().Bottom());
    OpenWindow(16, 4, 64, 12, 62, true, kDialogFrame, 62, " B ", 63);  // fires only once
    EXPECT_NE(TheWindowStack().Top(), TheWindowStack().Bottom());
  }
  // A failure that never fired is gone with its guard.
  ScreenToolkitInit();
  { const SimulateWindowOutOfMemory unused; }
  OpenWindow(16, 4, 64, 12, 62, true, kDialogFrame, 62, " B ", 63);
  EXPECT_FALSE(TheWindowStack().Empty());
}

}  // namespace
}  // namespace taltu
