// The real program in tmux: the Confirm window's balance, the read-only row, the row of a
// write just made, Ctrl-Home and Ctrl-End (also with a changed balance), and searches
// that ignore case: Locate of code page letters typed as UTF-8, Find User of a name kept
// in mixed case in USERS and its index.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "tests/support/tmux_driver.h"

namespace taltu::testing {
namespace {

using e2e::TmuxSession;

// Rows count from 1, as on the screen: for "a\nb", row 2 gives "b". Past the last line the result
// is empty, so a search for text in it finds nothing.
std::string Row(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  for (int r = 1; r <= row; ++r) {
    if (!std::getline(in, line)) return {};
  }
  return line;
}

// User 1 starts at 45 minutes, which is where the "45 ->" in the expected texts comes from. The
// board stays in memory until Start writes it, so a test that needs other users' data must change
// board before calling Start.
class ScreenNotesInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests need no check of their
    // own.
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    board = TypicalBoard();
    TimeBankRecord bank = TimeBankOf(board, 1);
    bank.BalanceMinutes = 45;
    SetTimeBank(board, 1, bank);
  }

  // Leaves the program past its opening screen, on record 1. The checks are EXPECT because ASSERT
  // needs a function returning void, so after a failed start the test body still runs.
  std::unique_ptr<TmuxSession> Start(std::vector<std::string> options = {}) {
    WriteBoard(dir.string(), board);
    // Taken before the program starts, so a later comparison catches a write made at any point of
    // the session.
    infBefore = ReadAll(dir / "USERS.INF");
    std::vector<std::string> argv = {TALTUCHK_PATH, dir.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    auto s = std::make_unique<TmuxSession>(argv);
    EXPECT_TRUE(s->Started()) << s->Error();
    EXPECT_TRUE(s->WaitForText("(press any key to proceed)")) << s->Capture();
    s->SendText("x");
    EXPECT_TRUE(s->WaitForText("Record 1 of 12")) << s->Capture();
    return s;
  }

  // Waits until row r shows the text (or, with shown false, no longer shows it).
  static bool WaitForRow(TmuxSession& s, int r, const std::string& text, bool shown = true) {
    return s.WaitFor([&](const std::string& screen) {
      // With shown false, a row missing from the capture counts as no longer showing the text.
      return (Row(screen, r).find(text) != std::string::npos) == shown;
    });
  }

  // Reads the file again on each call, so it gives what the program has stored, not what board
  // holds.
  std::int16_t BalanceOnDisk(std::uint32_t n) const { return SliceOf(dir, n).Balance(); }

  TempDir temp{"taltu-notes"};
  // Built from temp, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::filesystem::path dir = temp.Path();
  SampleBoard board;
  std::vector<std::uint8_t> infBefore;
};

TEST_F(ScreenNotesInTmux, ConfirmNamesTheBalanceAndTheWriteIsShownUntilTheNextKey) {
  auto s = Start();
  s->SendText("150");
  s->SendKeys({"Enter"});
  // Waiting for row 8 shows that the window is up; rows 7 and 9 are then read without a wait of
  // their own.
  ASSERT_TRUE(WaitForRow(*s, 8, "Balance: 45 -> 150 Min.")) << s->Capture();
  EXPECT_NE(Row(s->Capture(), 7).find("The information for this record has changed!"), std::string::npos);
  EXPECT_NE(Row(s->Capture(), 9).find("Write new record to disk?"), std::string::npos);
  // While the question is open, nothing has been written yet.
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
  s->SendText("Y");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(WaitForRow(*s, 23, "Written: 45 -> 150 Min.")) << s->Capture();
  EXPECT_EQ(s->Capture().find("( Confirm )"), std::string::npos);
  EXPECT_EQ(BalanceOnDisk(1), 150);
  // Any wait before this key would leave the note standing; the cursor key clears it without
  // changing the balance.
  s->SendKeys({"Left"});
  ASSERT_TRUE(WaitForRow(*s, 23, "Written", false)) << s->Capture();
  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0);
}

TEST_F(ScreenNotesInTmux, ReadOnlyRowOnEveryRecord) {
  auto s = Start({"-r"});
  ASSERT_TRUE(WaitForRow(*s, 23, "Read-only: changes are refused")) << s->Capture();
  s->SendKeys({"NPage"});
  ASSERT_TRUE(s->WaitForText("Record 2 of 12")) << s->Capture();
  EXPECT_NE(Row(s->Capture(), 23).find("Read-only: changes are refused"), std::string::npos) << s->Capture();
  s->SendKeys({"C-End"});
  ASSERT_TRUE(s->WaitForText("Record 12 of 12")) << s->Capture();
  EXPECT_NE(Row(s->Capture(), 23).find("Read-only: changes are refused"), std::string::npos) << s->Capture();
  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0);
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
}

TEST_F(ScreenNotesInTmux, CtrlHomeAndCtrlEndAskAboutAChangedBalanceFirst) {
  auto s = Start();
  // Taken from the board in memory, since both the question and the note for user 12 must name
  // this old balance.
  const std::int16_t last = SliceOf(board, 12).Balance();
  s->SendKeys({"C-End"});
  ASSERT_TRUE(s->WaitForText("Record 12 of 12")) << s->Capture();
  s->SendKeys({"C-Home"});
  ASSERT_TRUE(s->WaitForText("Record 1 of 12")) << s->Capture();
  // Home and End keep their meaning in the field: the cursor moves, the user stays.
  s->SendKeys({"End", "Home"});
  // The digits replace the old balance instead of joining it: the window must say 99, not 4599 or
  // 9945.
  s->SendText("99");
  s->SendKeys({"C-End"});
  ASSERT_TRUE(WaitForRow(*s, 8, "Balance: 45 -> 99 Min.")) << s->Capture();
  // The jump is held back while the question is open, so the screen still shows record 1.
  EXPECT_NE(s->Capture().find("Record 1 of 12"), std::string::npos);
  // N drops the 99 but still carries out the Ctrl-End that raised the question.
  s->SendText("N");
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Record 12 of 12")) << s->Capture();
  EXPECT_EQ(ReadAll(dir / "USERS.INF"), infBefore);
  s->SendText("7");
  s->SendKeys({"C-Home"});
  ASSERT_TRUE(WaitForRow(*s, 8, "Balance: " + std::to_string(last) + " -> 7 Min.")) << s->Capture();
  s->SendText("Y");
  s->SendKeys({"Enter"});
  // The note must outlive the jump: it tells of user 12's write while record 1 is already on the
  // screen.
  ASSERT_TRUE(WaitForRow(*s, 23, "Written: " + std::to_string(last) + " -> 7 Min.")) << s->Capture();
  EXPECT_NE(s->Capture().find("Record 1 of 12"), std::string::npos);
  EXPECT_EQ(BalanceOnDisk(12), 7);
  EXPECT_EQ(BalanceOnDisk(1), 45);
  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0);
}

TEST_F(ScreenNotesInTmux, SearchesIgnoreCaseCodePageLettersIncluded) {
  // The bytes 0x82 and 0x81 are é and ü in code page 437. A hex escape takes in every hex digit
  // after it, so it matters that a space and an r follow here. Index 6 is record 7, and index 3
  // below is record 4.
  SetText(board.users[6].City, "caf\x82 z\x81rich");
  SetText(board.users[3].UserName, "John Doe");
  auto s = Start();
  // Typed as UTF-8, shown upper-cased, found in lower case.
  s->SendKeys({"M-l"});
  ASSERT_TRUE(s->WaitForText("( Locate Text )")) << s->Capture();
  s->SendText("Café zü");
  // Seeing the whole text echoed before Enter ensures that the search does not start on half of
  // it.
  ASSERT_TRUE(s->WaitForText("CAFÉ ZÜ")) << s->Capture();
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Record 7 of 12")) << s->Capture();
  // The record's own lower-case spelling must appear, which the upper-cased search text could not
  // satisfy.
  EXPECT_NE(s->Capture().find("café zürich"), std::string::npos) << s->Capture();

  s->SendKeys({"M-f"});
  ASSERT_TRUE(s->WaitForText("( Find User )")) << s->Capture();
  EXPECT_NE(s->Capture().find("or #N for USERS record N"), std::string::npos) << s->Capture();
  s->SendText("john d");
  ASSERT_TRUE(s->WaitForText("JOHN D")) << s->Capture();
  s->SendKeys({"Enter"});
  ASSERT_TRUE(s->WaitForText("Record 4 of 12")) << s->Capture();
  EXPECT_NE(s->Capture().find("John Doe"), std::string::npos) << s->Capture();
  s->SendKeys({"Escape"});
  EXPECT_EQ(s->WaitForExit(), 0);
}

}  // namespace
}  // namespace taltu::testing
