// The real program in a real terminal, used as everyday: typing ahead of a refusal,
// terminal replies, a terminal that shrinks, suspending from a shell, searching again and
// going to a record by its number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "tests/support/tmux_driver.h"

namespace taltu::testing {
namespace {

using e2e::TmuxSession;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string Row(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  for (int r = 1; r <= row; ++r) {
    if (!std::getline(in, line)) return {};
  }
  return line;
}

// The record screen stands whole: its frame, the record counter and the key line.
bool RecordScreenWhole(const std::string& screen, const std::string& counter) {
  return Row(screen, 1).find("\u2554") == 0 && Row(screen, 14).find(counter) != std::string::npos &&
         Row(screen, 24).find("ESC=Exit") != std::string::npos && Row(screen, 25).find("\u255a") == 0;
}

// The record screen with no window over it.
bool RecordScreenAlone(const std::string& screen, const std::string& counter) {
  for (const char* window : {"( Find User )", "( Locate Text )", "( Confirm )", "( Whoops! )"}) {
    if (screen.find(window) != std::string::npos) return false;
  }
  return RecordScreenWhole(screen, counter);
}

class EverydayInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    board = TypicalBoard();
    for (int n : {3, 6, 10}) SetText(board.users[n - 1].UserName, "LAURA SMITH");
    for (int n : {4, 8}) SetText(board.users[n - 1].Comment1, "REPEAT TEXT");
    SetText(board.users[4].UserName, "ABCDEFGHIJKL NOPQRSTUVWXY");  // 25 characters
  }

  // The program on the board, past the banner unless asked; argv before the program
  // (a shell) when given, then the program is started from that shell.
  std::unique_ptr<TmuxSession> Start(bool pastBanner = true) {
    WriteBoard(dir.string(), board);
    infBefore = ReadAll(dir / "USERS.INF");
    TmuxSession::Options options;
    options.stderrToFile = true;
    auto s = std::make_unique<TmuxSession>(std::vector<std::string>{TALTUCHK_PATH, dir.string()}, options);
    EXPECT_TRUE(s->Started()) << s->Error();
    EXPECT_TRUE(s->WaitForText("(press any key to proceed)")) << s->Capture();
    if (pastBanner) PastBanner(*s);
    return s;
  }

  // The program started from an interactive shell, by command when given (a wrapper
  // around the program) or else directly.
  std::unique_ptr<TmuxSession> StartInShell(const std::vector<std::string>& shell,
                                            const std::string& command = "") {
    WriteBoard(dir.string(), board);
    infBefore = ReadAll(dir / "USERS.INF");
    TmuxSession::Options options;
    auto s = std::make_unique<TmuxSession>(shell, options);
    EXPECT_TRUE(s->Started()) << s->Error();
    EXPECT_TRUE(s->WaitFor([](const std::string& screen) {
      return screen.find('#') != std::string::npos || screen.find('$') != std::string::npos;
    })) << s->Capture();
    s->SendText(command.empty() ? std::string(TALTUCHK_PATH) + " " + dir.string() : command);
    s->SendKeys({"Enter"});
    EXPECT_TRUE(s->WaitForText("(press any key to proceed)")) << s->Capture();
    return s;
  }

  static void PastBanner(TmuxSession& s) {
    s.SendText("x");
    EXPECT_TRUE(s.WaitForText("Record 1 of 12")) << s.Capture();
  }

  // Keys typed during the tones of a refusal are dropped: wait them out.
  static void AfterTones() { std::this_thread::sleep_for(milliseconds(600)); }

  static void Find(TmuxSession& s, const std::string& text) {
    s.SendKeys({"M-f"});
    ASSERT_TRUE(s.WaitForText("( Find User )")) << s.Capture();
    s.SendText(text);
    s.SendKeys({"Enter"});
  }

  TempDir temp{"taltu-ev"};
  std::filesystem::path dir = temp.Path();
  SampleBoard board;
  std::vector<std::uint8_t> infBefore;
};

TEST_F(EverydayInTmux, RefusalDropsWhatWasTypedAheadOfIt) {
  auto s = Start();
  Find(*s, "#12");
  ASSERT_TRUE(s->WaitForText("Record 12 of 12")) << s->Capture();

  // 100 PgDn at the last user, then a moment later Alt-P: the notice comes at once,
  // not after 100 pairs of tones.
  s->SendKeys(std::vector<std::string>(100, "NPage"));
  AfterTones();
  const auto sent = Clock::now();
  s->SendKeys({"M-p"});
  ASSERT_TRUE(s->WaitForText("That feature has not yet been implemented", milliseconds(3000))) << s->Capture();
  EXPECT_LT(Clock::now() - sent, milliseconds(3000));
  s->SendKeys({"Escape"});
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) { return screen.find("Whoops") == std::string::npos; }));

  // A balance and its Y typed behind a refused PgDn are not applied to anyone.
  s->SendKeys({"NPage", "1", "5", "0", "Enter", "Y", "Enter"});
  AfterTones();
  s->SendKeys({"M-p"});
  ASSERT_TRUE(s->WaitForText("That feature has not yet been implemented")) << s->Capture();
  EXPECT_EQ(s->Capture().find("Confirm"), std::string::npos);
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
  s->SendKeys({"Escape"});
  AfterTones();
  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0);
}

TEST_F(EverydayInTmux, PastedNameArrivesWholeAndCtrlCActsAheadOfAPaste) {
  auto s = Start();
  // No refusal: all 25 characters typed ahead of the dialog are kept.
  s->SendKeys({"M-f", "ABCDEFGHIJKL NOPQRSTUVWXY", "Enter"});
  ASSERT_TRUE(s->WaitForText("Record 5 of 12")) << s->Capture();

  // 60 failing Locate texts pasted, then Ctrl-C: the program ends within about a second.
  s->SendKeys({"M-l"});
  ASSERT_TRUE(s->WaitForText("( Locate Text )")) << s->Capture();
  std::vector<std::string> paste;
  for (int i = 0; i < 60; ++i) {
    paste.push_back("NOSUCHTEXT" + std::to_string(i));
    paste.push_back("Enter");
  }
  paste.push_back("C-c");
  const auto sent = Clock::now();
  s->SendKeys(paste);
  EXPECT_EQ(s->WaitForExit(milliseconds(5000)), 255) << s->Capture();
  EXPECT_LT(Clock::now() - sent, milliseconds(1500));
}

TEST_F(EverydayInTmux, TerminalRepliesAndMouseReportsDoNotReachTheField) {
  auto s = Start();
  s->SendText("\x1b]11;rgb:0000/0000/0000\x1b\\");
  s->SendText("\x1b[M !!");
  s->SendText("\x1b[<0;10;5M");
  s->SendText("\x1bP1$r0m\x1b\\");
  s->SendText("5");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Write new record to disk?")) << s->Capture();
  EXPECT_NE(Row(s->Capture(), 20).find("Taltu Time Bank Balance : 5      Min."), std::string::npos) << s->Capture();
  s->SendKeys({"Escape"});
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) { return screen.find("Confirm") == std::string::npos; }));
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
}

// Ctrl-C ends the program and leaves the last screen as it stood: the balance field
// shows the balance, not ^C over it.
TEST_F(EverydayInTmux, CtrlCLeavesTheLastScreenWithoutCaretC) {
  auto s = Start();
  s->SendKeys({"C-c"});
  EXPECT_EQ(s->WaitForExit(), 255) << s->Capture();
  const std::string last = s->Capture();
  // The screen has moved up a row for the shell's line below it.
  EXPECT_NE(last.find("Record 1 of 12"), std::string::npos) << last;
  EXPECT_NE(last.find("Taltu Time Bank Balance : 10     Min."), std::string::npos) << last;
  EXPECT_EQ(last.find("^C"), std::string::npos) << last;
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
}

// A stray key in the balance field leaves the balance: PgDn then pages on without a
// question, and nothing is written.
TEST_F(EverydayInTmux, StrayKeyInTheBalanceFieldWritesNothing) {
  auto s = Start();
  s->SendText("q");
  s->SendKeys({"NPage"});
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) {
    return screen.find("Record 2 of 12") != std::string::npos || screen.find("( Confirm )") != std::string::npos;
  })) << s->Capture();
  EXPECT_TRUE(RecordScreenAlone(s->Capture(), "Record 2 of 12")) << s->Capture();
  s->SendKeys({"PPage"});
  ASSERT_TRUE(s->WaitForText("Record 1 of 12")) << s->Capture();
  EXPECT_NE(Row(s->Capture(), 20).find("Taltu Time Bank Balance : 10     Min."), std::string::npos) << s->Capture();
  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0) << s->Capture();
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
  EXPECT_FALSE(std::filesystem::exists(dir / "TALTUCHK.LOG")) << "a journal line for a change not made";
}

TEST_F(EverydayInTmux, ShrunkTerminalShowsTheNoticeDropsKeysAndRepaintsWhenGrown) {
  auto s = Start();
  const std::string notice = "TaltuChk needs a terminal of at least 80 x 25; this one is 70 x 20.";
  auto shrinkTypeGrow = [&](const std::string& whole) {
    ASSERT_TRUE(s->Resize(70, 20));
    ASSERT_TRUE(s->WaitFor([&](const std::string& screen) {
      return screen.find(notice) == 0 && screen.find_first_not_of(" \n", notice.size()) == std::string::npos;
    })) << s->Capture();
    s->SendText("9");  // dropped: nobody sees what it would act on
    s->SendKeys({"Enter"});
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(s->Capture().find(notice), 0u) << "nothing written meanwhile";
    ASSERT_TRUE(s->Resize(80, 25));
    ASSERT_TRUE(s->WaitFor([&](const std::string& screen) {
      return RecordScreenWhole(screen, "Record 1 of 12") && screen.find(whole) != std::string::npos;
    })) << s->Capture();
  };
  // The record screen.
  shrinkTypeGrow("Taltu Time Bank Balance : 10     Min.");
  // A dialog.
  s->SendKeys({"M-f"});
  ASSERT_TRUE(s->WaitForText("( Find User )")) << s->Capture();
  shrinkTypeGrow("Enter user name to be located (FIRST LAST)");
  s->SendKeys({"Escape"});
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) { return screen.find("Find User )") == std::string::npos; }));
  // The confirmation; then Y writes as usual.
  s->SendText("150");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Write new record to disk?")) << s->Capture();
  shrinkTypeGrow("Write new record to disk?   (Y/N)");
  s->SendKeys({"Y", "Enter"});
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) {
    return screen.find("Confirm") == std::string::npos &&
           screen.find("Taltu Time Bank Balance : 150    Min.") != std::string::npos;
  })) << s->Capture();
  std::vector<std::uint8_t> want = infBefore;
  SliceOf(dir, 1).PutBalance(want, 150);
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), want);
}

// The terminal of the pane as a stopped program leaves it.
struct PaneModes {
  bool ok = false;
  bool canonical = false;
  bool echo = false;
};

PaneModes ModesOf(TmuxSession& s) {
  std::string tty;
  PaneModes modes;
  if (!s.Tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"}, &tty)) return modes;
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r')) tty.pop_back();
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return modes;
  termios t{};
  modes.ok = tcgetattr(fd, &t) == 0;
  modes.canonical = (t.c_lflag & ICANON) != 0;
  modes.echo = (t.c_lflag & ECHO) != 0;
  ::close(fd);
  return modes;
}

// The program started by the shell whose pid the session knows.
int ChildOf(int shell) {
  std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
  int child = 0;
  in >> child;
  return child;
}

char StateOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

bool WaitForState(int pid, char state) {
  const auto end = Clock::now() + milliseconds(5000);
  while (Clock::now() < end) {
    if (StateOf(pid) == state) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

TEST_F(EverydayInTmux, CtrlZAndFgInEveryStateUnderBothShells) {
  for (const std::vector<std::string>& shell :
       {std::vector<std::string>{"dash", "-i"}, std::vector<std::string>{"bash", "--norc", "--noprofile", "-i"}}) {
    SCOPED_TRACE(shell[0]);
    auto s = StartInShell(shell);
    const int program = ChildOf(s->Pid());
    ASSERT_GT(program, 0);
    // Stops, leaves the terminal as at exit, comes back whole with fg.
    auto suspendResume = [&](const std::function<bool(const std::string&)>& whole, bool fromOutside) {
      if (fromOutside) {
        ASSERT_EQ(::kill(program, SIGTSTP), 0);
      } else {
        s->SendKeys({"C-z"});
      }
      ASSERT_TRUE(WaitForState(program, 'T')) << s->Capture();
      ASSERT_TRUE(s->WaitForText("Stopped")) << s->Capture();
      const PaneModes modes = ModesOf(*s);
      ASSERT_TRUE(modes.ok);
      if (shell[0] == "dash") {  // dash leaves the modes as the program left them
        EXPECT_TRUE(modes.canonical);
        EXPECT_TRUE(modes.echo);
      }
      s->SendText("fg");
      s->SendKeys({"Enter"});
      ASSERT_TRUE(s->WaitFor(whole)) << s->Capture();
    };
    // The banner.
    suspendResume([](const std::string& screen) {
      return screen.find("(press any key to proceed)") != std::string::npos && screen.find("fg") == std::string::npos;
    }, false);
    PastBanner(*s);
    // The record screen, by Ctrl-Z and from outside.
    auto record = [](const std::string& screen) { return RecordScreenWhole(screen, "Record 1 of 12"); };
    suspendResume(record, false);
    suspendResume(record, true);
    // Ctrl-Z is not a key of the field; after fg the field works as before.
    // A dialog.
    s->SendKeys({"M-f"});
    ASSERT_TRUE(s->WaitForText("( Find User )")) << s->Capture();
    suspendResume([&](const std::string& screen) {
      return record(screen) && screen.find("( Find User )") != std::string::npos;
    }, false);
    s->SendKeys({"Escape"});
    ASSERT_TRUE(s->WaitFor([](const std::string& screen) { return screen.find("Find User )") == std::string::npos; }));
    // The confirmation; Y after it writes.
    s->SendText("150");
    s->SendKeys({"Enter"});
    ASSERT_TRUE(s->WaitForText("Write new record to disk?")) << s->Capture();
    suspendResume([&](const std::string& screen) {
      return record(screen) && screen.find("Write new record to disk?") != std::string::npos;
    }, false);
    s->SendKeys({"Y", "Enter"});
    ASSERT_TRUE(s->WaitForText("Taltu Time Bank Balance : 150    Min.")) << s->Capture();
    s->SendKeys({"Escape"});
    ASSERT_TRUE(s->WaitFor([&](const std::string&) { return !std::filesystem::exists("/proc/" + std::to_string(program)) || StateOf(program) == 'Z'; }));
    std::vector<std::uint8_t> want = infBefore;
    SliceOf(dir, 1).PutBalance(want, 150);
    EXPECT_EQ(ReadAll(dir / "USERS.INF"), want);
  }
}

// Every process below pid, children first.
std::vector<int> DescendantsOf(int pid) {
  std::vector<int> all;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child = 0; in >> child;) {
    all.push_back(child);
    for (int below : DescendantsOf(child)) all.push_back(below);
  }
  return all;
}

// Under a wrapper (sh -c, make running a recipe through sh, as make demo does) Ctrl-Z
// stops the wrapper with the program, so the shell's prompt comes back; fg continues
// both and repaints, and the wrapper goes on after the program ends.
TEST_F(EverydayInTmux, CtrlZUnderAWrapperGivesThePromptBack) {
  const std::string program = std::string(TALTUCHK_PATH) + " " + dir.string();
  const std::filesystem::path makefile = dir / "wrapper.mk";
  {
    std::ofstream out(makefile);
    out << "run:\n\t@" << program << "; echo wrapper-$$?\n";
  }
  struct Wrapper {
    std::string command;
    bool saysAfter;  // the wrapper prints wrapper-STATUS after the program
  };
  const Wrapper wrappers[] = {
      {"sh -c '" + program + "'", false},
      {"sh -c '" + program + "; echo wrapper-$?'", true},
      {"make -s -f " + makefile.string(), true},
  };
  for (const std::vector<std::string>& shell :
       {std::vector<std::string>{"dash", "-i"}, std::vector<std::string>{"bash", "--norc", "--noprofile", "-i"}}) {
    for (const Wrapper& w : wrappers) {
      SCOPED_TRACE(shell[0] + ": " + w.command);
      auto s = StartInShell(shell, w.command);
      PastBanner(*s);
      const std::vector<int> job = DescendantsOf(s->Pid());
      ASSERT_FALSE(job.empty());
      auto record = [](const std::string& screen) { return RecordScreenWhole(screen, "Record 1 of 12"); };
      for (bool fromOutside : {false, true}) {
        SCOPED_TRACE(fromOutside ? "SIGTSTP from outside" : "Ctrl-Z");
        if (fromOutside) {
          ASSERT_EQ(::kill(job.back(), SIGTSTP), 0);
        } else {
          s->SendKeys({"C-z"});
        }
        for (int pid : job) {
          EXPECT_TRUE(WaitForState(pid, 'T')) << "pid " << pid << " of the job is not stopped";
        }
        ASSERT_TRUE(s->WaitForText("Stopped")) << s->Capture();
        s->SendText("fg");
        s->SendKeys({"Enter"});
        ASSERT_TRUE(s->WaitFor([&](const std::string& screen) {
          return record(screen) && screen.find("Stopped") == std::string::npos;
        })) << s->Capture();
      }
      // The program works as before, ends, and the wrapper and then the shell go on.
      s->SendKeys({"NPage"});
      ASSERT_TRUE(s->WaitForText("Record 2 of 12")) << s->Capture();
      s->SendKeys({"Escape"});
      if (w.saysAfter) {
        EXPECT_TRUE(s->WaitForText("wrapper-0")) << s->Capture();
      }
      const int shellPid = s->Pid();
      ASSERT_TRUE(s->WaitFor([&](const std::string&) { return DescendantsOf(shellPid).empty(); }))
          << "the job has not ended";
      s->SendText("echo shell-$((40+2))");
      s->SendKeys({"Enter"});
      EXPECT_TRUE(s->WaitForText("shell-42")) << s->Capture();
      EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
    }
  }
}

TEST_F(EverydayInTmux, StopAndContinueFromOutsideRepaints) {
  auto s = Start();
  const int program = s->Pid();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGSTOP), 0);
  ASSERT_TRUE(WaitForState(program, 'T'));
  // Something else writes on the terminal meanwhile.
  std::string tty;
  ASSERT_TRUE(s->Tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"}, &tty));
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  {
    std::ofstream out(tty);
    out << "\x1b[H\x1b[2JSCRIBBLE" << std::flush;
  }
  ASSERT_TRUE(s->WaitForText("SCRIBBLE"));
  ASSERT_EQ(::kill(program, SIGCONT), 0);
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) {
    return RecordScreenWhole(screen, "Record 1 of 12") && screen.find("SCRIBBLE") == std::string::npos;
  })) << s->Capture();
  // The keys work as before.
  s->SendKeys({"NPage"});
  ASSERT_TRUE(s->WaitForText("Record 2 of 12")) << s->Capture();
}

TEST_F(EverydayInTmux, F3SearchesAgainAndHashGoesToARecord) {
  auto s = Start();
  auto shows = [&](const std::string& counter) {
    return s->WaitFor([&](const std::string& screen) { return RecordScreenAlone(screen, counter); });
  };
  Find(*s, "LAURA");
  ASSERT_TRUE(shows("Record 3 of 12")) << s->Capture();
  s->SendKeys({"F3"});
  ASSERT_TRUE(shows("Record 6 of 12")) << s->Capture();
  s->SendKeys({"F3"});
  ASSERT_TRUE(shows("Record 10 of 12")) << s->Capture();
  s->SendKeys({"F3"});
  ASSERT_TRUE(s->WaitForText("LAURA not found!")) << s->Capture();
  EXPECT_NE(s->Capture().find("( Find User )"), std::string::npos);
  s->SendKeys({"Escape"});
  ASSERT_TRUE(shows("Record 10 of 12")) << s->Capture();
  EXPECT_EQ(s->Capture().find("Find User )"), std::string::npos);

  // Locate, then again from the user after the one shown.
  s->SendKeys({"M-l"});
  ASSERT_TRUE(s->WaitForText("( Locate Text )")) << s->Capture();
  s->SendText("REPEAT");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(shows("Record 4 of 12")) << s->Capture();
  s->SendKeys({"F3"});
  ASSERT_TRUE(shows("Record 8 of 12")) << s->Capture();
  s->SendKeys({"F3"});
  ASSERT_TRUE(s->WaitForText("REPEAT not found!")) << s->Capture();
  EXPECT_NE(s->Capture().find("( Locate Text )"), std::string::npos);
  AfterTones();
  s->SendKeys({"Escape"});
  ASSERT_TRUE(shows("Record 8 of 12")) << s->Capture();
  // Paging on, F3 goes on from the user shown.
  s->SendKeys({"PPage"});
  ASSERT_TRUE(shows("Record 7 of 12")) << s->Capture();
  s->SendKeys({"F3"});
  ASSERT_TRUE(shows("Record 8 of 12")) << s->Capture();

  // #N: 1 to the record count.
  struct Case {
    const char* typed;
    const char* result;
  };
  for (const Case& c : {Case{"#7", "Record 7 of 12"}, Case{"#0", "#0 not found!"}, Case{"#13", "#13 not found!"},
                        Case{"#99999999999", "#99999999999 not found!"}, Case{"#12", "Record 12 of 12"},
                        Case{"#1", "Record 1 of 12"}}) {
    SCOPED_TRACE(c.typed);
    Find(*s, c.typed);
    if (std::string(c.result).starts_with("Record")) {
      ASSERT_TRUE(shows(c.result)) << s->Capture();
    } else {
      ASSERT_TRUE(s->WaitForText(c.result)) << s->Capture();
      AfterTones();
      s->SendKeys({"Escape"});
      ASSERT_TRUE(s->WaitFor([](const std::string& screen) { return screen.find("Find User )") == std::string::npos; }));
    }
  }
}

}  // namespace
}  // namespace taltu::testing
