// The renderer judged by what a terminal would show: a small emulator replays its output
// and must end with exactly the PC screen, meeting no control byte it does not expect.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437_utf8.h"
#include "platform/terminal/attribute_style.h"
#include "platform/terminal/screen_renderer.h"
#include "tests/platform/printable_bytes.h"

namespace taltu {
namespace {

// An 80 x 25 terminal with auto-margins and a pending wrap at the last column, that
// understands only what the renderer may send: CUP, CUF, CUB, ED 2, SGR, cursor
// visibility and shape, CR, LF, line-drawing shifts, printable text (UTF-8 or ASCII).
struct MiniTerminal {
  // Colours are kept as raw SGR numbers, such as 97 or 44, and 0 means none was set since the last
  // reset. ExpectShows compares them directly with the numbers in TerminalStyle.
  struct Cell {
    std::string glyph = " ";
    int fg = 0, bg = 0;
    bool bold = false, underline = false, reverse = false, blink = false, lineDrawing = false;
  };
  std::vector<Cell> cells = std::vector<Cell>(80 * 25);
  // Both count from 1, as CUP does, so the index into the row-by-row cells is (row - 1) * 80 + col
  // - 1.
  int col = 1, row = 1;
  // Set once column 80 is written: col stays at 80 and the wrap happens when the next glyph
  // arrives, unless CUP, CR or LF clears it first.
  bool pendingWrap = false;
  Cell pen;
  bool lineDrawing = false;
  bool cursorVisible = true;
  int cursorShape = -1;
  // Errors pile up and are never cleared, so one bad byte fails the next ExpectShows and all later
  // ones on the same terminal.
  std::string errors;

  void Fail(const std::string& what) { errors += what + "; "; }

  // The added ";" flushes the last number, and an empty parameter counts as 0: "0;97;44" gives 0,
  // 97, 44, while "" gives a lone 0, a reset.
  void Sgr(const std::string& params) {
    std::vector<int> values;
    std::string cur;
    for (char ch : params + ";") {
      if (ch == ';') {
        values.push_back(cur.empty() ? 0 : std::stoi(cur));
        cur.clear();
      } else {
        cur.push_back(ch);
      }
    }
    for (int v : values) {
      if (v == 0) {
        // The line-drawing shift is not an SGR attribute, so a reset must not touch it.
        const bool keep = pen.lineDrawing;
        pen = Cell{};
        pen.lineDrawing = keep;
      } else if (v == 1) pen.bold = true;
      else if (v == 4) pen.underline = true;
      else if (v == 5) pen.blink = true;
      else if (v == 7) pen.reverse = true;
      else if (v == 22) pen.bold = false;
      else if (v == 25) pen.blink = false;
      else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) pen.fg = v;
      else if (v >= 40 && v <= 47) pen.bg = v;
      else Fail("SGR " + std::to_string(v));
    }
  }

  void Put(const std::string& glyph) {
    if (pendingWrap) {
      // Wrapping from the last row would scroll the whole picture up by one line, so it is an
      // error and the glyph is not stored.
      if (row == 25) {
        Fail("scrolled");
        return;
      }
      col = 1;
      ++row;
      pendingWrap = false;
    }
    Cell& c = cells[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
    // The whole pen is copied first and the glyph set after it; the other way round the pen's own
    // blank would overwrite the glyph.
    c = pen;
    c.glyph = glyph;
    c.lineDrawing = lineDrawing;
    if (col == 80) pendingWrap = true;
    else ++col;
  }

  // Pen, position and shifts carry over from call to call, but an escape sequence must lie whole
  // within one call: one cut at the end is reported as unfinished.
  void Feed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        // The character set shifts have no '[', so they must be recognised before the CSI check
        // below, which would report them as a bare ESC.
        if (i + 2 < s.size() + 1 && s.substr(i, 3) == "\x1b(0") {
          lineDrawing = true;
          i += 3;
          continue;
        }
        if (s.substr(i, 3) == "\x1b(B") {
          lineDrawing = false;
          i += 3;
          continue;
        }
        if (i + 1 >= s.size() || s[i + 1] != '[') {
          Fail("bare ESC");
          ++i;
          continue;
        }
        // The space is accepted for the cursor shape sequence, where it stands between the number
        // and the final 'q', and '?' for private modes such as ?25.
        std::size_t j = i + 2;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?' || s[j] == ' ')) ++j;
        if (j >= s.size()) {
          Fail("unfinished CSI");
          return;
        }
        const std::string params(s.substr(i + 2, j - i - 2));
        const char final = s[j];
        i = j + 1;
        // A missing count means the default, so ESC [ C moves by 1 and ESC [ 3 D by 3.
        auto number = [&](int dflt) { return params.empty() ? dflt : std::stoi(params); };
        switch (final) {
          case 'H': {
            // "12;40" gives row 12, column 40; a missing row or column is 1, so a bare ESC [ H
            // goes to the top left.
            const auto semi = params.find(';');
            row = params.empty() ? 1 : std::stoi(params.substr(0, semi));
            col = semi == std::string::npos ? 1 : std::stoi(params.substr(semi + 1));
            if (row < 1 || row > 25 || col < 1 || col > 80) Fail("CUP out of screen " + params);
            pendingWrap = false;
            break;
          }
          case 'C':
            // Where a relative move starts from while a wrap is pending differs between terminals,
            // so the renderer must use an absolute move or CR there.
            if (pendingWrap) Fail("CUF while waiting to wrap");
            col += number(1);
            if (col > 80) Fail("CUF past the edge");
            break;
          case 'D':
            if (pendingWrap) Fail("CUB while waiting to wrap");
            col -= number(1);
            if (col < 1) Fail("CUB past the edge");
            break;
          case 'J':
            if (params != "2") Fail("ED " + params);
            // Erasing leaves the cursor and the pen as they were, so the renderer still has to
            // position itself afterwards.
            for (Cell& c : cells) c = Cell{};
            break;
          case 'm': Sgr(params); break;
          case 'l':
            if (params == "?25") cursorVisible = false;
            else Fail("reset mode " + params);
            break;
          case 'h':
            if (params == "?25") cursorVisible = true;
            else Fail("set mode " + params);
            break;
          // stoi stops at the space, so "3 " reads as 3.
          case 'q': cursorShape = std::stoi(params); break;
          default: Fail(std::string("CSI final ") + final);
        }
        continue;
      }
      if (b == '\r') {
        col = 1;
        pendingWrap = false;
        ++i;
        continue;
      }
      if (b == '\n') {
        // The column is kept, as on a terminal in raw output mode; on row 25 a line feed would
        // scroll.
        if (row == 25) Fail("line feed on the last row");
        else ++row;
        pendingWrap = false;
        ++i;
        continue;
      }
      if (b < 0x20 || b == 0x7F) {
        Fail("control byte " + std::to_string(b));
        ++i;
        continue;
      }
      // The lead byte alone gives the length: 0xC3 starts two bytes, 0xE2 three. The whole
      // character then fills one cell.
      std::size_t len = 1;
      if (b >= 0xF0) len = 4;
      else if (b >= 0xE0) len = 3;
      else if (b >= 0xC0) len = 2;
      else if (b >= 0x80) Fail("stray continuation byte");
      if (len == 2 && i + 1 < s.size()) {
        // A terminal may obey C1 controls even when they come as UTF-8: C2 9B decodes to (2 << 6)
        // | 0x1B = 0x9B, the one-byte CSI.
        const char32_t cp = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        if (cp >= 0x80 && cp < 0xA0) Fail("C1 control " + std::to_string(cp));
      }
      Put(std::string(s.substr(i, len)));
      i += len;
    }
  }

  const Cell& At(int c, int r) const { return cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)]; }
};

// The expected glyph comes from the conversion table itself, so ExpectShows cannot notice a wrong
// table entry; the literal glyphs in EveryByteIsAGlyphNeverAControl pin some of them.
std::string Utf8Glyph(std::uint8_t byte) {
  std::string s;
  AppendUtf8(s, Cp437ToUnicode(byte));
  return s;
}

// Column and row count from 1; the character byte comes first and its attribute right after it.
void SetCell(ScreenMemory& screen, int column, int row, std::uint8_t ch, std::uint8_t attr) {
  const std::size_t i = CellOffset(column, row);
  screen[i] = ch;
  screen[i + 1] = attr;
}

// Zeroed memory would not do as a blank screen: its attribute is 0x00, not the grey on black of
// 0x07.
ScreenMemory Blank(std::uint8_t attr = 0x07) {
  ScreenMemory s{};
  for (std::size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = attr;
  }
  return s;
}

// Every cell as the renderer promises to show it.
void ExpectShows(const MiniTerminal& term, const ScreenMemory& screen, bool mono, const std::string& context) {
  // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on to
  // its next step.
  ASSERT_EQ(term.errors, "") << context;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const std::size_t i = CellOffset(c, r);
      const MiniTerminal::Cell& cell = term.At(c, r);
      // The wanted style comes from StyleForAttribute, so this checks what was sent, not the
      // colour mapping; ColourTableFollowsThePcOrder checks that against literals.
      const TerminalStyle want = StyleForAttribute(screen[i + 1], mono);
      ASSERT_EQ(cell.glyph, Utf8Glyph(screen[i])) << "cell " << c << "," << r << " " << context;
      ASSERT_TRUE(cell.fg == want.foreground && cell.bg == want.background && cell.bold == want.bold &&
                  cell.underline == want.underline && cell.reverse == want.reverse && cell.blink == want.blink)
          << "attribute of cell " << c << "," << r << " (" << int(screen[i + 1]) << ") " << context;
    }
  }
}

// UTF-8 and colour are the defaults of RenderOptions. The three shapes differ, so a test can tell
// which one was sent.
RenderOptions Utf8Colour() {
  RenderOptions o;
  o.caps.cursorBlock = "\x1b[1 q";
  o.caps.cursorUnderline = "\x1b[3 q";
  o.caps.cursorDefault = "\x1b[2 q";
  return o;
}

constexpr CursorStyle kHidden = CursorStyle::Hidden;

TEST(TerminalRenderer, RandomScreensAndChangesShowExactlyThePcScreen) {
  for (bool mono : {false, true}) {
    // Fixed seeds make a failure repeatable, and the raw generator output with % gives the same
    // numbers on any standard library, which the distributions do not promise.
    std::mt19937 rng(mono ? 7 : 11);
    RenderOptions options = Utf8Colour();
    options.mono = mono;
    // Renderer and terminal live through all rounds, so a wrong belief of the renderer about pen,
    // position or contents shows up in a later frame.
    ScreenRenderer renderer(options);
    MiniTerminal term;
    ScreenMemory screen{};
    for (auto& b : screen) b = static_cast<std::uint8_t>(rng());  // every byte, hostile ones too
    term.Feed(renderer.Render(screen, 5, 5, CursorStyle::Normal));
    ExpectShows(term, screen, mono, "first paint");
    for (int round = 0; round < 200; ++round) {
      // Every tenth round, the first included, changes much of the screen; the others change 0 to
      // 11 cells, where jumps and gaps matter.
      const int changes = round % 10 == 0 ? 1500 : static_cast<int>(rng() % 12);
      for (int k = 0; k < changes; ++k) {
        // An even offset from 0 to 3998 is a character byte; its attribute follows at the next odd
        // one.
        const auto i = static_cast<std::size_t>(rng() % 2000) * 2;
        screen[i] = static_cast<std::uint8_t>(rng());
        screen[i + 1] = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng()) : screen[i + 1];
      }
      const int column = 1 + static_cast<int>(rng() % 80), row = 1 + static_cast<int>(rng() % 25);
      const std::string out = renderer.Render(screen, column, row, rng() % 4 == 0 ? kHidden : CursorStyle::Normal);
      term.Feed(out);
      ExpectShows(term, screen, mono, "round " + std::to_string(round));
      // With the cursor hidden the renderer may leave it wherever the last cell was written.
      if (term.cursorVisible) {
        ASSERT_EQ(term.col, column) << "round " << round;
        ASSERT_EQ(term.row, row) << "round " << round;
      }
    }
  }
}

TEST(TerminalRenderer, OneChangedCellSendsOneCell) {
  ScreenRenderer renderer(Utf8Colour());
  ScreenMemory screen = Blank(0x1F);
  renderer.Render(screen, 1, 1, kHidden);
  EXPECT_EQ(renderer.Render(screen, 1, 1, kHidden), "") << "nothing changed, nothing sent";

  SetCell(screen, 40, 12, 'X', 0x1F);
  EXPECT_EQ(Printable(renderer.Render(screen, 1, 1, kHidden)), "\\e[12;40HX");

  // A new attribute costs only the parts that changed.
  SetCell(screen, 41, 12, 'Y', 0x1E);
  // After X in column 40 the cursor already stands at 41, so no move is sent. 0x1F to 0x1E changes
  // the foreground from 97 to 93 and keeps background 44.
  EXPECT_EQ(Printable(renderer.Render(screen, 1, 1, kHidden)), "\\e[93mY");

  // A short gap is cheaper to send again than to jump over.
  SetCell(screen, 43, 12, 'Z', 0x1E);
  SetCell(screen, 42, 12, ' ', 0x1E);
  // These two frames give columns 42 to 44 the pen's attribute and leave the cursor at column 45.
  renderer.Render(screen, 1, 1, kHidden);
  SetCell(screen, 44, 12, ' ', 0x1E);
  renderer.Render(screen, 1, 1, kHidden);
  SetCell(screen, 45, 12, 'W', 0x1E);
  SetCell(screen, 42, 12, 'V', 0x1E);
  // From 45 back 3 to 42 for V; then the unchanged Z and blank are sent again, two bytes where a
  // jump of ESC [ 2 C takes four, and W follows.
  EXPECT_EQ(Printable(renderer.Render(screen, 1, 1, kHidden)), "\\e[3DVZ W");
}

TEST(TerminalRenderer, BottomRightCellIsFollowedByAnAbsoluteMove) {
  ScreenRenderer renderer(Utf8Colour());
  ScreenMemory screen = Blank();
  renderer.Render(screen, 1, 1, kHidden);
  SetCell(screen, 80, 25, '#', 0x07);
  // Writing # leaves a wrap pending in the corner, so the position is sent again although the
  // cursor should stand in that very cell.
  EXPECT_EQ(Printable(renderer.Render(screen, 80, 25, CursorStyle::Normal)), "\\e[25;80H#\\e[?25h\\e[3 q\\e[25;80H");
  SetCell(screen, 80, 25, '*', 0x07);
  SetCell(screen, 1, 1, '*', 0x07);
  EXPECT_EQ(Printable(renderer.Render(screen, 2, 1, CursorStyle::Normal)), "\\e[H*\\e[25;80H*\\e[1;2H");
}

TEST(TerminalRenderer, ColourTableFollowsThePcOrder) {
  struct Case {
    std::uint8_t attribute;
    const char* colour;
    const char* mono;
  };
  // The PC counts blue as 1 and red as 4, SGR the reverse: 0x01 gives 34 and 0x04 gives 31. In
  // 0x1F, foreground 15 gives 97 and background 1 gives 44. Bit 7 is blink, so 0x87 is blinking 37
  // on 40.
  const Case cases[] = {
      {0x07, "\\e[0;37;40m", "\\e[0m"},       {0x01, "\\e[0;34;40m", "\\e[0;4m"},
      {0x02, "\\e[0;32;40m", "\\e[0m"},       {0x03, "\\e[0;36;40m", "\\e[0m"},
      {0x04, "\\e[0;31;40m", "\\e[0m"},       {0x05, "\\e[0;35;40m", "\\e[0m"},
      {0x06, "\\e[0;33;40m", "\\e[0m"},       {0x08, "\\e[0;90;40m", "\\e[0;1m"},
      {0x09, "\\e[0;94;40m", "\\e[0;1;4m"},     {0x0E, "\\e[0;93;40m", "\\e[0;1m"},
      {0x0F, "\\e[0;97;40m", "\\e[0;1m"},     {0x1F, "\\e[0;97;44m", "\\e[0;1m"},
      {0x4F, "\\e[0;97;41m", "\\e[0;1m"},     {0x70, "\\e[0;30;47m", "\\e[0;7m"},
      {0x30, "\\e[0;30;46m", "\\e[0;7m"},     {0x6E, "\\e[0;93;43m", "\\e[0;1m"},
      {0x87, "\\e[0;5;37;40m", "\\e[0;5m"},   {0xF0, "\\e[0;5;30;47m", "\\e[0;5;7m"},
  };
  for (const Case& c : cases) {
    // A null previous style means the terminal's state is unknown, so the sequence starts with a
    // reset and names the full style.
    EXPECT_EQ(Printable(SgrTransition(nullptr, StyleForAttribute(c.attribute, false))), c.colour)
        << "attribute " << int(c.attribute);
    EXPECT_EQ(Printable(SgrTransition(nullptr, StyleForAttribute(c.attribute, true))), c.mono)
        << "mono attribute " << int(c.attribute);
  }
  // Switching blink off needs a reset; switching colours does not.
  const TerminalStyle blinking = StyleForAttribute(0x87, false);
  const TerminalStyle plain = StyleForAttribute(0x07, false);
  const TerminalStyle white = StyleForAttribute(0x0F, false);
  // The reset also drops the colours, so 37 and 40 are sent again though both styles share them.
  EXPECT_EQ(Printable(SgrTransition(&blinking, plain)), "\\e[0;37;40m");
  EXPECT_EQ(Printable(SgrTransition(&plain, white)), "\\e[97m");
  // The Linux console shows 90-97 by turning bold on, which 30-37 alone leaves on: grey
  // after white would stay white there.
  EXPECT_EQ(Printable(SgrTransition(&white, plain)), "\\e[22;37m");
  // Both foregrounds are bright, so bold may stay on and no 22 is needed.
  EXPECT_EQ(Printable(SgrTransition(&white, StyleForAttribute(0x0E, false))), "\\e[93m");
}

TEST(TerminalRenderer, EveryByteIsAGlyphNeverAControl) {
  // Each byte alone, so a failure names it.
  for (int b = 0; b < 256; ++b) {
    if (b == ' ') continue;  // the blank screen already shows it
    for (bool utf8 : {true, false}) {
      RenderOptions options = Utf8Colour();
      options.utf8 = utf8;
      ScreenRenderer renderer(options);
      ScreenMemory screen = Blank();
      renderer.Render(screen, 1, 1, kHidden);
      // Byte 0x00 looks like the blank already there but must still be sent: the frame is compared
      // by bytes, not by glyphs.
      SetCell(screen, 10, 10, static_cast<std::uint8_t>(b), 0x07);
      const std::string out = renderer.Render(screen, 1, 1, kHidden);
      // The attribute is unchanged, so the output is the move to 10,10 followed by the glyph
      // alone; cutting off the move's length leaves just the glyph.
      const std::string glyph = out.substr(std::string("\x1b[10;10H").size());
      ASSERT_FALSE(glyph.empty()) << "byte " << b;
      for (char ch : glyph) {
        // Plain char may be signed, and a UTF-8 byte such as 0xE2 would then compare as negative.
        const auto u = static_cast<unsigned char>(ch);
        ASSERT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b << " sent as " << Printable(out);
        if (!utf8) {
          ASSERT_LT(u, 0x7F) << "byte " << b << " sent as " << Printable(out);
        }
      }
    }
  }
  EXPECT_EQ(Utf8Glyph(0x1B), "←");
  EXPECT_EQ(Utf8Glyph(0x00), " ");
  EXPECT_EQ(Utf8Glyph(0x9B), "¢");
  EXPECT_EQ(Utf8Glyph(0x7F), "⌂");
  EXPECT_EQ(Utf8Glyph(0xC9), "╔");
}

TEST(TerminalRenderer, WithoutUtf8LinesUseTheLineDrawingSetOrAscii) {
  ScreenMemory screen = Blank();
  // Two double corners with a double line between them, a letter, a single vertical line and an
  // accented e: the last has neither a line-drawing nor an ASCII form of its own and falls back to
  // 'e'.
  const std::uint8_t box[] = {0xC9, 0xCD, 0xBB, 'a', 0xB3, 0x82};
  for (int i = 0; i < 6; ++i) SetCell(screen, 1 + i, 1, box[i], 0x07);

  RenderOptions ascii = Utf8Colour();
  ascii.utf8 = false;
  ScreenRenderer plain(ascii);
  const std::string asciiOut = plain.Render(screen, 1, 1, kHidden);
  EXPECT_NE(asciiOut.find("+=+a|e"), std::string::npos) << Printable(asciiOut);

  RenderOptions acs = ascii;
  acs.caps.lineDrawingOn = "\x1b(0";
  acs.caps.lineDrawingOff = "\x1b(B";
  acs.caps.lineDrawingSetUp = "\x1b)0";
  // The table is indexed by the VT100 line-drawing letter; here each letter stands for itself, as
  // on xterm.
  for (char c : std::string("lkmjqxtuvwn")) acs.caps.lineDrawing[static_cast<unsigned char>(c)] = c;
  ScreenRenderer lines(acs);
  const std::string acsOut = lines.Render(screen, 1, 1, kHidden);
  EXPECT_EQ(acsOut.find("\x1b)0"), 0u) << "the set is made available first: " << Printable(acsOut);
  // Double lines become the single l, q and k. The set is switched off before the letter 'a', on
  // again for x, and off before 'e', which would otherwise show as graphics.
  EXPECT_NE(acsOut.find("\x1b(0lqk\x1b(Ba\x1b(0x\x1b(Be"), std::string::npos) << Printable(acsOut);
  // Line drawing is never left on after a frame's cells... nor at the end.
  const std::string end = lines.Finish(screen);
  EXPECT_EQ(end.find("\x1b(0"), std::string::npos) << Printable(end);
}

TEST(TerminalRenderer, CursorFollowsItsStyle) {
  ScreenRenderer renderer(Utf8Colour());
  ScreenMemory screen = Blank();
  const std::string first = renderer.Render(screen, 10, 5, CursorStyle::Normal);  // underline
  EXPECT_NE(first.find("\x1b[?25h\x1b[3 q\x1b[5;10H"), std::string::npos) << Printable(first);
  EXPECT_EQ(Printable(renderer.Render(screen, 10, 5, CursorStyle::Insert)), "\\e[1 q");  // block
  EXPECT_EQ(Printable(renderer.Render(screen, 10, 5, CursorStyle::Insert)), "");        // still a block
  EXPECT_EQ(Printable(renderer.Render(screen, 10, 5, CursorStyle::Hidden)), "\\e[?25l");
  // The final blank is the move from column 10 to 11: sending the cell there again takes one byte,
  // a cursor move three.
  EXPECT_EQ(Printable(renderer.Render(screen, 11, 5, CursorStyle::Normal)), "\\e[?25h\\e[3 q ");

  // Without a cursor-shape capability only visibility and position are sent.
  ScreenRenderer noShape{RenderOptions{}};
  const std::string out = noShape.Render(screen, 3, 3, CursorStyle::Insert);
  // The blank screen holds no letter q, so " q" could come only from a shape sequence.
  EXPECT_EQ(out.find(" q"), std::string::npos) << Printable(out);
}

TEST(TerminalRenderer, FinishRestoresAndStandsBelowTheLastNonBlankRow) {
  struct Case {
    int textRow;  // 0: the screen is blank
    const char* tail;
  };
  // The cursor ends on the row below the text, 3 giving 4. After text on row 25 there is none, so
  // a line feed on that row scrolls the screen to make room.
  const Case cases[] = {{0, "\\e[H"}, {1, "\\e[2;1H"}, {3, "\\e[4;1H"}, {24, "\\e[25;1H"}, {25, "\\e[25;1H\\xa"}};
  for (const Case& c : cases) {
    ScreenRenderer renderer(Utf8Colour());
    ScreenMemory screen = Blank();
    renderer.Render(screen, 1, 1, CursorStyle::Insert);  // the shape was changed: it must be put back
    // Set after the last Render, so Finish must judge the rows by the screen it is given, not by
    // the frame already shown.
    if (c.textRow != 0) SetCell(screen, 5, c.textRow, 'x', 0x07);
    const std::string out = Printable(renderer.Finish(screen));
    const std::string tail = std::string("\\e[0m\\e[2 q\\e[?25h") + c.tail;
    // Without this check a shorter output would make the unsigned subtraction below wrap around.
    ASSERT_GE(out.size(), tail.size()) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << "text on row " << c.textRow;
  }
  // A coloured blank counts as drawn; and an untouched shape is left alone.
  ScreenRenderer renderer{RenderOptions{}};
  ScreenMemory screen = Blank();
  SetCell(screen, 1, 7, ' ', 0x17);
  renderer.Render(screen, 1, 1, CursorStyle::Normal);
  // Finding it at offset 0 shows that nothing comes before it: the frame is already drawn, and
  // without shape capabilities none is restored.
  EXPECT_EQ(Printable(renderer.Finish(screen)).find("\\e[0m\\e[?25h\\e[8;1H"), 0u);
}

TEST(TerminalRenderer, InvalidateRepaintsEverything) {
  ScreenRenderer renderer(Utf8Colour());
  ScreenMemory screen = Blank(0x1F);
  SetCell(screen, 3, 3, 'Q', 0x4E);
  renderer.Render(screen, 1, 1, CursorStyle::Normal);
  // The same screen is rendered again below; without this call the renderer would find no
  // difference and send no cells.
  renderer.Invalidate();
  MiniTerminal term;
  // The new terminal also has a default pen, so a skipped cell, or colours the renderer wrongly
  // thinks are still set, fail the comparison.
  for (auto& c : term.cells) c.glyph = "?";  // whatever the terminal showed after a resize
  term.Feed(renderer.Render(screen, 1, 1, CursorStyle::Normal));
  ExpectShows(term, screen, false, "after invalidate");
}

}  // namespace
}  // namespace taltu
