// The real program under the limits a shell can set: a file-size limit that cuts the
// time-bank write in two, and an address-space limit that leaves too little memory.
// Each ends with its run-time error, the board as it was and the terminal restored.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "tests/reliability/pty_program.h"
#include "tests/reliability/session_states.h"

namespace taltu::testing {
namespace {

using std::chrono::milliseconds;

const std::string kProgram = std::string(TALTU_BINARY_DIR) + "/taltuchk";

class Limits : public AppTest {};

// The limit lies inside user 1's slice: it lets the first 2 of its 5 bytes be
// written, and the system refuses the rest. With SIGXFSZ at its default the program
// would die between the two halves and leave a balance that is neither old nor new.
TEST_F(Limits, FileSizeLimitInsideTheSliceIsAShortWriteWithTheBytesPutBack) {
  Write(TypicalBoard());
  PtyProgram::Options options;
  options.fileSizeLimit = SliceOf(dir, 1).offset + 2;
  PtyProgram p({kProgram, dir.string()}, options);
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(Reach(p, State::Confirm)) << p.Output();
  p.Send("Y\r");
  const auto status = p.WaitForExit(milliseconds(5000));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 101) << p.Output();
  EXPECT_NE(p.Output().find("Runtime error 101 at "), std::string::npos) << p.Output();
  EXPECT_EQ(Inf(), infBefore) << "the file is not as it was";
  const auto modes = p.OutputModes();
  ASSERT_TRUE(modes.has_value());
  EXPECT_TRUE(SameModes(*modes, p.InitialModes())) << "terminal modes not restored";
  ExpectLookRestored(p.Output());
}

#if defined(__SANITIZE_ADDRESS__)
#define TALTU_ADDRESS_LIMITS_WORK 0  // the sanitizer's shadow memory needs terabytes
#else
#define TALTU_ADDRESS_LIMITS_WORK 1
#endif

// Where memory runs out depends on the address-space layout of the run, so a range of
// limits below what a session uses is tried: every run that got its screen up ends
// normally or with run-time error 203 and the terminal restored, never by abort.
TEST_F(Limits, AddressSpaceLimitEndsWith203OrNormallyNeverByAbort) {
  if (!TALTU_ADDRESS_LIMITS_WORK) GTEST_SKIP() << "address-space limits do not work under the sanitizer";
  Write(TypicalBoard());
  // What a session takes at the banner without a limit.
  std::size_t sessionKiB = 0;
  {
    PtyProgram p({kProgram, dir.string()}, {});
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.WaitForOutput("press any key"));
    std::ifstream status("/proc/" + std::to_string(p.Pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmSize:", 0) == 0) sessionKiB = std::stoul(line.substr(7));
    }
  }
  ASSERT_GT(sessionKiB, 600u);
  int runsWithScreen = 0;
  for (std::size_t kib = sessionKiB - 600; kib <= sessionKiB; kib += 40) {
    SCOPED_TRACE(::testing::Message() << "limit " << kib << " KiB");
    PtyProgram::Options options;
    options.addressSpaceLimit = static_cast<rlim_t>(kib) * 1024;
    PtyProgram p({kProgram, dir.string()}, options);
    ASSERT_TRUE(p.Started());
    // Too little to load the program at all is the loader's business.
    if (!p.WaitForOutput("press any key", 0, milliseconds(3000))) continue;
    ++runsWithScreen;
    std::size_t mark = p.Output().size();
    p.Send(" ");
    // A few users paged through, then Esc.
    if (p.WaitForOutput("Last Date in Taltu", mark, milliseconds(3000))) {
      p.Send("\x1b[6~\x1b[6~\x1b[6~");
    }
    p.Send("\x1b");
    const auto status = p.WaitForExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << p.Output();
    EXPECT_TRUE(*status == 0 || *status == 203) << "exit " << *status << p.Output();
    if (*status == 203) {
      EXPECT_NE(p.Output().find("Runtime error 203 at "), std::string::npos) << p.Output();
    }
    const auto modes = p.OutputModes();
    ASSERT_TRUE(modes.has_value());
    EXPECT_TRUE(SameModes(*modes, p.InitialModes())) << "terminal modes not restored";
    EXPECT_EQ(Inf(), infBefore);
  }
  EXPECT_GT(runsWithScreen, 0) << "no limit in the range let the program start";
}

}  // namespace
}  // namespace taltu::testing
