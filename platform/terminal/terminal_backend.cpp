#include "platform/terminal/terminal_backend.h"

#include <unistd.h>

#include <cerrno>

namespace taltu {
namespace {

// Interim line-mode-only backend.
class StubTerminalBackend final : public ConsoleBackend {
 public:
  StubTerminalBackend(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
  bool WriteLineModeText(std::string_view text) override {
    while (!text.empty()) {
      ssize_t n = ::write(outFd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  void EnterScreenMode() override {}
  void Present(const ScreenMemory&, int, int, std::uint16_t) override {}
  KeyInput ReadKey() override {
    unsigned char c = 0;
    for (;;) {
      ssize_t n = ::read(inFd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return {KeyInput::Kind::Hangup, 0};
      if (c == 3) return {KeyInput::Kind::Break, 0};
      return {KeyInput::Kind::Key, c};
    }
  }
  void ToneOn(std::uint16_t) override {}
  void ToneOff() override {}
  void Pause(std::uint16_t) override {}
  bool IsMono() const override { return false; }
  void Finish(const ScreenMemory&) override {}

 private:
  int inFd_;
  int outFd_;
};

}  // namespace

std::unique_ptr<ConsoleBackend> MakeTerminalBackend(int inFd, int outFd, const char*, bool) {
  return std::make_unique<StubTerminalBackend>(inFd, outFd);
}

}  // namespace taltu
