// A console backend for tests: keys are fed in, and everything the console does is
// observable (line-mode text, tones and pauses, presents, the screen). No real waiting.
#pragma once

#include <deque>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"

namespace taltu {

struct SoundEvent {
  enum class Kind { ToneOn, ToneOff, Pause };
  Kind kind;
  std::uint16_t value;  // hertz or milliseconds
  bool operator==(const SoundEvent&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SoundEvent& e);

class ScriptedBackend : public ConsoleBackend {
 public:
  // Keys to deliver, in order. A string feeds its bytes as ordinary keys.
  void Feed(std::initializer_list<KeyCode> keys);
  void FeedText(std::string_view text);
  void FeedBreak();
  std::size_t KeysLeft() const { return keys_.size(); }

  // Called at every key wait, before the next key is taken (the screen is then as the
  // operator sees it). Runs also when no key is left, before the hang-up.
  std::function<void()> onKeyWait;
  // Make EnterScreenMode refuse like a terminal that is too small.
  bool refuseScreenMode = false;

  std::string lineOutput;           // what line mode wrote
  std::vector<SoundEvent> sounds;   // tones and pauses in order
  int presents = 0;
  bool screenMode = false;
  bool finished = false;
  int presentedColumn = 0, presentedRow = 0;
  CursorStyle presentedCursor = CursorStyle::Normal;
  bool mono = false;

  // Number of tones of this pitch and length (ToneOn, Pause, ToneOff in a row).
  int CountTones(std::uint16_t hertz, std::uint16_t milliseconds) const;

  bool WriteLineModeText(std::string_view text) override;
  void EnterScreenMode() override;
  void Present(const ScreenMemory& cells, int column, int row, CursorStyle cursor) override;
  KeyInput ReadKey() override;
  void ToneOn(std::uint16_t hertz) override;
  void ToneOff() override;
  void Pause(std::uint16_t milliseconds) override;
  bool IsMono() const override { return mono; }
  void Finish(const ScreenMemory& cells) override;

 private:
  std::deque<KeyInput> keys_;
};

}  // namespace taltu
