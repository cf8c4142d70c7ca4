// Hang-ups and signals on a real pseudo-terminal, in each state of a session: the
// banner, the record screen, a dialog and the Confirm window. The program must end
// promptly with 255, write nothing to the board, and leave a terminal that is still
// there as it found it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/app/app_fixture.h"
#include "tests/reliability/pty_program.h"
#include "tests/reliability/session_states.h"

namespace taltu::testing {
namespace {

const std::string kProgram = std::string(TALTU_BINARY_DIR) + "/taltuchk";

enum class Ending { HangUp, InputClosed, Term, Hup };

const char* EndingName(Ending e) {
  switch (e) {
    case Ending::HangUp: return "terminal hung up";
    case Ending::InputClosed: return "standard input closed";
    case Ending::Term: return "SIGTERM";
    case Ending::Hup: return "SIGHUP";
  }
  return "?";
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

namespace taltu::testing {
namespace {

// Every other signal whose default action ends the process: the terminal is put back
// (modes and look) before the program dies of the signal, and nothing is written.
// (SIGXFSZ is not among them: the program ignores it, so that an over-limit write fails.)
TEST_F(HangUps, FatalSignalsRestoreTheTerminalAndEndTheProgramByTheSignal) {
  Write(TypicalBoard());
  const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL,
                         SIGPWR,  SIGXCPU, SIGSYS,  SIGTRAP, SIGSEGV,   SIGBUS,  SIGFPE,
                         SIGILL,  SIGABRT, SIGSTKFLT, SIGRTMIN, SIGRTMAX};
  for (State state : {State::Record, State::Dialog}) {
    for (int sig : signals) {
      SCOPED_TRACE(::testing::Message() << strsignal(sig) << " at the " << StateName(state));
      PtyProgram p({kProgram, dir.string()}, {});
      ASSERT_TRUE(p.Started());
      ASSERT_TRUE(Reach(p, state)) << p.Output();
      p.Signal(sig);
      const auto status = p.WaitForExit(std::chrono::milliseconds(3000));
      ASSERT_TRUE(status.has_value()) << "still running 3 s later";
      EXPECT_EQ(*status, 128 + sig);
      const auto modes = p.OutputModes();
      ASSERT_TRUE(modes.has_value());
      EXPECT_TRUE(SameModes(*modes, p.InitialModes())) << "terminal modes not restored";
      ExpectLookRestored(p.Output());
      EXPECT_EQ(Inf(), infBefore);
      EXPECT_EQ(Users(), usersBefore);
    }
  }
}

}  // namespace
}  // namespace taltu::testing
