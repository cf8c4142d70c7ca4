// The lost update, end to end: the door rewrites the shown user's slice while the
// operator is answering the Confirm window of the real program in a real terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/platform/second_process.h"
#include "tests/support/board_slice.h"
#include "tests/support/tmux_driver.h"

namespace taltu::testing {
namespace {

using e2e::TmuxSession;

TEST(SafeEditInTmux, TheDoorsChangeIsKeptAndShown) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const TempDir temp("taltu-e2e-safe");
  const std::filesystem::path dir = temp.Path();
  WriteBoard(dir.string(), TypicalBoard());
  const std::string inf = (dir / "USERS.INF").string();
  const auto slice = static_cast<off_t>(SliceOf(dir, 1).offset);

  TmuxSession::Options options;
  options.stderrToFile = true;
  TmuxSession s({TALTUCHK_PATH, dir.string()}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("(press any key to proceed)")) << s.Capture();
  s.SendText("x");
  ASSERT_TRUE(s.WaitForText("Taltu Time Bank Balance : 10     Min.")) << s.Capture();
  s.SendText("150");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Write new record to disk?   (Y/N)")) << s.Capture();

  // The door, a process of its own (this test), stores a new date and 999 minutes.
  const std::uint8_t door[5] = {0x10, 0x7E, 0x5A, 0xE7, 0x03};
  const int fd = ::open(inf.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, door, 5, slice), 5);
  ::close(fd);
  const std::vector<std::uint8_t> afterDoor = ReadAll(dir / "USERS.INF");

  s.SendText("Y");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("( Changed )")) << s.Capture();
  const std::string window = s.Capture();
  EXPECT_NE(window.find("The board changed this user's record while you were editing it."), std::string::npos)
      << window;
  EXPECT_NE(window.find("Balance on disk now: 999 Min."), std::string::npos) << window;
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), afterDoor) << "the door's change was overwritten";

  s.SendText("x");
  ASSERT_TRUE(s.WaitFor([](const std::string& screen) {
    return screen.find("Changed") == std::string::npos &&
           screen.find("Taltu Time Bank Balance : 999    Min.") != std::string::npos;
  })) << s.Capture();
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), afterDoor);
  EXPECT_FALSE(std::filesystem::exists(dir / "TALTUCHK.LOG")) << "a journal line for a change not made";
}

// The screen and a --set on one user: the --set, run while the Confirm window stands,
// is written and kept, and the screen's Y is refused with the balance it left. Then
// another run of the tool holds the user (a second process with the tool's own lock on
// the user's private range of USERS.INF): the screen's Y is refused with its reason,
// and written once the other lets go.
TEST(SafeEditInTmux, TheScreenAndASetRunNeverWriteOverEachOther) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const TempDir temp("taltu-e2e-guard");
  const std::filesystem::path dir = temp.Path();
  std::filesystem::create_directories(dir / "out");
  WriteBoard(dir.string(), TypicalBoard());
  const std::string inf = (dir / "USERS.INF").string();
  const auto slice = static_cast<off_t>(SliceOf(dir, 1).offset);

  TmuxSession::Options options;
  options.stderrToFile = true;
  TmuxSession s({TALTUCHK_PATH, dir.string()}, options);
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForText("(press any key to proceed)")) << s.Capture();
  s.SendText("x");
  ASSERT_TRUE(s.WaitForText("Taltu Time Bank Balance : 10     Min.")) << s.Capture();
  s.SendText("150");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Write new record to disk?   (Y/N)")) << s.Capture();

  const ProcessRun set = RunProcess({TALTUCHK_PATH, "--set", "1=777", dir.string()}, (dir / "out").string());
  ASSERT_EQ(set.code, 0) << set.out << set.err;
  EXPECT_NE(set.out.find(": 10 -> 777 written"), std::string::npos) << set.out;
  const std::vector<std::uint8_t> afterSet = ReadAll(dir / "USERS.INF");
  s.SendText("Y");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("( Changed )")) << s.Capture();
  EXPECT_NE(s.Capture().find("Balance on disk now: 777 Min."), std::string::npos) << s.Capture();
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), afterSet) << "the --set's value was overwritten";
  s.SendText("x");
  ASSERT_TRUE(s.WaitForText("Taltu Time Bank Balance : 777    Min.")) << s.Capture();

  {
    LockHolder other(inf.c_str(), static_cast<off_t>(slice + (std::int64_t{1} << 62)), 5, F_WRLCK, true);
    ASSERT_TRUE(other.Locked());
    s.SendText("150");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("Write new record to disk?   (Y/N)")) << s.Capture();
    s.SendText("Y");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("( In use )")) << s.Capture();
    EXPECT_NE(s.Capture().find("This user is being changed by another TaltuChk."), std::string::npos) << s.Capture();
    EXPECT_EQ(ReadAll(dir / "USERS.INF"), afterSet);
  }
  s.SendText("x");
  ASSERT_TRUE(s.WaitFor([](const std::string& screen) { return screen.find("In use") == std::string::npos; }))
      << s.Capture();
  s.SendText("150");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("Write new record to disk?   (Y/N)")) << s.Capture();
  s.SendText("Y");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor([](const std::string& screen) {
    return screen.find("Write new record") == std::string::npos &&
           screen.find("Taltu Time Bank Balance : 150    Min.") != std::string::npos;
  })) << s.Capture();
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();
  EXPECT_EQ(SliceOf(dir, 1).bytes[3], 150);
}

}  // namespace
}  // namespace taltu::testing
