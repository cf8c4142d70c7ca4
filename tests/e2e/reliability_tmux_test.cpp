// Reliability in a real terminal (tmux): the session killed, SIGTERM and SIGHUP during
// the banner, the record screen, a dialog and the Confirm window end the program
// promptly with nothing written and the terminal as it was, and so do the other signals
// that end the process; hostile user data shows as glyphs and does nothing to the terminal.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_driver.h"

#ifdef TALTUCHK_PATH

namespace taltu::e2e {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::ReadAllText;
namespace fs = std::filesystem;

// A board made by mkboard in a fresh directory; the files' bytes kept for comparison.
class Board {
 public:
  Board() {
    const std::string command = std::string(TALTU_BINARY_DIR) + "/mkboard " + dir_.string() + " --users 12 > /dev/null";
    ok_ = std::system(command.c_str()) == 0;
  }
  bool Ok() const { return ok_; }
  const fs::path& Dir() const { return dir_; }

  // Overwrites bytes of USERS record n (1-based), blank-padding to width.
  void PatchUsers(int n, std::size_t offset, std::size_t width, const std::string& text) {
    std::fstream f(dir_ / "USERS", std::ios::in | std::ios::out | std::ios::binary);
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    f.seekp(static_cast<std::streamoff>((n - 1) * 400 + offset));
    f.write(field.data(), static_cast<std::streamsize>(field.size()));
  }
  void Snapshot() {
    users_ = ReadAll(dir_ / "USERS");
    inf_ = ReadAll(dir_ / "USERS.INF");
  }
  bool Unchanged() const { return ReadAll(dir_ / "USERS") == users_ && ReadAll(dir_ / "USERS.INF") == inf_; }

 private:
  testing::TempDir temp_{"taltu-rel"};
  fs::path dir_ = fs::path(temp_.Path()) / "board";
  bool ok_ = false;
  Bytes users_, inf_;
};

// The program under a shell that notes the terminal's modes before and after it, and
// its exit code, in a directory of the test's; the pane then stays alive, so that the
// terminal's state can be asked.
struct Wrapped {
  fs::path notes;
  std::vector<std::string> argv;
  explicit Wrapped(const Board& board) {
    notes = board.Dir().string() + "-notes";
    fs::create_directories(notes);
    const std::string n = notes.string();
    argv = {"/bin/sh", "-c",
            "stty -g > '" + n + "/before'; \"$@\"; echo $? > '" + n + "/code'; stty -g > '" + n +
                "/after.tmp'; mv '" + n + "/after.tmp' '" + n + "/after'; exec sleep 60",
            "sh", TALTUCHK_PATH, board.Dir().string()};
  }
  ~Wrapped() {
    std::error_code ec;
    fs::remove_all(notes, ec);
  }
};

// The program's pid: the one child of the wrapping shell.
int ChildOf(int parent) {
  for (int attempt = 0; attempt < 250; ++attempt) {
    if (DIR* d = opendir("/proc")) {
      while (const dirent* e = readdir(d)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string stat = ReadAllText("/proc/" + std::string(e->d_name) + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        if (std::atoi(stat.c_str() + close + 4) == parent) {
          closedir(d);
          return pid;
        }
      }
      closedir(d);
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  return 0;
}

bool Gone(int pid) {
  const std::string stat = ReadAllText("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

enum class State { Banner, Record, Dialog, Confirm };
enum class Ending { KillSession, Term, Hup };

bool Reach(TmuxSession& s, State state) {
  if (!s.WaitForText("press any key")) return false;
  if (state == State::Banner) return true;
  s.SendText(" ");
  if (!s.WaitForText("Last Date in Taltu")) return false;
  switch (state) {
    case State::Dialog:
      s.SendKeys({"M-f"});
      return s.WaitForText("Enter user name");
    case State::Confirm:
      s.SendText("150");
      s.SendKeys({"Enter"});
      return s.WaitForText("Write new record");
    default:
      return true;
  }
}

// The wrapped program on a fresh board in a tmux session, brought to a state; the
// board's files kept for comparison. Start through ASSERT_NO_FATAL_FAILURE.
struct WrappedRun {
  Board board;
  std::optional<Wrapped> wrapped;
  std::optional<TmuxSession> session;
  int program = 0;  // its pid

  void Start(State state) {
    ASSERT_TRUE(board.Ok());
    board.Snapshot();
    wrapped.emplace(board);
    session.emplace(wrapped->argv);
    ASSERT_TRUE(session->Started()) << session->Error();
    ASSERT_TRUE(Reach(*session, state)) << session->Capture();
    program = ChildOf(session->Pid());
    ASSERT_GT(program, 0);
  }

  // The notes' directory, once the shell has noted the modes after the program (3 s at
  // the most).
  const fs::path& WaitForAfterNote() const {
    for (int i = 0; i < 300 && !fs::exists(wrapped->notes / "after"); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    return wrapped->notes;
  }
};

std::string Format(TmuxSession& s, const std::string& format) {
  std::string out;
  s.Tmux({"display-message", "-p", "-t", "e2e", format}, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(ReliabilityTmux, KilledOrSignalledInEveryStateEndsPromptlyAndCleanly) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
  const char* states[] = {"banner", "record screen", "Find User dialog", "Confirm window"};
  const char* endings[] = {"kill-session", "SIGTERM", "SIGHUP"};
  for (State state : {State::Banner, State::Record, State::Dialog, State::Confirm}) {
    for (Ending ending : {Ending::KillSession, Ending::Term, Ending::Hup}) {
      SCOPED_TRACE(::testing::Message() << endings[static_cast<int>(ending)] << " at the "
                                        << states[static_cast<int>(state)]);
      WrappedRun run;
      ASSERT_NO_FATAL_FAILURE(run.Start(state));
      Board& board = run.board;
      TmuxSession& s = *run.session;
      const int program = run.program;

      const auto start = std::chrono::steady_clock::now();
      switch (ending) {
        case Ending::KillSession: ASSERT_TRUE(s.KillSession()); break;
        case Ending::Term: kill(program, SIGTERM); break;
        case Ending::Hup: kill(program, SIGHUP); break;
      }
      while (!Gone(program) && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(milliseconds(10));
      }
      ASSERT_TRUE(Gone(program)) << "still running 3 s later";
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
      EXPECT_TRUE(board.Unchanged()) << "the board's files changed";
      if (ending == Ending::KillSession) continue;

      // The terminal is still there: modes as before, cursor shown, exit code 255.
      const fs::path& notes = run.WaitForAfterNote();
      EXPECT_EQ(ReadAllText(notes / "code"), "255\n");
      EXPECT_EQ(ReadAllText(notes / "after"), ReadAllText(notes / "before"));
      EXPECT_FALSE(ReadAllText(notes / "before").empty());
      EXPECT_EQ(Format(s, "#{cursor_flag}"), "1") << "cursor left hidden";
      EXPECT_EQ(Format(s, "#{keypad_cursor_flag}#{keypad_flag}#{alternate_on}"), "000");
    }
  }
}

// The other signals that end the process, in a real terminal: the modes as stty saw them
// before, the cursor shown, and the shell sees the program end by the signal.
TEST(ReliabilityTmux, FatalSignalsLeaveTheTerminalAsItWas) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
  for (State state : {State::Record, State::Dialog}) {
    for (int sig : {SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV}) {
      SCOPED_TRACE(::testing::Message() << strsignal(sig) << (state == State::Record ? " at the record screen" : " in a dialog"));
      WrappedRun run;
      ASSERT_NO_FATAL_FAILURE(run.Start(state));
      Board& board = run.board;
      TmuxSession& s = *run.session;
      const int program = run.program;
      kill(program, sig);
      const fs::path& notes = run.WaitForAfterNote();
      EXPECT_EQ(ReadAllText(notes / "code"), std::to_string(128 + sig) + "\n");
      EXPECT_EQ(ReadAllText(notes / "after"), ReadAllText(notes / "before"));
      EXPECT_FALSE(ReadAllText(notes / "before").empty());
      EXPECT_EQ(Format(s, "#{cursor_flag}"), "1") << "cursor left hidden";
      EXPECT_TRUE(board.Unchanged());
    }
  }
}

TEST(ReliabilityTmux, HostileUserDataShowsAsGlyphs) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
  Board board;
  ASSERT_TRUE(board.Ok());
  using namespace std::string_literals;
  board.PatchUsers(1, 0, 25, "\x1b[2J\x07\r\n\x9b" "31m\xff\x00X\x1b" "c"s);
  board.PatchUsers(1, 25, 24, "\x1b]0;owned\x07\x0e\x0f\x7f\x1b[?25l"s);
  board.PatchUsers(1, 123, 30, "\x1b[5;1H\x1b[6n\x05\x08\x09\x0b\x0c!"s);
  board.Snapshot();
  TmuxSession s({TALTUCHK_PATH, board.Dir().string()});
  ASSERT_TRUE(s.Started()) << s.Error();
  const std::string title = Format(s, "#{pane_title}");
  ASSERT_TRUE(s.WaitForText("press any key"));
  s.SendText(" ");
  ASSERT_TRUE(s.WaitForText("Last Date in Taltu")) << s.Capture();

  const std::string screen = s.Capture();
  // ESC is ←, BEL •, CR ♪, LF ◙, 9B ¢, FF a no-break space, SO ♫, SI ☼, DEL ⌂.
  EXPECT_NE(screen.find("\u2551  Name        : \u2190[2J\u2022\u266a\u25d9\u00a231m"), std::string::npos) << screen;
  EXPECT_NE(screen.find("City        : \u2190]0;owned\u2022\u266b\u263c\u2302\u2190[?25l"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Comment 1   : \u2190[5;1H\u2190[6n\u2663\u25d8\u25cb\u2642\u2640!"), std::string::npos)
      << screen;
  // Nothing acted: the screen stood (the name is on its row), the title is kept, the
  // cursor is shown in the balance field, and no bell rang.
  EXPECT_EQ(Format(s, "#{pane_title}"), title);
  EXPECT_EQ(Format(s, "#{cursor_flag}"), "1");
  EXPECT_EQ(Format(s, "#{window_bell_flag}"), "0");
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0);
  EXPECT_TRUE(board.Unchanged());
}

}  // namespace
}  // namespace taltu::e2e

#endif  // TALTUCHK_PATH
