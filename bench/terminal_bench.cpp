// Figures for the terminal backend: bytes sent for a full repaint and for small changes
// against the least that must be sent, and the speed of the key decoder.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437_utf8.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_renderer.h"

namespace {

using namespace taltu;
using Clock = std::chrono::steady_clock;

// Columns and rows count from 1. Each byte of text is one CP437 code and fills one cell, glyph
// byte first, attribute second. Nothing clips the text, so the caller must keep it within the row.
void Put(ScreenMemory& s, int column, int row, std::string_view text, std::uint8_t attr) {
  for (char ch : text) {
    const std::size_t i = CellOffset(column, row);
    s[i] = static_cast<std::uint8_t>(ch);
    s[i + 1] = attr;
    ++column;
  }
}

// A screen like the record screen: a framed window, labels and values in several
// attributes, a status line.
ScreenMemory BusyScreen() {
  ScreenMemory s{};
  for (std::size_t i = 0; i < s.size(); i += 2) {
    s[i] = 0xB0;  // shaded desktop
    s[i + 1] = 0x17;
  }
  Put(s, 2, 2, "\xC9" + std::string(76, '\xCD') + "\xBB", 0x1F);
  for (int row = 3; row <= 22; ++row) {
    Put(s, 2, row, "\xBA" + std::string(76, ' ') + "\xBA", 0x1F);
  }
  Put(s, 2, 23, "\xC8" + std::string(76, '\xCD') + "\xBC", 0x1F);
  const char* labels[] = {"User Name", "City", "Password", "Business Phone", "Home Phone", "Expiration",
                          "Security", "Times On", "Last On", "Comment 1", "Comment 2", "Messages Read",
                          "Messages Left", "Uploads", "Downloads", "Bytes Down"};
  // The sixteen fields take rows 4 to 19. The ": " fills columns 22 and 23, so each value starts
  // at column 24, where RendererFigures later overwrites it.
  for (int k = 0; k < 16; ++k) {
    Put(s, 5, 4 + k, labels[k], 0x1B);
    Put(s, 22, 4 + k, std::string(": ") + "VALUE " + std::to_string(k * 7919), 0x1E);
    Put(s, 45, 4 + k, "\xB3 more " + std::to_string(k), 0x13);
  }
  Put(s, 1, 25, " PgUp PgDn  Alt-F Find  Alt-L Locate  Esc Quit", 0x70);
  return s;
}

// Counts are bytes, not characters: a box-drawing glyph of three UTF-8 bytes adds 3 to glyphs.
struct Breakdown {
  std::size_t total = 0, glyphs = 0, sgr = 0, moves = 0, other = 0;
};

Breakdown Analyse(std::string_view out) {
  Breakdown b;
  b.total = out.size();
  std::size_t i = 0;
  while (i < out.size()) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      // Runs over the parameters to the final letter, which decides the class. A space is let
      // through because cursor styles such as "\x1b[3 q" carry one before that letter; those 5
      // bytes go to other.
      std::size_t j = i + 2;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?' || out[j] == ' ')) ++j;
      const std::size_t len = j + 1 - i;
      const char final = j < out.size() ? out[j] : '?';
      if (final == 'm') b.sgr += len;
      else if (final == 'H' || final == 'C' || final == 'D') b.moves += len;
      else b.other += len;
      i = j + 1;
    } else if (out[i] == '\r' || out[i] == '\n') {
      b.moves += 1;
      ++i;
    } else {
      ++b.glyphs;
      ++i;
    }
  }
  return b;
}

// The baseline of a plain diff: the changed cells' glyph bytes and one cursor move (CUP)
// per run of changed cells in a row; attribute changes are counted apart.
std::size_t Minimum(const ScreenMemory& before, const ScreenMemory& after, bool full) {
  std::size_t bytes = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    bool inRun = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t i = CellOffset(column, row);
      // A cell whose attribute alone differs counts too, so a recoloured blank costs its glyph
      // byte again.
      const bool changed = full || before[i] != after[i] || before[i + 1] != after[i + 1];
      if (changed) {
        std::string glyph;
        AppendUtf8(glyph, Cp437ToUnicode(after[i]));
        bytes += glyph.size();
        // Only the first cell of a run pays for a move, and each row starts a new run. A single
        // "7" typed at row 19, column 38 costs 1 byte plus 8 for "\x1b[19;38H", so 9.
        if (!inRun) bytes += ("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H").size();
      }
      inRun = changed;
    }
  }
  return bytes;
}

void Report(const char* what, std::string_view out, std::size_t minimum) {
  const Breakdown b = Analyse(out);
  std::printf("%-34s %7zu bytes (glyphs %zu, SGR %zu, moves %zu, other %zu); baseline %zu (%.2fx)\n", what, b.total,
              b.glyphs, b.sgr, b.moves, b.other, minimum, minimum ? double(b.total) / double(minimum) : 0.0);
}

void RendererFigures() {
  RenderOptions options;
  options.caps.cursorBlock = "\x1b[1 q";
  options.caps.cursorUnderline = "\x1b[3 q";
  // One renderer draws all four frames in turn, each as a change from the one before. The pair
  // given to Minimum must follow the same order, or the ratio compares different changes.
  ScreenRenderer renderer(options);
  const ScreenMemory busy = BusyScreen();
  const std::string full = renderer.Render(busy, 24, 4, CursorStyle::Normal);
  Report("full repaint, busy screen", full, Minimum(busy, busy, true));

  ScreenMemory edited = busy;
  // The trailing blanks wipe the end of the old "VALUE 118785". Columns 31 to 37 change, the last
  // two in attribute only, so the baseline is 7 glyph bytes and an 8-byte move, 15 in all.
  Put(edited, 24, 19, "VALUE 1500    ", 0x1E);  // one field rewritten
  const std::string field = renderer.Render(edited, 38, 19, CursorStyle::Normal);
  Report("one field changed", field, Minimum(busy, edited, false));

  ScreenMemory typed = edited;
  Put(typed, 38, 19, "7", 0x1E);  // one character typed, cursor moves on
  const std::string key = renderer.Render(typed, 39, 19, CursorStyle::Normal);
  Report("one character typed", key, Minimum(edited, typed, false));

  // Built afresh rather than from typed, so the cells edited on row 19 beyond the new value also
  // go back and count as changes.
  ScreenMemory next = BusyScreen();
  for (int k = 0; k < 16; ++k) Put(next, 24, 4 + k, "OTHER " + std::to_string(k * 104729), 0x1E);
  const std::string page = renderer.Render(next, 24, 4, CursorStyle::Normal);
  Report("next user (all values changed)", page, Minimum(typed, next, false));

  constexpr int kRounds = 2000;
  ScreenRenderer timing(options);
  const auto start = Clock::now();
  std::size_t sink = 0;
  for (int r = 0; r < kRounds; ++r) {
    // Without this, every round after the first would find the screen unchanged and the time would
    // not be that of a full repaint.
    timing.Invalidate();
    sink += timing.Render(busy, 1, 1, CursorStyle::Normal).size();
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
  std::printf("%-34s %7.1f us per frame (%zu bytes total)\n", "full repaint time", us, sink);
}

void DecoderFigures() {
  // A typical mix: typing, cursor keys in CSI and SS3 form, paging, Alt keys, UTF-8.
  const std::string unit = std::string("hello") + "\x1b[A" + "\x1bOB" + "\x1b[5~" + "\x1b[6~" + "\x1b" "f" +
                           "\x1b[1;5C" + "\xc3\xa9" + "\r" + "\x7f" + "\x1b[Z" + "\x1bOP";
  // Five letters of "hello", then eleven keys that follow it, whatever their length in bytes: 16
  // keys in 37 bytes.
  constexpr int kUnitKeys = 5 + 11;
  constexpr int kRepeats = 200000;
  std::string stream;
  stream.reserve(unit.size() * kRepeats);
  for (int r = 0; r < kRepeats; ++r) stream += unit;
  KeyDecoder decoder(true);
  const auto start = Clock::now();
  std::size_t keys = 0;
  constexpr std::size_t kChunk = 256;  // what one read() gives at most
  for (std::size_t off = 0; off < stream.size(); off += kChunk) {
    // 256 is not a multiple of 37, so chunks often end inside an escape sequence and the decoder
    // must carry the partial key over to the next Feed. The zero wait keeps Escape's delay out of
    // this loop; the last drain uses kEscDelay.
    decoder.Feed(std::string_view(stream).substr(off, kChunk));
    while (decoder.Next(std::chrono::milliseconds(0))) ++keys;
  }
  while (decoder.Next(KeyDecoder::kEscDelay)) ++keys;
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  // The count is printed beside the expected 3,200,000 so that a miscount shows; it does not fail
  // the run.
  std::printf("%-34s %7.1f ns per key (%zu keys of %d expected, %zu bytes)\n", "key decoding", ns / double(keys), keys,
              kUnitKeys * kRepeats, stream.size());
}

}  // namespace

int main() {
  RendererFigures();
  DecoderFigures();
  return 0;
}
