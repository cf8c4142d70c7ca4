// What the record screen tells without being asked: the balance the Confirm window
// would write, the row above the key line (read-only, the write just made, the name
// warning before read-only), and Ctrl-Home and Ctrl-End with and without a change.
#include <gtest/gtest.h>

#include "app/look.h"
#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "tests/support/screen_diff.h"

namespace taltu::testing {
namespace {

class ScreenNotes : public AppTest {
 protected:
  std::string NoteRow(int wait) const { return FrameRow(wait, kNameWarningRow); }
  std::uint8_t AttrAt(int wait, int column, int row) const {
    const auto i = static_cast<std::size_t>(wait < 0 ? static_cast<int>(screens.size()) + wait : wait);
    return screens.at(i)[CellOffset(column, row) + 1];
  }
  // Row 23 holding only the note, its text from screen column 4 on (code page bytes).
  static std::string NoteAlone(const std::string& note) {
    return "\xBA  " + note + std::string(76 - note.size(), ' ') + "\xBA";
  }
  // The note's cells, the blank on either side included, in this attribute.
  void ExpectNoteAttr(int wait, std::size_t length, std::uint8_t attribute) const {
    for (int column = 3; column <= 4 + static_cast<int>(length); ++column) {
      EXPECT_EQ(AttrAt(wait, column, kNameWarningRow), attribute) << "column " << column;
    }
  }
  std::int16_t BalanceOnDisk(std::uint32_t n) const { return SliceOf(dir, n).Balance(); }
};

TEST_F(ScreenNotes, ConfirmWindowSaysWhatItWouldWrite) {
  Write(TypicalBoard());
  EXPECT_EQ(Run(Seq({"150", KeyEnter, "N", KeyEnter, KeyEsc})), 0);
  const int confirm = WaitShowing("( Confirm )");
  ExpectScreen(frames[confirm], {
      "╔═══════════════════════( Taltu Time Bank Audit Utility )══════════════════════╗",
      "║  Name        : MICHAEL JONES               Last DIR Listing : 12-07-96       ║",
      "║  City        : DENVER, CO                  Last Date On     : 03-07-91       ║",
      "║  B/D Phone   : 425-810-6202                Last Time On     : 07:21          ║",
      "║  H/V Phone   ╒═══════════════════( Confirm )══════════════════╕    933       ║",
      "║  Password    │                                                │    275       ║",
      "║  Security    │  The information for this record has changed!  │    886       ║",
      "║  Expert      │            Balance: 10 -> 150 Min.             │1123025       ║",
      "║  Protocol    │       Write new record to disk?   (Y/N)        │0391797       ║",
      "║  Page Len    │                                                │768247600     ║",
      "║  Reg Ex Date ╘════════════════════════════════════════════════╛    100       ║",
      "║  Expired Sec :   0                         Messages Left    :        1       ║",
      "║  Comment 1   : time bank: owes 30 min                                        ║",
      "║  Comment 2   :                                          Record 1 of 12       ║",
      "║                                                                              ║",
      "║                  ┌──────────( Taltu Information )─────────┐                  ║",
      "║                  │                                        │                  ║",
      "║                  │  Last Date in Taltu      : 08-13-87    │                  ║",
      "║                  │                                        │                  ║",
      "║                  │  Taltu Time Bank Balance : 150    Min. │                  ║",
      "║                  │                                        │                  ║",
      "║                  └────────────────────────────────────────┘                  ║",
      "║                                                                              ║",
      "║    ESC=Exit   PgDn=Next   PgUp=Prev   Alt-F=Find User  Alt-L=Locate Text     ║",
      "╚══════════════════════════════════════════════════════════════════════════════╝",
  });
  // In the window's text colour, the whole row.
  for (int column = 17; column <= 64; ++column) {
    EXPECT_EQ(AttrAt(confirm, column, 8), kConfirmWindow.attribute) << column;
  }
  EXPECT_EQ(Inf(), infBefore);
  // A negative balance and its change to zero read the same way.
  NewConsole();
  EXPECT_EQ(Run(Seq({"-32768", KeyEnter, KeyEsc, "0", KeyEnter, KeyEsc, KeyEsc})), 0);
  EXPECT_NE(FrameRow(WaitShowing("Balance: 10 -> -32768 Min."), 8).find("Balance: 10 -> -32768 Min."), std::string::npos);
}

// With -r the row says so on every record; the name warning takes the row where it applies.
TEST_F(ScreenNotes, ReadOnlyRowOnEveryRecordButWhereTheNameWarningStands) {
  SampleBoard b = TypicalBoard();
  InfUserHead head = InfHeadOf(b, 3);
  SetText(head.InfUserName, "SOMEONE ELSE");
  SetInfHead(b, 3, head);
  Write(b);
  EXPECT_EQ(Run({KeyPgDn, KeyPgDn, KeyPgDn, KeyEsc}, {dir.string(), "-r"}), 0);
  const std::vector<std::string> counters = CountersShown();
  const std::string readOnly = NoteAlone("Read-only: changes are refused");
  for (const char* counter : {"Record 1 of 12", "Record 2 of 12", "Record 4 of 12"}) {
    const int wait = WaitShowing(counter);
    EXPECT_EQ(NoteRow(wait), readOnly) << counter;
    ExpectNoteAttr(wait, 30, kRecordWindow.frameAttribute);
  }
  EXPECT_NE(NoteRow(WaitShowing("Record 3 of 12")).find("USERS.INF record"), std::string::npos);
  EXPECT_EQ(NoteRow(WaitShowing("Record 3 of 12")).find("Read-only"), std::string::npos);

  // Without -r the row stays blank.
  NewConsole();
  EXPECT_EQ(Run({KeyPgDn, KeyEsc}), 0);
  EXPECT_EQ(NoteRow(WaitShowing("Record 2 of 12")), NoteAlone(""));
}

// After a write the row names it until the next key, also on the user paged to.
TEST_F(ScreenNotes, WrittenRowStandsUntilTheNextKey) {
  Write(TypicalBoard());
  const std::int16_t second = SliceOf(board, 2).Balance();
  EXPECT_EQ(Run(Seq({"150", KeyEnter, "Y", KeyEnter, "77", KeyPgDn, "Y", KeyEnter, KeyRight, KeyEsc})), 0);
  EXPECT_EQ(BalanceOnDisk(1), 77);
  EXPECT_EQ(BalanceOnDisk(2), second);
  // The note of the write, gone with the next key (the 7 that starts a new balance).
  const int written = WaitShowing("Written: 10 -> 150 Min.");
  EXPECT_EQ(NoteRow(written), NoteAlone("Written: 10 -> 150 Min."));
  EXPECT_NE(frames[written].find("Record 1 of 12"), std::string::npos);
  ExpectNoteAttr(written, 23, kRecordWindow.titleAttribute);
  EXPECT_EQ(NoteRow(written + 1), NoteAlone(""));
  // PgDn asked first; the next user is shown with the note until Right.
  const int paged = WaitShowing("Written: 150 -> 77 Min.");
  EXPECT_NE(frames[paged].find("Record 2 of 12"), std::string::npos);
  EXPECT_EQ(NoteRow(paged + 1), NoteAlone(""));
  EXPECT_NE(frames[paged + 1].find("Record 2 of 12"), std::string::npos);

  // A write on the way into a dialog: the note stands under the dialog, not after it.
  NewConsole();
  EXPECT_EQ(Run(Seq({"33", KeyAltF, "Y", KeyEnter, "#4", KeyEnter, KeyEsc})), 0);
  EXPECT_EQ(BalanceOnDisk(1), 33);
  const int dialog = WaitShowing("( Find User )");
  EXPECT_EQ(NoteRow(dialog), NoteAlone("Written: 77 -> 33 Min."));
  EXPECT_NE(FrameRow(-1, 14).find("Record 4 of 12"), std::string::npos);
  EXPECT_EQ(NoteRow(-1), NoteAlone(""));
}

// Ctrl-Home and Ctrl-End from anywhere; a changed balance is asked about first, and
// the answer N moves on without writing, Y writes the user left behind.
TEST_F(ScreenNotes, CtrlHomeAndCtrlEndShowTheFirstAndTheLastUser) {
  Write(TypicalBoard());
  EXPECT_EQ(Run(Seq({KeyCtrlEnd, KeyPgUp, KeyCtrlHome, KeyCtrlHome, KeyPgDn, KeyCtrlEnd, KeyCtrlEnd, KeyEsc})), 0);
  EXPECT_EQ(CountersShown(),
            (std::vector<std::string>{"", "Record 1 of 12", "Record 12 of 12", "Record 11 of 12", "Record 1 of 12",
                                      "Record 1 of 12", "Record 2 of 12", "Record 12 of 12", "Record 12 of 12"}));
  EXPECT_EQ(ErrorTones(), 0);

  NewConsole();
  const std::int16_t last = SliceOf(board, 12).Balance();
  EXPECT_EQ(Run(Seq({"99", KeyCtrlEnd, "N", KeyEnter, "7", KeyCtrlHome, "Y", KeyEnter, KeyEsc})), 0);
  const int first = WaitShowing("Balance: 10 -> 99 Min.");
  EXPECT_NE(frames[first].find("Record 1 of 12"), std::string::npos) << "asked before moving";
  EXPECT_NE(frames[first + 2].find("Record 12 of 12"), std::string::npos) << "N: moved on";
  const int second = WaitShowing("Balance: " + std::to_string(last) + " -> 7 Min.");
  EXPECT_NE(frames[second].find("Record 12 of 12"), std::string::npos);
  EXPECT_NE(FrameRow(-1, 14).find("Record 1 of 12"), std::string::npos);
  EXPECT_EQ(BalanceOnDisk(1), 10);
  EXPECT_EQ(BalanceOnDisk(12), 7);
}

}  // namespace
}  // namespace taltu::testing
