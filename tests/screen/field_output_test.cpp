/*
 * Checks cursor shapes, padded writes, the beep and region-relative writes through what they leave
 * behind: screen memory, console state and the backend's list of sounds. The console attribute and
 * the cursor shape are shared state, so tests set them before a call and look afterwards whether
 * they survived. Text takes its colour from ConAttr unless the call brings its own attribute.
 */
#include "screen/field_output.h"

#include "screen/write_at.h"
#include "screen_fixture.h"

namespace taltu {
namespace {

using FieldOutputTest = ScreenTest;

TEST_F(FieldOutputTest, HideAndShowKeepTheShape) {
  for (CursorStyle shape : {CursorStyle::Normal, CursorStyle::Insert}) {
    SCOPED_TRACE(testing::Message() << "shape " << int(shape));
    ConSetCursorStyle(shape);
    HideCursor();
    EXPECT_EQ(ConCursorStyle(), CursorStyle::Hidden);
    // A second hide must not remember Hidden as the shape to bring back.
    HideCursor();
    EXPECT_EQ(ConCursorStyle(), CursorStyle::Hidden);
    ShowCursor();
    EXPECT_EQ(ConCursorStyle(), shape);
    ShowCursor();
    EXPECT_EQ(ConCursorStyle(), shape);
  }
}

TEST_F(FieldOutputTest, ShapesAreVisible) {
  ConSetCursorStyle(CursorStyle::Hidden);
  NormalCursor();
  EXPECT_EQ(ConCursorStyle(), CursorStyle::Normal);
  HideCursor();
  InsertCursor();
  EXPECT_EQ(ConCursorStyle(), CursorStyle::Insert);
}

TEST_F(FieldOutputTest, WritePaddedMakesTheSlotExactlyItsWidth) {
  struct Case {
    int x, width;
    std::string text;
    std::string row;  // row 3 of the screen afterwards, '.' where it was untouched
  };
  const std::string dots(80, '.');
  // Lays the part over 80 dots with x counted from 1: put(5, "abc") is four dots, abc and 73 dots.
  const auto put = [&](int x, const std::string& part) {
    std::string row = dots;
    row.replace(static_cast<std::size_t>(x - 1), part.size(), part);
    return row;
  };
  const Case cases[] = {
      {5, 3, "abcdef", put(5, "abc")},
      {5, 6, "ab", put(5, "ab    ")},
      {5, 0, "abc", dots},
      {1, 200, "abc", "abc" + std::string(77, ' ')},
      {1, 80, std::string(90, 'x'), std::string(80, 'x')},
      {5, 25, std::string(90, 'y'), put(5, std::string(25, 'y'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " width " << c.width << " text length "
                                    << c.text.size());
    ConClearRegion();
    for (int column = 1; column <= 80; ++column) PutCell(static_cast<std::uint8_t>(column), 3, '.', 7);
    ConAttr = 0x4E;
    ConSetCursorStyle(CursorStyle::Insert);
    WritePadded(static_cast<std::uint16_t>(c.x), 3, static_cast<std::uint16_t>(c.width), c.text);
    EXPECT_EQ(ScreenRowText(3), c.row);
    // Without the cut to the width, the last ten of the 90 x's would land here.
    EXPECT_EQ(ScreenRowText(4), std::string(80, ' ')) << "wrote past the slot";
    for (int column = 1; column <= 80; ++column) {
      if (c.row[static_cast<std::size_t>(column - 1)] != '.') {
        EXPECT_EQ(ScreenAttr(column, 3), 0x4E) << "column " << column;
      }
    }
    EXPECT_EQ(ConCursorStyle(), CursorStyle::Insert) << "shape lost";
    // A slot of width zero writes nothing but still leaves the cursor at x.
    if (c.width == 0) {
      EXPECT_EQ(ConColumn(), c.x);
    }
  }
}

TEST_F(FieldOutputTest, WritePaddedAttrColoursTheSlotAndRestoresTheAttribute) {
  struct Case {
    std::uint8_t current;
    std::uint16_t attr;
    std::uint8_t written;
  };
  // In the last case 0x401E gives foreground 0x0E, background 0x40 from the top four bits, and
  // blink 0x80 because bits 4-7 are not zero: together 0xCE.
  const Case cases[] = {
      {0x0F, 0x000F, 0x0F},  // the program's white on black: as WritePadded
      {0x3E, 0x003E, 0x8E},  // any higher bit selects blink; background black
      {0x07, 0x401E, 0xCE},  // background from bits 12-15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "attr " << c.attr);
    ConClearRegion();
    ConAttr = c.current;
    WritePaddedAttr(2, 2, 4, c.attr, "ab");
    EXPECT_EQ(ScreenText(2, 2, 4), "ab  ");
    for (int column = 2; column <= 5; ++column) EXPECT_EQ(ScreenAttr(column, 2), c.written);
    EXPECT_EQ(ConAttr, c.current);
  }
}

// The events are compared as a whole list, so a tone left on or an extra sound fails too.
TEST_F(FieldOutputTest, FieldBeepIs220HertzFor200Milliseconds) {
  FieldBeep();
  EXPECT_EQ(backend.sounds,
            (std::vector<SoundEvent>{{SoundEvent::Kind::ToneOn, 220},
                                     {SoundEvent::Kind::Pause, 200},
                                     {SoundEvent::Kind::ToneOff, 0}}));
}

TEST_F(FieldOutputTest, WriteAtHelpersWriteInTheRegion) {
  ConClearRegion();
  ConSetRegion(11, 6, 40, 10);
  ConAttr = 0x1E;
  WriteAt("hello", 3, 2);
  EXPECT_EQ(ScreenText(13, 7, 5), "hello");
  EXPECT_EQ(ScreenAttr(13, 7), 0x1E);

  // The second argument is a least width, not a limit: 65535 keeps its five digits in a width of
  // 3, while 42 in a width of 5 gets three leading spaces.
  WriteIntAt(65535, 3, 1, 1);
  EXPECT_EQ(ScreenText(11, 6, 5), "65535");
  WriteIntAt(42, 5, 1, 3);
  EXPECT_EQ(ScreenText(11, 8, 5), "   42");
  WriteLongAt(-5, 4, 1, 4);
  EXPECT_EQ(ScreenText(11, 9, 4), "  -5");

  WriteYesNoAt(true, 1, 5);
  WriteYesNoAt(false, 1, 5);
  EXPECT_EQ(ScreenText(11, 10, 3), "Nos");  // callers blank the area first

  // Outside the region: the text goes where the cursor already is.
  ConMoveTo(20, 1);
  // The region is 30 columns wide, so column 31 does not move the cursor; region column 20 is
  // screen column 11 + 20 - 1 = 30.
  WriteAt("xy", 31, 1);
  EXPECT_EQ(ScreenText(30, 6, 2), "xy");
}

}  // namespace
}  // namespace taltu
