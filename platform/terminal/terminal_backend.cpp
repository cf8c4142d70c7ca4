#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/process.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/job_control.h"
#include "platform/terminal/key_queue.h"
#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_signals.h"

namespace taltu {
namespace {

using Clock = std::chrono::steady_clock;

std::string FdName(int fd, bool input) {
  if (fd == 0) return "standard input";
  if (fd == 1) return "standard output";
  return std::string(input ? "input" : "output") + " (descriptor " + std::to_string(fd) + ")";
}

[[noreturn]] void Refuse(const std::string& reason) {
  throw ProgramExit{1, "", "taltuchk: " + reason + "\n"};
}

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend(int inFd, int outFd, const char* term, bool utf8)
      : inFd_(inFd),
        outFd_(outFd),
        utf8_(utf8),
        caps_(LoadTerminalCaps(term)),
        renderer_(RenderOptions{utf8, !caps_.colour, caps_}),
        keys_(inFd, utf8, caps_.keys) {}

  ~TerminalBackend() override {
    // Normally Finish has done this; this is the path of an unexpected unwind.
    if (screenMode_) {
      WriteAll(renderer_.RestoreSequence());
      tcsetattr(modeFd_, TCSADRAIN, &savedModes_);
    }
    CloseModeFd();
  }

  bool WriteLineModeText(std::string_view text) override {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
      const auto byte = static_cast<std::uint8_t>(ch);
      if (byte < 0x80) {
        out.push_back(ch);
      } else if (utf8_) {
        AppendUtf8(out, Cp437ToUnicode(byte));
      } else {
        out.push_back(AsciiLookAlike(byte));
      }
    }
    return WriteAll(out);
  }

  void EnterScreenMode() override {
    if (screenMode_) return;
    if (!isatty(inFd_)) Refuse("the screen needs a terminal, but " + FdName(inFd_, true) + " is not a terminal");
    if (!isatty(outFd_)) Refuse("the screen needs a terminal, but " + FdName(outFd_, false) + " is not a terminal");
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      if (ioctl(inFd_, TIOCGWINSZ, &size) != 0) size = winsize{};
    }
    // A terminal that reports no size at all is given the benefit of the doubt.
    const bool sizeKnown = size.ws_col != 0 && size.ws_row != 0;
    if (sizeKnown && (size.ws_col < kScreenColumns || size.ws_row < kScreenRows)) {
      Refuse("the screen needs a terminal of at least 80 x 25, but this one is " +
             std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row));
    }
    // The modes are set and put back through a descriptor of the terminal kept from
    // here on: standard input may be closed or replaced while the program runs, and the
    // terminal must still get its modes back.
    modeFd_ = fcntl(inFd_, F_DUPFD_CLOEXEC, 3);
    if (modeFd_ < 0) {
      Refuse("cannot keep a descriptor of the terminal: " + std::string(std::strerror(errno)));
    }
    if (tcgetattr(modeFd_, &savedModes_) != 0) {
      const int err = errno;
      CloseModeFd();
      Refuse("cannot read the terminal's modes: " + std::string(std::strerror(err)));
    }
    termios raw = savedModes_;
    // Input: no break-to-SIGINT (BRKINT), CR stays CR (ICRNL, and no INLCR / IGNCR)
    // so Enter is seen as sent, no parity checking (INPCK), all 8 bits kept for UTF-8 and
    // meta keys (ISTRIP), and Ctrl-S / Ctrl-Q reach the program as keys (IXON).
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    // Output: no post-processing, so "\n" is a plain line feed and every move is explicit.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // 8-bit characters.
    raw.c_cflag |= CS8;
    // No echo, byte-at-a-time input (ICANON), Ctrl-C / Ctrl-Z / Ctrl-\ as plain bytes
    // (ISIG), and no Ctrl-V literal-next processing (IEXTEN).
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    // read() returns as soon as one byte is there; the wait itself is a poll().
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(modeFd_, TCSANOW, &raw) != 0) {
      const int err = errno;
      CloseModeFd();
      Refuse("cannot set the terminal's modes: " + std::string(std::strerror(err)));
    }
    rawModes_ = raw;
    screenMode_ = true;
    signals_.EnterScreenMode(outFd_, modeFd_, savedModes_, renderer_.RestoreSequence() + "\x1b[25;1H\n");
    jobs_.Arm();
    renderer_.Invalidate();
    WriteAll("\x1b[0m\x1b[H\x1b[2J");
  }

  void Present(const ScreenMemory& cells, int column, int row, std::uint16_t cursorShape) override {
    last_ = cells;
    lastColumn_ = column;
    lastRow_ = row;
    lastShape_ = cursorShape;
    presented_ = true;
    // Sent when the program next waits with no key pending, pauses or ends: keys typed
    // ahead then cost no frames of their own.
    unsent_ = true;
  }

  KeyInput ReadKey() override {
    for (;;) {
      if ((hungUp_ && keys_.Empty()) || signals_.TerminationRequested()) return {KeyInput::Kind::Hangup, 0};
      if (signals_.TakeInterrupt()) return {KeyInput::Kind::Break, 0};
      HandleJobControl();
      if (signals_.TakeResize() && screenMode_ && presented_) {
        renderer_.Invalidate();
        unsent_ = true;
        CheckSize();
        SendScreen();
      }
      TakeInAvailable();
      if (keys_.TakeBreak()) return {KeyInput::Kind::Break, 0};
      // Keys on a terminal too small for the screen would act on what nobody sees.
      if (tooSmall_) keys_.DropAll();
      if (auto key = keys_.Pop()) return *key;
      if (hungUp_) continue;
      // Only when no key is pending is the screen sent before the wait.
      SendScreen();
      const int timeout = keys_.SettleTimeout();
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
    keys_.DropAll();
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

  bool IsMono() const override { return !caps_.colour; }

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
      writeDeadline_ = Clock::now() + kEndingWriteTime;
      bounded_ = true;
    }
    // Input may have ended on a terminal that still shows the output: restore it too.
    unsent_ = false;
    if (tooSmall_) {
      // The PC screen would only wrap on this terminal.
      if (!outputGone_) WriteAll("\x1b[H\x1b[2J" + renderer_.RestoreSequence());
    } else if (!outputGone_) {
      WriteAll(renderer_.Finish(cells));
    }
    tcsetattr(modeFd_, ending ? TCSANOW : TCSADRAIN, &savedModes_);
    if (savedFlags >= 0) fcntl(outFd_, F_SETFL, savedFlags);
    bounded_ = false;
    jobs_.Disarm();
    signals_.LeaveScreenMode();
    screenMode_ = false;
    CloseModeFd();
  }

 private:
  void CloseModeFd() {
    if (modeFd_ >= 0) close(modeFd_);
    modeFd_ = -1;
  }

  // Everything that has arrived so far; Ctrl-Z suspends at once.
  void TakeInAvailable() {
    keys_.TakeInAvailable(screenMode_);
    if (keys_.Ended()) hungUp_ = true;
    if (keys_.TakeSuspend()) Suspend();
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
      WriteAll(renderer_.RestoreSequence() + "\x1b[25;1H\n");
      tcsetattr(modeFd_, TCSADRAIN, &savedModes_);
    }
    jobs_.StopNow();
    Resume();
  }

  // Running again after any stop: the terminal is taken again and shown whole.
  void Resume() {
    jobs_.TakeContinued();
    keys_.Reset();
    if (hungUp_) return;
    tcsetattr(modeFd_, TCSANOW, &rawModes_);
    tcflush(modeFd_, TCIFLUSH);
    renderer_.Invalidate();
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
      renderer_.Invalidate();
    } else if (tooSmall_) {
      tooSmall_ = false;
      renderer_.Invalidate();
      unsent_ = presented_;
    }
  }

  // The screen as last presented, if it has not been sent yet.
  void SendScreen() {
    if (!unsent_) return;
    unsent_ = false;
    if (!screenMode_ || hungUp_) return;
    if (signals_.TakeResize()) {
      renderer_.Invalidate();
      CheckSize();
    }
    if (tooSmall_) {
      unsent_ = true;  // sent whole once the terminal is large enough again
      return;
    }
    WriteAll(renderer_.Render(last_, lastColumn_, lastRow_, lastShape_));
  }

  // Goes on until every byte is out. False when the output failed; a terminal that
  // fails (EIO: it has gone away) counts as a hang-up from then on.
  bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(outFd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        // A signal cuts a blocked terminal write short rather than failing it.
        if (!bytes.empty() && !bounded_ && signals_.TerminationRequested()) return false;
        continue;
      }
      if (n < 0 && errno == EINTR) {
        // A frame is dropped for a termination; the restore at the end goes on.
        if (!bounded_ && signals_.TerminationRequested()) return false;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        int timeout = -1;
        if (bounded_) {
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(writeDeadline_ - Clock::now());
          if (left.count() <= 0) return false;
          timeout = static_cast<int>(left.count());
        }
        pollfd out{outFd_, POLLOUT, 0};
        const int ready = poll(&out, 1, timeout);
        if (ready == 0) return false;
        if (ready < 0 && errno != EINTR) return false;
        if (!bounded_ && signals_.TerminationRequested()) return false;
        continue;
      }
      const int err = errno;
      outputGone_ = true;
      if (screenMode_ || err == EIO || isatty(outFd_)) hungUp_ = true;
      return false;
    }
    return true;
  }

  int inFd_;
  int outFd_;
  int modeFd_ = -1;  // the terminal's modes are set and put back through this one
  bool utf8_;
  TerminalCaps caps_;
  ScreenRenderer renderer_;
  KeyQueue keys_;
  TerminalSignals signals_;
  bool screenMode_ = false;
  bool hungUp_ = false;
  bool outputGone_ = false;  // a write to the terminal has failed
  termios savedModes_{};
  ScreenMemory last_{};
  int lastColumn_ = 1;
  int lastRow_ = 1;
  std::uint16_t lastShape_ = 0;
  bool presented_ = false;
  bool unsent_ = false;       // presented, not yet sent
  bool bounded_ = false;      // writes give up at writeDeadline_
  Clock::time_point writeDeadline_{};
  static constexpr std::chrono::milliseconds kEndingWriteTime{1000};
  JobControl jobs_;
  termios rawModes_{};
  bool tooSmall_ = false;       // the notice stands in for the screen
  TerminalSize shownSize_;
};

}  // namespace

std::unique_ptr<ConsoleBackend> MakeTerminalBackend(int inFd, int outFd, const char* term, bool utf8) {
  return std::make_unique<TerminalBackend>(inFd, outFd, term, utf8);
}

}  // namespace taltu
