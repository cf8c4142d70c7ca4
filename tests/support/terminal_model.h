// A strict model of the terminal that the renderer writes to. It accepts only what a
// renderer with these options may send: its own cursor moves, erase and SGR sequences,
// the terminal type's capability strings, CR and LF, and printable text (valid UTF-8
// without control characters, or printable ASCII). Anything else, such as a byte of a
// cell that reaches the terminal as a control character, is reported as a violation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/screen_renderer.h"

namespace taltu::fuzz {

struct ModelCell {
  char32_t glyph = U' ';
  bool lineDrawing = false;  // printed in the line-drawing set
  bool operator==(const ModelCell&) const = default;
};

class TerminalModel {
 public:
  explicit TerminalModel(const RenderOptions& options);

  // Consumes renderer output. Returns "" or what was wrong, with the byte offset.
  std::string Consume(std::string_view bytes);

  // What the terminal should show for the PC screen, cell by cell; "" or the first
  // difference. Rows scrolled off by a final line feed are accounted for.
  std::string CompareScreen(const ScreenMemory& cells) const;
  // The expected look of one cell byte under these options.
  ModelCell Expected(std::uint8_t byte) const;

  int column = 1, row = 1;  // 1-based
  bool cursorVisible = true;
  bool pendingWrap = false;
  bool inLineDrawing = false;
  bool styleReset = true;  // the last SGR was a plain reset
  int scrolled = 0;

 private:
  // Shape: changes nothing the model keeps (cursor shapes, character set set-up).
  enum class Action { LineDrawingOn, LineDrawingOff, Hide, Show, Shape };
  void Print(char32_t glyph);
  void LineFeed();
  std::string Csi(std::string_view params, char final);

  RenderOptions options_;
  std::vector<std::pair<std::string, Action>> literals_;  // longest first
  std::vector<ModelCell> grid_;
};

}  // namespace taltu::fuzz
