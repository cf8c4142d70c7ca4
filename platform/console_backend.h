// The one seam between the PC model and what shows it: a display side (cells in,
// flush) and an input side (keys out). The real terminal and the test script both
// implement it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/keys.h"

namespace taltu {

// What ReadKey gives: a key, or why there is none.
struct KeyInput {
  enum class Kind { Key, Break, Hangup };
  Kind kind = Kind::Key;
  KeyCode key = 0;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Line mode: plain text for standard output (ConWrite before the screen is used).
  // Returns false when the text could not be written in full.
  virtual bool WriteLineModeText(std::string_view text) = 0;
  // Switches to screen mode. May refuse: then it throws ProgramExit with code 1 and
  // the reason (process.h); nothing has been drawn.
  virtual void EnterScreenMode() = 0;
  // Shows the screen as it is now, with the cursor at absolute (column, row), 1-based,
  // in its style. Only what changed since the last call need be sent.
  virtual void Present(const ScreenMemory& cells, int column, int row, CursorStyle cursor) = 0;
  // Waits for the next key. Ctrl-C gives Break; end of input, hang-up and the
  // termination signals give Hangup.
  virtual KeyInput ReadKey() = 0;
  virtual void ToneOn(std::uint16_t hertz) = 0;
  virtual void ToneOff() = 0;
  virtual void Pause(std::uint16_t milliseconds) = 0;
  // Drops the keys that have arrived and not been read (those typed before a refusal);
  // a Ctrl-C among them is kept. A test script has no typing ahead of time.
  virtual void DropTypeAhead() {}
  // A terminal without colours, which shows the attributes in monochrome.
  virtual bool IsMono() const = 0;
  // Ends screen mode (when it was entered): final screen shown, terminal restored,
  // cursor below the last non-blank row. Called once, just before the process ends.
  virtual void Finish(const ScreenMemory& cells) = 0;
};

}  // namespace taltu
