// The console for the commands that run without a terminal: line-mode text (the
// refusals and the usage text) goes to standard error, there are no tones or pauses,
// and no screen can be entered.
#pragma once

#include "platform/console_backend.h"

namespace taltu {

class ShellBackend final : public ConsoleBackend {
 public:
  bool WriteLineModeText(std::string_view text) override;
  void EnterScreenMode() override;
  void Present(const ScreenMemory&, int, int, CursorStyle) override {}
  KeyInput ReadKey() override { return {KeyInput::Kind::Hangup, 0}; }
  void ToneOn(std::uint16_t) override {}
  void ToneOff() override {}
  void Pause(std::uint16_t) override {}
  bool IsMono() const override { return true; }
  void Finish(const ScreenMemory&) override {}
};

}  // namespace taltu
