// The journal cannot make the program deaf: on a pseudo-terminal, a change confirmed
// with Y while another process holds the journal's lock, or while the journal is a
// FIFO, still ends promptly with 255 on SIGTERM and SIGHUP, the board untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tests/app/app_fixture.h"
#include "tests/platform/second_process.h"
#include "tests/reliability/pty_program.h"
#include "tests/reliability/session_states.h"

namespace taltu::testing {
namespace {

const std::string kProgram = std::string(TALTU_BINARY_DIR) + "/taltuchk";

// Waits until the process sleeps between tries of a lock (nanosleep), as the journal's
// lock loop does; the key wait polls instead.
bool WaitUntilRetryingALock(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (syscall >> number && (number == 35 || number == 230)) return true;  // nanosleep, clock_nanosleep
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class JournalSignals : public AppTest {};

TEST_F(JournalSignals, AJournalThatWouldBlockEndsAsAHangUpEnds) {
  Write(TypicalBoard());
  const std::string journal = (dir / "TALTUCHK.LOG").string();
  for (const bool fifo : {false, true}) {
    for (const int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(::testing::Message() << (fifo ? "a FIFO journal, " : "a journal locked elsewhere, ")
                                        << strsignal(sig));
      std::filesystem::remove(journal);
      if (fifo) {
        ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
      } else {
        std::ofstream(journal, std::ios::binary).flush();
      }
      std::optional<LockHolder> holder;
      if (!fifo) {
        holder.emplace(journal.c_str(), 0, 0);
        ASSERT_TRUE(holder->Locked());
      }
      PtyProgram p({kProgram, dir.string()}, {});
      ASSERT_TRUE(p.Started());
      ASSERT_TRUE(Reach(p, State::Confirm)) << p.Output();
      const std::size_t mark = p.Output().size();
      p.Send("Y\r");
      if (fifo) {
        // Refused at once, never opened as a FIFO that waits for its reader.
        ASSERT_TRUE(p.WaitForOutput("a FIFO", mark)) << p.Output();
      } else {
        ASSERT_TRUE(WaitUntilRetryingALock(p.Pid())) << p.Output();
      }
      const auto start = PtyProgram::Clock::now();
      p.Signal(sig);
      const auto status = p.WaitForExit(std::chrono::milliseconds(3000));
      ASSERT_TRUE(status.has_value()) << "still running 3 s later";
      EXPECT_LT(PtyProgram::Clock::now() - start, std::chrono::milliseconds(2000));
      EXPECT_EQ(*status, 255);
      EXPECT_EQ(Inf(), infBefore);
      EXPECT_EQ(Users(), usersBefore);
      if (!fifo) {
        EXPECT_EQ(ReadAllText(journal), "") << "nothing journalled";
      }
      ExpectLookRestored(p.Output());
    }
  }
}

}  // namespace
}  // namespace taltu::testing
