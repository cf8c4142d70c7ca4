#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "platform/cp437_utf8.h"
#include "platform/exit_codes.h"
#include "platform/process.h"
#include "platform/terminal/job_control.h"
#include "platform/terminal/key_queue.h"
#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_signals.h"

namespace taltu {
namespace {

std::string FdName(int fd, bool input) {
  if (fd == 0) return "standard input";
  if (fd == 1) return "standard output";
  return std::string(input ? "input" : "output") + " (descriptor " + std::to_string(fd) + ")";
}

[[noreturn]] void Refuse(const std::string& reason) {
  RefuseToRun(kExitFailure, reason);
}

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend(int inFd, int outFd, const char* term, bool utf8)
      : inFd_(inFd),
        outFd_(outFd),
        utf8_(utf8),
        term_(term != nullptr ? std::optional<std::string>(term) : std::nullopt),
        output_(outFd, signals_) {}

  ~TerminalBackend() override {
    // Normally Finish has done this; this is the path of an unexpected unwind.
    if (screenMode_) {
      WriteAll(Shown().renderer.RestoreSequence());
      modes_.Restore(true);
    }
  }

  bool WriteLineModeText(std::string_view text) override { return WriteAll(LineModeText(text, utf8_)); }

  void EnterScreenMode() override {
    if (screenMode_) return;
    if (!isatty(inFd_)) Refuse("the screen needs a terminal, but " + FdName(inFd_, true) + " is not a terminal");
    if (!isatty(outFd_)) Refuse("the screen needs a terminal, but " + FdName(outFd_, false) + " is not a terminal");
    // A terminal that reports no size at all is given the benefit of the doubt.
    const TerminalSize size = QueryTerminalSize(outFd_, inFd_);
    if (size.TooSmall()) {
      Refuse("the screen needs a terminal of at least 80 x 25, but this one is " +
             std::to_string(size.columns) + " x " + std::to_string(size.rows));
    }
    if (const std::string failure = modes_.TakeRaw(inFd_); !failure.empty()) Refuse(failure);
    screenMode_ = true;
    signals_.EnterScreenMode(outFd_, modes_.Fd(), modes_.Saved(), Shown().renderer.RestoreSequence() + "\x1b[25;1H\n");
    jobs_.Arm();
    Shown().renderer.Invalidate();
    WriteAll("\x1b[0m\x1b[H\x1b[2J");
  }

  void Present(const ScreenMemory& cells, int column, int row, CursorStyle cursor) override {
    last_ = cells;
    lastColumn_ = column;
    lastRow_ = row;
    lastCursor_ = cursor;
    presented_ = true;
    // Sent when the program next waits with no key pending, pauses or ends: keys typed
    // ahead then cost no frames of their own.
    unsent_ = true;
  }

  KeyInput ReadKey() override {
    for (;;) {
      if ((hungUp_ && Shown().keys.Empty()) || signals_.TerminationRequested()) return {KeyInput::Kind::Hangup, 0};
      if (signals_.TakeInterrupt()) return {KeyInput::Kind::Break, 0};
      HandleJobControl();
      if (signals_.TakeResize() && screenMode_ && presented_) {
        Shown().renderer.Invalidate();
        unsent_ = true;
        CheckSize();
        SendScreen();
      }
      TakeInAvailable();
      if (Shown().keys.TakeBreak()) return {KeyInput::Kind::Break, 0};
      // Keys on a terminal too small for the screen would act on what nobody sees.
      if (tooSmall_) Shown().keys.DropAll();
      if (auto key = Shown().keys.Pop()) return *key;
      if (hungUp_) continue;
      // Only when no key is pending is the screen sent before the wait.
      SendScreen();
      const int timeout = Shown().keys.SettleTimeout();
      pollfd fds[3] = {{inFd_, POLLIN, 0}, {signals_.WakeFd(), POLLIN, 0}, {jobs_.WakeFd(), POLLIN, 0}};
      const int ready = poll(fds, 3, timeout);
      if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        hungUp_ = true;
        continue;
      }
      if (ready == 0) continue;  // the Esc delay has run out
      if (fds[1].revents != 0) signals_.DrainWake();
      if (fds[2].revents != 0) jobs_.DrainWake();
      if (fds[0].revents & POLLNVAL) {
        hungUp_ = true;
        continue;
      }
    }
  }

  // Keys that arrived before this are dropped; a Ctrl-C among them still acts.
  void DropTypeAhead() override {
    // Standard input in line mode is not the program's to drain.
    if (!screenMode_) return;
    TakeInAvailable();
    // A lone Esc among them was typed before the refusal too: it must not join the next
    // key as its Alt prefix.
    Shown().keys.DropAll();
  }

  void ToneOn(std::uint16_t) override {
    if (hungUp_ || tooSmall_) return;
    // A bell in redirected output would only be a stray byte in a file.
    if (screenMode_ || isatty(outFd_)) WriteAll("\a");
  }

  void ToneOff() override {}

  void Pause(std::uint16_t milliseconds) override {
    // A program that is to end does not wait.
    auto ending = [this] { return hungUp_ || signals_.TerminationRequested(); };
    if (ending()) return;
    SendScreen();
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
      if (ending()) return;
      HandleJobControl();
    }
  }

  bool IsMono() const override { return !Shown().caps.colour; }

  void Finish(const ScreenMemory& cells) override {
    if (!screenMode_) return;
    // A program told to end, or whose terminal has gone, must not hang on output that
    // nobody reads: the restore then gets a bounded time and the modes do not wait for
    // the output to drain.
    const bool ending = hungUp_ || signals_.TerminationRequested();
    int savedFlags = -1;
    if (ending) {
      savedFlags = fcntl(outFd_, F_GETFL);
      if (savedFlags >= 0) fcntl(outFd_, F_SETFL, savedFlags | O_NONBLOCK);
      output_.Bound(kEndingWriteTime);
    }
    // Input may have ended on a terminal that still shows the output: restore it too.
    unsent_ = false;
    if (tooSmall_) {
      // The PC screen would only wrap on this terminal.
      if (!outputGone_) WriteAll("\x1b[H\x1b[2J" + Shown().renderer.RestoreSequence());
    } else if (!outputGone_) {
      WriteAll(Shown().renderer.Finish(cells));
    }
    modes_.Restore(!ending);
    if (savedFlags >= 0) fcntl(outFd_, F_SETFL, savedFlags);
    output_.Unbound();
    jobs_.Disarm();
    signals_.LeaveScreenMode();
    screenMode_ = false;
    modes_.Close();
  }

 private:
  // The terminal type's description and what is made from it: read from terminfo at its
  // first use, so that a command that never shows the screen never reads terminfo.
  struct Display {
    Display(int inFd, const char* term, bool utf8)
        : caps(LoadTerminalCaps(term)), renderer(RenderOptions{utf8, !caps.colour, caps}), keys(inFd, utf8, caps.keys) {}
    TerminalCaps caps;
    ScreenRenderer renderer;
    KeyQueue keys;
  };

  Display& Shown() const {
    if (!display_) display_.emplace(inFd_, term_ ? term_->c_str() : nullptr, utf8_);
    return *display_;
  }

  // Everything that has arrived so far; Ctrl-Z suspends at once.
  void TakeInAvailable() {
    Shown().keys.TakeInAvailable(screenMode_);
    if (Shown().keys.Ended()) hungUp_ = true;
    if (Shown().keys.TakeSuspend()) Suspend();
  }

  // Between keys: a stop asked for from outside, or a continue after any stop.
  void HandleJobControl() {
    if (!screenMode_) return;
    if (jobs_.TakeStopRequest()) Suspend();
    if (jobs_.TakeContinued()) Resume();
  }

  // The terminal as at the end of the program, then stopped; the keys typed before the
  // stop are not carried across it.
  void Suspend() {
    if (!hungUp_) {
      WriteAll(Shown().renderer.RestoreSequence() + "\x1b[25;1H\n");
      modes_.Restore(true);
    }
    jobs_.StopNow();
    Resume();
  }

  // Running again after any stop: the terminal is taken again and shown whole.
  void Resume() {
    jobs_.TakeContinued();
    Shown().keys.Reset();
    if (hungUp_) return;
    modes_.ReapplyRaw();
    Shown().renderer.Invalidate();
    tooSmall_ = false;
    CheckSize();
    if (!tooSmall_) WriteAll("\x1b[0m\x1b[H\x1b[2J");
    if (presented_) {
      unsent_ = true;
      SendScreen();
    }
  }

  // Below 80 x 25 the terminal shows only the notice and nothing else is written; back at
  // full size the next frame is sent whole.
  void CheckSize() {
    const TerminalSize size = QueryTerminalSize(outFd_, inFd_);
    if (size.TooSmall()) {
      if (!tooSmall_ || size.columns != shownSize_.columns || size.rows != shownSize_.rows) {
        tooSmall_ = true;
        shownSize_ = size;
        WriteAll(SmallTerminalNotice(size));
      }
      Shown().renderer.Invalidate();
    } else if (tooSmall_) {
      tooSmall_ = false;
      Shown().renderer.Invalidate();
      unsent_ = presented_;
    }
  }

  // The screen as last presented, if it has not been sent yet.
  void SendScreen() {
    if (!unsent_) return;
    unsent_ = false;
    if (!screenMode_ || hungUp_) return;
    if (signals_.TakeResize()) {
      Shown().renderer.Invalidate();
      CheckSize();
    }
    if (tooSmall_) {
      unsent_ = true;  // sent whole once the terminal is large enough again
      return;
    }
    WriteAll(Shown().renderer.Render(last_, lastColumn_, lastRow_, lastCursor_));
  }

  // False when not every byte went out; a terminal that fails (EIO: it has gone away)
  // counts as a hang-up from then on.
  bool WriteAll(std::string_view bytes) {
    const WriteResult result = output_.Write(bytes);
    if (result.failed) {
      outputGone_ = true;
      if (screenMode_ || result.error == EIO || isatty(outFd_)) hungUp_ = true;
    }
    return result.complete;
  }

  int inFd_;
  int outFd_;
  bool utf8_;
  std::optional<std::string> term_;
  mutable std::optional<Display> display_;
  TerminalSignals signals_;
  TerminalOutput output_;
  bool screenMode_ = false;
  bool hungUp_ = false;
  bool outputGone_ = false;  // a write to the terminal has failed
  TerminalModes modes_;
  ScreenMemory last_{};
  int lastColumn_ = 1;
  int lastRow_ = 1;
  CursorStyle lastCursor_ = CursorStyle::Normal;
  bool presented_ = false;
  bool unsent_ = false;       // presented, not yet sent
  static constexpr std::chrono::milliseconds kEndingWriteTime{1000};
  JobControl jobs_;
  bool tooSmall_ = false;       // the notice stands in for the screen
  TerminalSize shownSize_;
};

}  // namespace

std::unique_ptr<ConsoleBackend> MakeTerminalBackend(int inFd, int outFd, const char* term, bool utf8) {
  return std::make_unique<TerminalBackend>(inFd, outFd, term, utf8);
}

}  // namespace taltu
