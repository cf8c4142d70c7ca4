// The real program in a real terminal: typical runs, searches, paging, refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "tests/support/tmux_driver.h"

namespace taltu::testing {
namespace {

using e2e::TmuxSession;

// Drives the built program in a tmux pane on a board written to a temporary directory, then checks
// the screen, the exit status and the bytes left on disk. SetUp prepares the board in memory only,
// so a test may still alter it until Start writes it. Start also snapshots both user files before
// launching, and the tests compare the files with those snapshots once the program has ended. Each
// wait for text holds back the next keys until the screen they are meant for is up.
class AppInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    SampleBoard b = TypicalBoard();
    // Indexes count from 0 and the screen from 1: users[2] is Record 3 and users[6] is Record 7,
    // where the searches must land.
    SetText(b.users[2].UserName, "SMITH JOHN");
    SetText(b.users[6].Comment2, "FINDME NOW");
    board = b;
  }
  // Writes the board and starts the program on it, past the banner.
  std::unique_ptr<TmuxSession> Start(bool pastBanner = true) {
    WriteBoard(dir.string(), board);
    infBefore = ReadAll(dir / "USERS.INF");
    usersBefore = ReadAll(dir / "USERS");
    TmuxSession::Options options;
    options.stderrToFile = true;
    auto s = std::make_unique<TmuxSession>(std::vector<std::string>{TALTUCHK_PATH, dir.string()}, options);
    // EXPECT rather than ASSERT here, because ASSERT returns without a value and this method
    // returns the session.
    EXPECT_TRUE(s->Started()) << s->Error();
    if (pastBanner) {
      EXPECT_TRUE(s->WaitForText("(press any key to proceed)")) << s->Capture();
      s->SendText("x");
      EXPECT_TRUE(s->WaitForText("Record 1 of 12")) << s->Capture();
    }
    return s;
  }

  // Rows count from 1: the loop steps past row - 1 newlines. In "a\nb", row 2 starts at offset 2
  // and gives "b"; row 3 finds no newline and gives an empty string.
  static std::string Row(const std::string& screen, int row) {
    std::size_t start = 0;
    for (int r = 1; r < row && start != std::string::npos; ++r) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return screen.substr(start, screen.find('\n', start) - start);
  }

  static bool Blank(const std::string& screen) {
    return screen.find_first_not_of(" \n") == std::string::npos;
  }

  // Must stay declared before dir, which is initialised from it.
  TempDir temp{"taltu-e2e"};
  std::filesystem::path dir = temp.Path();
  SampleBoard board;
  std::vector<std::uint8_t> infBefore, usersBefore;
};

TEST_F(AppInTmux, TypicalRunChangesTheBalanceAndEndsCleanly) {
  auto s = Start();
  const std::string first = s->Capture();
  EXPECT_NE(Row(first, 1).find("\u2554"), std::string::npos) << first;
  // The number and its padding fill seven columns: 10 takes five spaces before "Min.", 150 takes
  // four.
  EXPECT_NE(Row(first, 20).find("Taltu Time Bank Balance : 10     Min."), std::string::npos) << first;

  s->SendText("150");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Write new record to disk?   (Y/N)")) << s->Capture();
  EXPECT_TRUE(s->WaitForText("( Confirm )"));
  s->SendText("Y");
  s->SendKeys({"Enter"});
  // Both conditions must hold in one capture: the dialog gone and the new balance on the record
  // screen.
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) {
    return screen.find("Confirm") == std::string::npos &&
           screen.find("Taltu Time Bank Balance : 150    Min.") != std::string::npos;
  })) << s->Capture();
  s->SendKeys({"Escape"});
  ASSERT_EQ(s->WaitForExit(), 0) << s->Capture();
  EXPECT_TRUE(Blank(s->Capture())) << "the screen is cleared at the end:\n" << s->Capture();

  // The expected file is the snapshot with only user 1's balance replaced, so a change to any
  // other byte fails the comparison.
  std::vector<std::uint8_t> want = infBefore;
  SliceOf(usersBefore, infBefore, 1).PutBalance(want, 150);
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), want);
  EXPECT_EQ(ReadAll(dir / "USERS"), usersBefore);
}

TEST_F(AppInTmux, PagingFindUserAndLocate) {
  auto s = Start();
  s->SendKeys({"NPage"});
  ASSERT_TRUE(s->WaitForText("Record 2 of 12")) << s->Capture();
  s->SendKeys({"PPage"});
  ASSERT_TRUE(s->WaitForText("Record 1 of 12")) << s->Capture();
  s->SendKeys({"PPage"});  // refused at the first user
  // Keys typed during the refusal's tones would be dropped: wait them out.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  s->SendKeys({"M-f"});
  ASSERT_TRUE(s->WaitForText("( Find User )")) << s->Capture();
  // Typed in lower case to show that the search ignores case: the stored name is SMITH JOHN.
  s->SendText("smith");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Record 3 of 12")) << s->Capture();
  EXPECT_NE(s->Capture().find("Name        : SMITH JOHN"), std::string::npos) << s->Capture();

  s->SendKeys({"M-l"});
  ASSERT_TRUE(s->WaitForText("( Locate Text )")) << s->Capture();
  s->SendText("NOBODY HAS THIS");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("NOBODY HAS THIS not found!")) << s->Capture();
  EXPECT_TRUE(s->WaitForText("Try again or press ESC to abort"));
  // The failed search leaves the dialog open, so the new text is typed without pressing Alt-L
  // again.
  s->SendText("findme");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Record 7 of 12")) << s->Capture();
  EXPECT_EQ(s->Capture().find("( Locate Text )"), std::string::npos) << "the dialog is closed";

  s->SendKeys({"M-p"});
  ASSERT_TRUE(s->WaitForText("That feature has not yet been implemented")) << s->Capture();
  s->SendKeys({"Down"});
  // Wait for the notice to go, or the Escape below could close it instead of ending the program.
  ASSERT_TRUE(s->WaitFor([](const std::string& screen) { return screen.find("Whoops") == std::string::npos; }));

  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0);
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore) << "nothing was confirmed";
}

TEST_F(AppInTmux, RecordScreenColours) {
  auto s = Start();
  const std::string coloured = s->Capture(true);
  // Black on brown help line, light cyan labels, white values, yellow counter.
  EXPECT_NE(coloured.find("\x1b[30m\x1b[43m    ESC=Exit"), std::string::npos) << coloured;
  // Matching the label together with the colour codes on both sides of it checks the label's
  // colour and the value's at once.
  EXPECT_NE(coloured.find("\x1b[96m  Name        : \x1b[97m"), std::string::npos) << coloured;
  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0);
}

TEST_F(AppInTmux, NotInstalledRefusalStandsAtTheTop) {
  // Has to come before Start, which writes the board. The longer name TALTUS must not pass for an
  // installed Taltu.
  board.apps[1] = MakeAppEntry("TALTUS", 40);
  auto s = Start(false);
  ASSERT_TRUE(s->WaitForText("(press any key to proceed)")) << s->Capture();
  s->SendKeys({"F5"});
  ASSERT_EQ(s->WaitForExit(), 63) << s->Capture();
  const std::string screen = s->Capture();
  EXPECT_EQ(Row(screen, 1), "");
  EXPECT_EQ(Row(screen, 2), "Taltu TPA has not been installed!  This program is, therefore, irrelevant.");
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
}

TEST_F(AppInTmux, MissingInfFileIsARunTimeError) {
  auto s = Start(false);
  // Removed only after Start, which writes the file and reads its snapshot. The error is expected
  // once a key leaves the banner.
  std::filesystem::remove(dir / "USERS.INF");
  ASSERT_TRUE(s->WaitForText("(press any key to proceed)")) << s->Capture();
  s->SendText("x");
  ASSERT_EQ(s->WaitForExit(), 2) << s->Capture();
  // The text stops before the address, which is not compared; the file's name is looked for on
  // standard error instead.
  EXPECT_NE(s->Capture().find("Runtime error 002 at "), std::string::npos) << s->Capture();
  EXPECT_NE(s->Stderr().find("USERS.INF"), std::string::npos) << s->Stderr();
}

}  // namespace
}  // namespace taltu::testing
