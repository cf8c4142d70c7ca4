// The renderer on arbitrary screens: whatever the cells hold, the output is only the
// renderer's own sequences and printable glyphs, and a strict terminal model that
// replays it shows every cell's glyph in its place and the cursor where it was asked.
//
// Input: one options byte (bit 0 UTF-8, bit 1 monochrome, bits 2-3 the terminal type),
// up to 4000 bytes of initial cells, then frames of [column, row, shape low, shape
// high, flags (bit 0: invalidate first), start high, start low, length, bytes] that
// overwrite cell bytes from start on before the screen is rendered again; Finish last.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/terminal/screen_renderer.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/render_caps.h"
#include "tests/support/terminal_model.h"

namespace {

using taltu::fuzz::Require;

void Check(taltu::fuzz::TerminalModel& model, const std::string& output, const taltu::ScreenMemory& cells,
           const char* step) {
  const std::string error = model.Consume(output);
  Require(error.empty(), std::string(step) + ": " + error);
  const std::string screen = model.CompareScreen(cells);
  Require(screen.empty(), std::string(step) + ": " + screen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  taltu::RenderOptions options;
  options.utf8 = (data[0] & 1) != 0;
  options.mono = (data[0] & 2) != 0;
  options.caps = taltu::fuzz::RenderCapsVariant(((data[0] >> 2) & 3) % 3);
  std::size_t pos = 1;

  taltu::ScreenMemory cells{};
  for (std::size_t i = 1; i < cells.size(); i += 2) cells[i] = 7;
  while (pos < size && pos - 1 < cells.size()) {
    cells[pos - 1] = data[pos];
    ++pos;
  }

  taltu::ScreenRenderer renderer(options);
  taltu::fuzz::TerminalModel model(options);
  int frames = 0;
  int column = 1, row = 1;
  taltu::CursorStyle shape = taltu::CursorStyle::Normal;
  for (;;) {
    const std::string output = renderer.Render(cells, column, row, shape);
    Check(model, output, cells, ("frame " + std::to_string(frames)).c_str());
    const bool hidden = shape == taltu::CursorStyle::Hidden;
    if (!options.caps.cursorHide.empty()) Require(model.cursorVisible == !hidden, "cursor visibility");
    if (!hidden) {
      auto clamp = [](int v, int high) { return v < 1 ? 1 : (v > high ? high : v); };
      Require(model.column == clamp(column, taltu::kScreenColumns) && model.row == clamp(row, taltu::kScreenRows) &&
                  !model.pendingWrap,
              "cursor not where it was asked");
    }
    ++frames;
    if (pos + 8 > size || frames > 64) break;
    column = data[pos];
    row = data[pos + 1];
    shape = static_cast<taltu::CursorStyle>(data[pos + 2] % 3);  // data[pos + 3] is spare
    if ((data[pos + 4] & 1) != 0) renderer.Invalidate();
    std::size_t start = static_cast<std::size_t>((data[pos + 5] << 8) | data[pos + 6]) % cells.size();
    std::size_t length = data[pos + 7];
    pos += 8;
    for (; length > 0 && pos < size; --length, ++pos) {
      cells[start] = data[pos];
      start = (start + 1) % cells.size();
    }
  }
  const std::string finish = renderer.Finish(cells);
  Check(model, finish, cells, "finish");
  Require(model.cursorVisible && !model.inLineDrawing && model.styleReset,
          "the terminal's own look not restored at the end");
  Require(model.column == 1 && !model.pendingWrap, "the cursor not at the start of a row at the end");
  return 0;
}
