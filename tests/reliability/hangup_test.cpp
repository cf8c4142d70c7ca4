// Hang-ups and signals on a real pseudo-terminal, in each state of a session: the
// banner, the record screen, a dialog and the Confirm window. The program must end
// promptly with 255, write nothing to the board, and leave a terminal that is still
// there as it found it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/app/app_fixture.h"
#include "tests/reliability/pty_program.h"

namespace taltu::testing {
namespace {

const std::string kProgram = std::string(TALTU_BINARY_DIR) + "/taltuchk";

enum class State { Banner, Record, Dialog, Confirm };
enum class Ending { HangUp, InputClosed, Term, Hup };

const char* StateName(State s) {
  switch (s) {
    case State::Banner: return "banner";
    case State::Record: return "record screen";
    case State::Dialog: return "Find User dialog";
    case State::Confirm: return "Confirm window";
  }
  return "?";
}

const char* EndingName(Ending e) {
  switch (e) {
    case Ending::HangUp: return "terminal hung up";
    case Ending::InputClosed: return "standard input closed";
    case Ending::Term: return "SIGTERM";
    case Ending::Hup: return "SIGHUP";
  }
  return "?";
}

// Brings the program to the state; false (with the output so far) when it does not get there.
bool Reach(PtyProgram& p, State state) {
  if (!p.WaitForOutput("press any key")) return false;
  if (state == State::Banner) return true;
  std::size_t mark = p.Output().size();
  p.Send(" ");
  if (!p.WaitForOutput("Last Date in Taltu", mark)) return false;
  // Keys sent from here on wait in the terminal until the balance field reads them.
  mark = p.Output().size();
  switch (state) {
    case State::Dialog:
      p.Send("\x1b" "f");
      return p.WaitForOutput("Enter user name", mark);
    case State::Confirm:
      p.Send("150\r");
      return p.WaitForOutput("Write new record", mark);
    default:
      return true;
  }
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The output ends with the terminal's own look back: the cursor shown after it was last
// hidden, and attributes reset after the last colour.
void ExpectLookRestored(const std::string& out) {
  const auto hidden = out.rfind("\x1b[?25l");
  const auto shown = out.rfind("\x1b[?25h");
  ASSERT_NE(shown, std::string::npos) << "the cursor was never shown again";
  if (hidden != std::string::npos) {
    EXPECT_GT(shown, hidden) << "the cursor is left hidden";
  }
  const auto reset = out.rfind("\x1b[0m");
  ASSERT_NE(reset, std::string::npos);
  for (auto sgr = out.find("\x1b[", reset + 4); sgr != std::string::npos; sgr = out.find("\x1b[", sgr + 2)) {
    auto end = sgr + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end < out.size() && out[end] == 'm') {
      ADD_FAILURE() << "attributes set after the final reset";
      break;
    }
  }
}

class HangUps : public AppTest {};

TEST_F(HangUps, EveryStateEndsPromptlyWritesNothingAndRestoresTheTerminal) {
  Write(TypicalBoard());
  for (State state : {State::Banner, State::Record, State::Dialog, State::Confirm}) {
    for (Ending ending : {Ending::HangUp, Ending::InputClosed, Ending::Term, Ending::Hup}) {
      SCOPED_TRACE(::testing::Message() << EndingName(ending) << " at the " << StateName(state));
      PtyProgram::Options options;
      options.separateInput = ending == Ending::InputClosed;
      PtyProgram p({kProgram, dir.string()}, options);
      ASSERT_TRUE(p.Started());
      ASSERT_TRUE(Reach(p, state)) << p.Output();

      const auto start = PtyProgram::Clock::now();
      switch (ending) {
        case Ending::HangUp: p.HangUp(); break;
        case Ending::InputClosed: p.CloseInput(); break;
        case Ending::Term: p.Signal(SIGTERM); break;
        case Ending::Hup: p.Signal(SIGHUP); break;
      }
      const auto status = p.WaitForExit(std::chrono::milliseconds(3000));
      ASSERT_TRUE(status.has_value()) << "still running 3 s later";
      EXPECT_LT(PtyProgram::Clock::now() - start, std::chrono::milliseconds(2000));
      EXPECT_EQ(*status, 255);
      EXPECT_EQ(Inf(), infBefore);
      EXPECT_EQ(Users(), usersBefore);

      if (ending != Ending::HangUp) {
        // The terminal is still there: its modes and look are as they were.
        const auto modes = p.OutputModes();
        ASSERT_TRUE(modes.has_value());
        EXPECT_TRUE(SameModes(*modes, p.InitialModes())) << "terminal modes not restored";
        ExpectLookRestored(p.Output());
      }
    }
  }
}

}  // namespace
}  // namespace taltu::testing
