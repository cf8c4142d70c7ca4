// The terminal backend over a pseudo-terminal: refusals, raw mode and its undoing, keys
// through the real read path, hang-ups and signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>
#include <atomic>
#include <thread>

#include <pthread.h>

#include "platform/process.h"
#include "platform/terminal/terminal_backend.h"

namespace taltu {
namespace {

using Clock = std::chrono::steady_clock;

struct Pty {
  int master = -1;
  int slave = -1;
  Pty(int columns, int rows) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    CloseMaster();
  }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  void Type(std::string_view bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the program has written so far.
  std::string Drain() const {
    std::string out;
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
};

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  std::string ReadAvailable() const {
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
};

ScreenMemory Blank() {
  ScreenMemory s{};
  for (std::size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = 0x07;
  }
  return s;
}

std::string RefusalOf(ConsoleBackend& backend) {
  try {
    backend.EnterScreenMode();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.stdoutReport, "");
    return e.stderrReport;
  }
  return "(no refusal)";
}

std::string KeyText(const KeyInput& k) {
  if (k.kind == KeyInput::Kind::Break) return "Break";
  if (k.kind == KeyInput::Kind::Hangup) return "Hangup";
  return KeyName(k.key);
}

TEST(TerminalBackend, RefusesWithoutATerminalBeforeDrawing) {
  Pipe in, out;
  Pty pty(80, 25);
  auto pipedInput = MakeTerminalBackend(in.fds[0], pty.slave, "xterm-256color", true);
  EXPECT_EQ(RefusalOf(*pipedInput),
            "taltuchk: the screen needs a terminal, but input (descriptor " + std::to_string(in.fds[0]) +
                ") is not a terminal\n");
  auto pipedOutput = MakeTerminalBackend(pty.slave, out.fds[1], "xterm-256color", true);
  EXPECT_NE(RefusalOf(*pipedOutput).find("is not a terminal"), std::string::npos);
  EXPECT_EQ(out.ReadAvailable(), "");
  EXPECT_EQ(pty.Drain(), "");
}

TEST(TerminalBackend, RefusesATerminalSmallerThan80By25) {
  for (auto [columns, rows] : {std::pair{79, 25}, std::pair{80, 24}, std::pair{40, 10}}) {
    Pty pty(columns, rows);
    termios before{};
    tcgetattr(pty.slave, &before);
    auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
    EXPECT_EQ(RefusalOf(*backend), "taltuchk: the screen needs a terminal of at least 80 x 25, but this one is " +
                                       std::to_string(columns) + " x " + std::to_string(rows) + "\n");
    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "modes untouched";
    EXPECT_EQ(pty.Drain(), "") << "nothing drawn";
  }
}

TEST(TerminalBackend, LineModeTextGoesToAPipeAsGlyphs) {
  Pipe out;
  auto utf8 = MakeTerminalBackend(0, out.fds[1], "xterm-256color", true);
  EXPECT_TRUE(utf8->WriteLineModeText("Usage: \xC9\xCD\xBB\n"));
  EXPECT_EQ(out.ReadAvailable(), "Usage: ╔═╗\n");
  auto ascii = MakeTerminalBackend(0, out.fds[1], nullptr, false);
  EXPECT_TRUE(ascii->WriteLineModeText("Usage: \xC9\xCD\xBB\n"));
  EXPECT_EQ(out.ReadAvailable(), "Usage: +=+\n");
  ascii->ToneOn(220);  // no bell into a file or pipe
  EXPECT_EQ(out.ReadAvailable(), "");
}

TEST(TerminalBackend, ScreenModeIsRawAndFinishPutsEverythingBack) {
  Pty pty(100, 30);
  termios before{};
  tcgetattr(pty.slave, &before);
  auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
  EXPECT_FALSE(backend->IsMono());
  backend->EnterScreenMode();
  termios raw{};
  tcgetattr(pty.slave, &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  const std::string cleared = pty.Drain();
  EXPECT_NE(cleared.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(cleared.find("\x1b[?1049h"), std::string::npos) << "normal screen, not the alternate one";

  ScreenMemory screen = Blank();
  screen[0] = 'A';
  backend->Present(screen, 1, 1, CursorStyle::Normal);
  EXPECT_EQ(pty.Drain().find('A'), std::string::npos) << "sent when the program waits, not before";
  backend->Pause(1);
  EXPECT_NE(pty.Drain().find('A'), std::string::npos);

  screen[2 * 80 * 2] = 'Z';  // row 3
  backend->Finish(screen);
  const std::string last = pty.Drain();
  EXPECT_NE(last.find('Z'), std::string::npos);
  EXPECT_NE(last.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(last.find("\x1b[0 q"), std::string::npos) << "default cursor shape";
  EXPECT_EQ(last.substr(last.size() - 6), "\x1b[4;1H") << "below the last non-blank row";
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(TerminalBackend, TypeAheadDroppedAfterARefusalAndCtrlCAheadOfQueuedKeys) {
  Pty pty(80, 25);
  auto backend = MakeTerminalBackend(pty.slave, pty.slave, "tmux-256color", true);
  backend->EnterScreenMode();
  pty.Drain();
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };

  // Everything that arrived before the drop goes, a lone Esc included; what comes after
  // it counts.
  pty.Type("150\ry\x1b[6~\x1b");
  settle();
  EXPECT_EQ(KeyText(backend->ReadKey()), "'1'");
  backend->DropTypeAhead();
  pty.Type("n");
  EXPECT_EQ(KeyText(backend->ReadKey()), "'n'");

  // A Ctrl-C among the dropped keys still acts.
  pty.Type("ab\x03" "c");
  settle();
  backend->DropTypeAhead();
  EXPECT_EQ(KeyText(backend->ReadKey()), "Break");

  // Ctrl-C acts ahead of the keys queued before it.
  pty.Type("abc\x1b[6~def\x03");
  settle();
  EXPECT_EQ(KeyText(backend->ReadKey()), "Break");
  pty.Type("z");
  EXPECT_EQ(KeyText(backend->ReadKey()), "'z'");
  backend->Finish(Blank());
}

TEST(TerminalBackend, KeysThroughTheReadPath) {
  Pty pty(80, 25);
  auto backend = MakeTerminalBackend(pty.slave, pty.slave, "tmux-256color", true);
  backend->EnterScreenMode();
  pty.Drain();
  pty.Type("\x1b[A\x1b[1~q\x7f\r");
  for (const char* want : {"Up", "Home", "'q'", "Backspace", "Enter"}) EXPECT_EQ(KeyText(backend->ReadKey()), want);
  pty.Type("\x03");
  EXPECT_EQ(KeyText(backend->ReadKey()), "Break");

  // A lone Esc comes after the delay, not at once and not much later.
  pty.Type("\x1b");
  const auto start = Clock::now();
  EXPECT_EQ(KeyText(backend->ReadKey()), "Esc");
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(30));
  EXPECT_LT(waited, std::chrono::milliseconds(400));

  // Keys typed ahead are taken without a frame for each; the screen goes out once no
  // key is pending.
  ScreenMemory ahead = Blank();
  ahead[0] = 'T';
  backend->Present(ahead, 1, 1, CursorStyle::Normal);
  pty.Type("ab");
  EXPECT_EQ(KeyText(backend->ReadKey()), "'a'");
  backend->Present(ahead, 1, 1, CursorStyle::Normal);
  EXPECT_EQ(KeyText(backend->ReadKey()), "'b'");
  EXPECT_EQ(pty.Drain().find('T'), std::string::npos);
  pty.Type("c");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(KeyText(backend->ReadKey()), "'c'");
  EXPECT_EQ(pty.Drain().find('T'), std::string::npos) << "c had arrived before the wait";
  std::thread typist([&pty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.Type("d");
  });
  EXPECT_EQ(KeyText(backend->ReadKey()), "'d'");
  typist.join();
  EXPECT_NE(pty.Drain().find('T'), std::string::npos) << "sent before waiting for d";

  // A resize repaints everything at the next key wait.
  ScreenMemory screen = Blank();
  screen[0] = 'R';
  backend->Present(screen, 1, 1, CursorStyle::Normal);
  pty.Drain();
  raise(SIGWINCH);
  pty.Type("x");
  EXPECT_EQ(KeyText(backend->ReadKey()), "'x'");
  const std::string repaint = pty.Drain();
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find('R'), std::string::npos);

  backend->ToneOn(220);
  EXPECT_EQ(pty.Drain(), "\a");
  backend->Finish(screen);
}

TEST(TerminalBackend, HangUpEndsTheWaitAndNothingThrows) {
  Pty pty(80, 25);
  auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
  backend->EnterScreenMode();
  pty.CloseMaster();  // what a killed pane or a closed connection does
  const auto start = Clock::now();
  EXPECT_EQ(KeyText(backend->ReadKey()), "Hangup");
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  ScreenMemory screen = Blank();
  EXPECT_NO_THROW(backend->Present(screen, 1, 1, CursorStyle::Normal));
  EXPECT_EQ(KeyText(backend->ReadKey()), "Hangup");
  EXPECT_NO_THROW(backend->Finish(screen));
}

TEST(TerminalBackend, TerminationEndsPromptlyWhenNobodyReadsTheOutput) {
  Pty pty(80, 25);
  auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
  backend->EnterScreenMode();
  pty.Drain();
  const pthread_t self = pthread_self();
  std::atomic<bool> sent{false};
  std::thread sender([self, &sent] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sent = true;
    pthread_kill(self, SIGTERM);
  });
  // Full repaints until the terminal's buffer is full and a write blocks; the signal
  // must end that write, and the restore at the end must not wait for a reader.
  ScreenMemory screen = Blank();
  const auto start = Clock::now();
  for (int frame = 0; frame < 100000 && Clock::now() - start < std::chrono::seconds(5); ++frame) {
    for (std::size_t i = 0; i < screen.size(); i += 2) screen[i] = static_cast<std::uint8_t>('A' + (frame + i / 2) % 26);
    backend->Present(screen, 1, 1, CursorStyle::Normal);
    backend->Pause(1);
    if (sent) {
      EXPECT_EQ(KeyText(backend->ReadKey()), "Hangup");
      break;
    }
  }
  sender.join();
  backend->Finish(screen);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_NE(after.c_lflag & ICANON, 0u) << "modes restored without waiting for the output";
}

TEST(TerminalBackend, TerminationSignalEndsABlockedWait) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Pty pty(80, 25);
    auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
    backend->EnterScreenMode();
    std::thread sender([sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      kill(getpid(), sig);
    });
    EXPECT_EQ(KeyText(backend->ReadKey()), "Hangup") << "signal " << sig;
    sender.join();
    // A pause ends early too once the program is to end.
    const auto start = Clock::now();
    backend->Pause(5000);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    backend->Finish(Blank());
  }
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Every signal whose default action ends the process, apart from SIGINT, SIGTERM and
// SIGHUP (those end the key wait and exit 255).
std::vector<int> FatalSignals() {
  return {SIGSEGV, SIGABRT, SIGBUS,    SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,   SIGQUIT,
          SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGXCPU,
          SIGXFSZ, SIGPIPE, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
}

TEST(TerminalBackend, FatalSignalRestoresTheTerminalThenDiesOfTheSignal) {
  for (int sig : FatalSignals()) {
    SCOPED_TRACE(::testing::Message() << "signal " << sig << " (" << strsignal(sig) << ")");
    Pty pty(80, 25);
    termios before{};
    tcgetattr(pty.slave, &before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(sig, SIG_DFL);
      auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
      backend->EnterScreenMode();
      raise(sig);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_TRUE(SameModes(after, before));
    const std::string out = pty.Drain();
    EXPECT_NE(out.find("\x1b[0m\x1b[0 q\x1b[?12l\x1b[?25h"), std::string::npos);
  }
}

// A shell that starts a program in the background ignores SIGQUIT for it (and nohup
// SIGHUP): such a signal must stay ignored, not become fatal.
TEST(TerminalBackend, SignalIgnoredAtTheStartStaysIgnored) {
  Pty pty(80, 25);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGQUIT, SIG_IGN);
    signal(SIGUSR1, SIG_IGN);
    auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
    backend->EnterScreenMode();
    raise(SIGQUIT);
    raise(SIGUSR1);
    backend->Finish(Blank());
    _exit(signal(SIGUSR1, SIG_DFL) == SIG_IGN ? 7 : 8);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "status " << status;
}

// Output from the pseudo-terminal until it holds needle (appended to *out), or the
// deadline of a run that has gone wrong.
bool WaitForOutput(const Pty& pty, std::string_view needle, std::string* out) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (out->find(needle) == std::string::npos) {
    if (Clock::now() > end) return false;
    *out += pty.Drain();
  }
  return true;
}

// Ctrl-Z puts the terminal back and stops the whole process group, so that a wrapper
// that started the program (make, sh -c) stops with it and the shell's wait for the
// job returns; SIGCONT repaints. In a group of a session of its own (orphaned, as a
// program under a wrapper in a fresh terminal window) the kernel discards the stop: the
// program goes on at once, repainted, and nothing hangs.
TEST(TerminalBackend, CtrlZStopsTheWholeProcessGroup) {
  for (bool orphaned : {false, true}) {
    SCOPED_TRACE(orphaned ? "orphaned group" : "group under its parent");
    Pty pty(80, 25);
    termios before{};
    tcgetattr(pty.slave, &before);
    int pidPipe[2];
    ASSERT_EQ(pipe(pidPipe), 0);
    const pid_t wrapper = fork();
    ASSERT_GE(wrapper, 0);
    if (wrapper == 0) {
      // A wrapper as sh -c is one: it waits for the program and nothing else.
      if (orphaned ? setsid() < 0 : setpgid(0, 0) != 0) _exit(10);
      signal(SIGTSTP, SIG_DFL);
      signal(SIGCONT, SIG_DFL);
      const pid_t program = fork();
      if (program == 0) {
        auto backend = MakeTerminalBackend(pty.slave, pty.slave, "xterm-256color", true);
        backend->EnterScreenMode();
        ScreenMemory screen = Blank();
        screen[0] = 'A';
        backend->Present(screen, 1, 1, CursorStyle::Normal);
        for (;;) {
          const KeyInput key = backend->ReadKey();
          if (key.kind != KeyInput::Kind::Key) _exit(11);
          if (key.key == 'q') break;
        }
        backend->Finish(screen);
        _exit(0);
      }
      if (program < 0 || write(pidPipe[1], &program, sizeof program) != sizeof program) _exit(12);
      int status = 0;
      if (waitpid(program, &status, 0) != program) _exit(13);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 14);
    }
    close(pidPipe[1]);
    // Whatever happens below, the group does not outlive the test.
    struct GroupGuard {
      pid_t group;
      ~GroupGuard() {
        if (group > 0) kill(-group, SIGKILL);
      }
    } guard{wrapper};
    pid_t program = 0;
    const ssize_t got = read(pidPipe[0], &program, sizeof program);
    close(pidPipe[0]);
    ASSERT_EQ(got, ssize_t(sizeof program));

    std::string out;
    ASSERT_TRUE(WaitForOutput(pty, "A", &out));
    pty.Type("\x1a");
    ASSERT_TRUE(WaitForOutput(pty, "\x1b[25;1H\n", &out)) << "the terminal put back first";
    out.erase(0, out.find("\x1b[25;1H\n"));
    int status = 0;
    if (!orphaned) {
      // The wrapper stops too: its parent sees it, as a shell sees its job stop.
      const auto end = Clock::now() + std::chrono::seconds(10);
      pid_t waited = 0;
      while ((waited = waitpid(wrapper, &status, WUNTRACED | WNOHANG)) == 0 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_EQ(waited, wrapper) << "the wrapper was not stopped";
      ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << "status " << status;
      termios stopped{};
      tcgetattr(pty.slave, &stopped);
      EXPECT_TRUE(SameModes(stopped, before));
      ASSERT_EQ(kill(-wrapper, SIGCONT), 0);
    }
    // Running again: the screen is sent whole, then the keys work.
    ASSERT_TRUE(WaitForOutput(pty, "\x1b[2J", &out));
    ASSERT_TRUE(WaitForOutput(pty, "A", &out));
    pty.Type("q");
    ASSERT_EQ(waitpid(wrapper, &status, 0), wrapper);
    guard.group = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_TRUE(SameModes(after, before));
  }
}

// Standard input closed while the screen is up (the output terminal stays): the end of
// input ends the wait, and the terminal still gets its modes back.
TEST(TerminalBackend, ModesComeBackWhenTheInputDescriptorIsClosed) {
  Pty pty(80, 25);
  termios before{};
  tcgetattr(pty.slave, &before);
  const int input = dup(pty.slave);
  ASSERT_GE(input, 0);
  auto backend = MakeTerminalBackend(input, pty.slave, "xterm-256color", true);
  backend->EnterScreenMode();
  termios raw{};
  tcgetattr(pty.slave, &raw);
  ASSERT_FALSE(SameModes(raw, before));
  close(input);
  EXPECT_EQ(KeyText(backend->ReadKey()), "Hangup");
  backend->Finish(Blank());
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(SameModes(after, before)) << "terminal left raw";
  // The same when a fatal signal arrives after the input is gone.
  const int input2 = dup(pty.slave);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto second = MakeTerminalBackend(input2, pty.slave, "xterm-256color", true);
    second->EnterScreenMode();
    close(input2);
    raise(SIGUSR2);
    _exit(0);
  }
  close(input2);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR2) << "status " << status;
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(SameModes(after, before)) << "terminal left raw after the signal";
}

TEST(TerminalBackend, LineModeInterruptAndEndOfInput) {
  Pipe in, out;
  auto backend = MakeTerminalBackend(in.fds[0], out.fds[1], nullptr, true);
  raise(SIGINT);  // Ctrl-C while the terminal is still in line mode
  EXPECT_EQ(KeyText(backend->ReadKey()), "Break");
  ASSERT_EQ(write(in.fds[1], "ok", 2), 2);
  close(in.fds[1]);
  in.fds[1] = -1;
  EXPECT_EQ(KeyText(backend->ReadKey()), "'o'");
  EXPECT_EQ(KeyText(backend->ReadKey()), "'k'");
  EXPECT_EQ(KeyText(backend->ReadKey()), "Hangup");
}

TEST(TerminalBackend, PauseReallyWaits) {
  auto backend = MakeTerminalBackend(0, 1, nullptr, true);
  const auto start = Clock::now();
  backend->Pause(30);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

TEST(TerminalBackend, MonochromeWhenTheTerminalHasNoColours) {
  EXPECT_TRUE(MakeTerminalBackend(0, 1, "vt100", true)->IsMono());
  EXPECT_FALSE(MakeTerminalBackend(0, 1, "linux", true)->IsMono());
  EXPECT_FALSE(MakeTerminalBackend(0, 1, nullptr, true)->IsMono());
}

}  // namespace
}  // namespace taltu
