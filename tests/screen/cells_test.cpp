/*
 * Checks single-cell writes, rectangle save and restore, and window shadows by comparing whole
 * screens, so a stray write to a cell the test never named still fails. The usual course is to
 * fill or clear the screen, take a snapshot, call one routine, then compare with a copy patched by
 * hand; an empty ScreenDiff result stands for equal screens. Screen memory holds two bytes a cell,
 * character then attribute, row by row.
 */
#include "screen/cells.h"

#include <set>
#include <utility>

#include "screen_fixture.h"

namespace taltu {
namespace {

using CellsTest = ScreenTest;
using Cell = std::pair<int, int>;  // column, row

// SetUp has already started the toolkit once, so the second call here also shows that a repeated
// start stays out of screen mode.
TEST_F(CellsTest, ToolkitStartDrawsNothing) {
  EXPECT_FALSE(ConInScreenMode());
  ScreenToolkitInit();
  EXPECT_FALSE(ConInScreenMode());
}

TEST_F(CellsTest, PutCellChangesOnlyItsCell) {
  ConClearRegion();
  ConSetRegion(3, 2, 60, 20);
  ConMoveTo(5, 3);
  ConAttr = 0x1F;
  const ConsoleState before = CurrentConsoleState();
  const ScreenMemory screen = ScreenSnapshot();

  // The coordinates are the screen's, not the region's: column 40, row 10 lies at (9 * 80 + 39) *
  // 2 = 1518, with its attribute at 1519.
  PutCell(40, 10, 'X', 0x4E);
  EXPECT_EQ(CurrentConsoleState(), before);
  ScreenMemory expected = screen;
  expected[(9 * 80 + 39) * 2] = 'X';
  expected[(9 * 80 + 39) * 2 + 1] = 0x4E;
  EXPECT_EQ(ScreenDiff(expected, ScreenSnapshot()), "");

  // Console text goes on at the old cursor, in the old attribute.
  ConWrite("ab");
  // Region column 5, row 3 in a region that starts at (3, 2) is screen column 3 + 5 - 1 = 7, row 2
  // + 3 - 1 = 4.
  EXPECT_EQ(ScreenText(7, 4, 2), "ab");
  EXPECT_EQ(ScreenAttr(7, 4), 0x1F);
}

TEST_F(CellsTest, SaveCopiesRowsPackedAndRestorePutsThemBack) {
  FillPattern();
  const ScreenMemory original = ScreenSnapshot();
  std::vector<std::uint8_t> buffer(3 * 4 * 2 + 2, 0xEE);  // two sentinel bytes
  SaveRegion(3, 2, 6, 4, buffer);

  std::vector<std::uint8_t> expected;
  for (int row = 2; row <= 4; ++row) {
    for (int column = 3; column <= 6; ++column) {
      expected.push_back(ScreenChar(column, row));
      expected.push_back(ScreenAttr(column, row));
    }
  }
  expected.push_back(0xEE);
  expected.push_back(0xEE);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(ScreenDiff(original, ScreenSnapshot()), "");

  // Clearing first matters: restoring over the unchanged pattern would pass even if nothing were
  // copied.
  ConClearRegion();
  const ScreenMemory blank = ScreenSnapshot();
  RestoreRegion(3, 2, 6, 4, buffer);
  ScreenMemory want = blank;
  for (int row = 2; row <= 4; ++row) {
    for (int column = 3; column <= 6; ++column) {
      const std::size_t at = CellOffset(column, row);
      want[at] = original[at];
      want[at + 1] = original[at + 1];
    }
  }
  EXPECT_EQ(ScreenDiff(want, ScreenSnapshot()), "");
}

TEST_F(CellsTest, DegenerateRectangles) {
  FillPattern();
  const ScreenMemory original = ScreenSnapshot();

  std::vector<std::uint8_t> one(4, 0xEE);
  SaveRegion(80, 25, 80, 25, one);
  EXPECT_EQ(one, (std::vector<std::uint8_t>{ScreenChar(80, 25), ScreenAttr(80, 25), 0xEE, 0xEE}));

  std::vector<std::uint8_t> untouched(8, 0xEE);
  SaveRegion(3, 5, 6, 4, untouched);  // y1 > y2
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(8, 0xEE));
  RestoreRegion(3, 5, 6, 4, untouched);
  EXPECT_EQ(ScreenDiff(original, ScreenSnapshot()), "");
}

// FillPattern avoids kShadowAttr, so each cell found here was shaded after the fill.
std::set<Cell> ShadedCells() {
  std::set<Cell> cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (ScreenAttr(column, row) == kShadowAttr) cells.insert({column, row});
    }
  }
  return cells;
}

// Both ends are inclusive, and the order is x1, x2, y1, y2, unlike the x1, y1, x2, y2 of Case.
std::set<Cell> Strip(int x1, int x2, int y1, int y2) {
  std::set<Cell> cells;
  for (int row = y1; row <= y2; ++row) {
    for (int column = x1; column <= x2; ++column) cells.insert({column, row});
  }
  return cells;
}

std::set<Cell> Union(std::set<Cell> a, const std::set<Cell>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

TEST_F(CellsTest, ShadowStripsAndScreenEdges) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<Cell> shaded;
  };
  const Case cases[] = {
      // Bottom strip row 13 columns 12..30, right strip columns 31-32 rows 6..13.
      {10, 5, 30, 12, Union(Strip(12, 30, 13, 13), Strip(31, 32, 6, 13))},
      // Bottom row 24: right strip down to row 25, no bottom strip.
      {10, 5, 30, 24, Strip(31, 32, 6, 25)},
      // Right column 78: the right strip fills columns 79 and 80.
      {60, 3, 78, 10, Union(Strip(62, 78, 11, 11), Strip(79, 80, 4, 11))},
      // Right column 79 or 80: no right strip; the bottom strip still runs x1+2..x2.
      {60, 3, 79, 10, Strip(62, 79, 11, 11)},
      {60, 3, 80, 10, Strip(62, 80, 11, 11)},
      // Neither strip.
      {60, 3, 80, 24, {}},
      {60, 3, 79, 25, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << ","
                                    << c.y2 << ")");
    // Needed for every case: the shadow left by the previous window would otherwise be counted
    // too.
    FillPattern();
    const ScreenMemory before = ScreenSnapshot();
    PaintShadow(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
    EXPECT_EQ(ShadedCells(), c.shaded);
    // Characters stay readable under the shadow.
    for (std::size_t at = 0; at < before.size(); at += 2) {
      // The loop visits even offsets, which hold characters; the attributes between them are
      // expected to change.
      ASSERT_EQ(ScreenSnapshot()[at], before[at]) << "character changed at byte " << at;
    }
  }
}

}  // namespace
}  // namespace taltu
