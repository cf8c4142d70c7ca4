// Whole runs of the browser over real board files, driven through the scripted console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <new>
#include <span>

#include "app/startup.h"
#include "platform/files.h"
#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/screen_diff.h"

namespace taltu::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every byte of after equals before except [pos, pos + want.size()), which holds want.
void ExpectOnlyChanged(const Bytes& before, const Bytes& after, std::size_t pos, std::span<const std::uint8_t> want) {
  // Unequal sizes end the check here, before the loop indexes before with positions of after.
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= pos && i < pos + want.size()) {
      EXPECT_EQ(after[i], want[i - pos]) << "byte " << i;
    } else if (after[i] != before[i]) {
      // Stops at the first stray change: a file shifted by one byte gives one failure instead of
      // thousands. Inside the slice every wrong byte is reported.
      ADD_FAILURE() << "byte " << i << " changed from " << int(before[i]) << " to " << int(after[i]);
      return;
    }
  }
}

// Balance field: region (48, 19) of the record window is screen column 49, row 20.
std::string BalanceShown(const std::string& row20) { return row20.substr(48, 6); }

TEST_F(AppTest, TypicalRunWritesExactlyTheSlicesFiveBytes) {
  Write(TypicalBoard());
  // User 1 has record 10, not record 1, so a write placed by the user's number instead of the
  // record number would land in the wrong record and be noticed.
  ASSERT_EQ(board.users[0].InfRecordNumber, 10);
  const Slice slice = SliceOf(usersBefore, infBefore, 1);
  Slice::Bytes5 want = slice.bytes;
  ASSERT_EQ(want[3] | (want[4] << 8), 10) << "user 1's stored balance";
  // The balance is 16 bits, low byte first: 150 is 0x0096, so byte 3 takes 150 and byte 4 takes 0.
  // The slice's first three bytes must stay as they were.
  want[3] = 150;
  want[4] = 0;

  // Run answers the banner with a key of its own, so the keys given here start at the balance
  // field.
  EXPECT_EQ(Run(Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc})), 0);

  ExpectOnlyChanged(infBefore, Inf(), slice.offset, want);
  EXPECT_EQ(Users(), usersBefore);
  // Waits: banner, balance (typing 150, Enter), answer Y and Enter, balance again.
  EXPECT_EQ(BalanceShown(FrameRow(-1, 20)), "150   ") << "the field is offered again with the new value";
  EXPECT_NE(FrameRow(WaitShowing("( Confirm )"), 9).find("Write new record to disk?   (Y/N)"), std::string::npos);
  // 0xC9 is the upper left corner of the double frame in the DOS character set.
  EXPECT_EQ(FrameRow(-1, 1).substr(0, 1), "\xC9") << "back on the record screen";
  EXPECT_EQ(ErrorTones(), 0);
  // After shutdown the screen is blank and the terminal is handed back.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(ScreenRowText(r), std::string(80, ' ')) << "row " << r;
  EXPECT_TRUE(backend.finished);
}

// Each case leaves the balance or the confirmation in a way that must not count as a yes, and the
// whole of USERS.INF is compared afterwards. Where an answer was asked for, the last Esc leaves
// the record screen, so Esc in the answer needs two.
TEST_F(AppTest, NothingIsWrittenUnlessAChangeIsConfirmed) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    // False where Esc ends the run straight from the balance field: the last wait then still shows
    // the digits being typed, not the stored value.
    bool offeredAgain = true;
  };
  const Case cases[] = {
      {"answer N", Seq({"150", KeyEnter, "N", KeyEnter, KeyEsc})},
      {"Esc in the answer", Seq({"150", KeyEnter, "Y", KeyEsc, KeyEsc})},
      {"empty answer", Seq({"150", KeyEnter, KeyEnter, KeyEsc})},
      {"refused answer key", Seq({"150", KeyEnter, "Q", KeyEnter, KeyEsc})},
      {"same value retyped", Seq({"10", KeyEnter, KeyEsc})},
      {"Esc in the balance", Seq({"150", KeyEsc}), false},
      {"Y then N in insert mode", Seq({"150", KeyEnter, KeyIns, "Y", "N", KeyEnter, KeyEsc})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a new console and a newly written board, so neither old frames nor an
    // earlier case's bytes can decide its result.
    NewConsole();
    Write(TypicalBoard());
    EXPECT_EQ(Run(c.keys), 0);
    EXPECT_EQ(Inf(), infBefore);
    if (c.offeredAgain) {
      EXPECT_EQ(BalanceShown(FrameRow(-1, 20)), "10    ") << "the stored value is shown again";
    }
  }
}

// Leaving the field with PgDn asks the same question as Enter, and the page turn follows once it
// is answered. The answer is a small y, which must count like a capital one.
TEST_F(AppTest, ChangeLeftWithPgDnAsksThenShowsTheNextUser) {
  Write(TypicalBoard());
  EXPECT_EQ(Run(Seq({"-7", KeyPgDn, "y", KeyEnter, KeyEsc})), 0);
  const Slice slice = SliceOf(usersBefore, infBefore, 1);
  Slice::Bytes5 want = slice.bytes;
  // -7 in 16-bit two's complement is 0xFFF9, stored low byte first as F9 FF. The sign reaches into
  // the high byte, which the test with 150 leaves at zero.
  want[3] = 0xF9;
  want[4] = 0xFF;
  ExpectOnlyChanged(infBefore, Inf(), slice.offset, want);
  EXPECT_NE(FrameRow(-1, 14).find("Record 2 of 12"), std::string::npos);
  // User 2's stored balance, which shows that the page turn read the next slice and did not carry
  // the -7 along.
  EXPECT_EQ(BalanceShown(FrameRow(-1, 20)), "20    ");
}

TEST_F(AppTest, FailedWriteEndsWithTheConfirmWindowStanding) {
  Write(TypicalBoard());
  // Declared outside the block so that the code outlives the injector, which is gone again before
  // the checks below read the files.
  int code;
  {
    // The function returns the errno an operation is to fail with, or 0 to let it through. Every
    // write fails as on a full disk while opening and reading go on working.
    const ScopedFileFaultInjector injector(
        [](FileOp op, const std::string&) { return op == FileOp::Write ? ENOSPC : 0; });
    code = Run(Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc}));
  }
  // 101 is the run-time error for a failed disk write.
  EXPECT_EQ(code, 101);
  // The write is part of the answer: the report follows the window it was asked in.
  EXPECT_NE(ScreenRowText(9).find("Write new record to disk? Y (Y/N)"), std::string::npos) << ScreenFrame();
  EXPECT_EQ(Inf(), infBefore);
}

// Memory running out outside a window allocation (here where the console sends the
// Confirm window to the terminal) ends like running out for a window: run-time error
// 203, the terminal restored first, nothing written.
TEST_F(AppTest, OutOfMemoryAnywhereIsRunTimeError203) {
  Write(TypicalBoard());
  // RunProgram is called directly here, so the key that ends the banner has to be fed by hand.
  backend.Feed({' '});
  for (KeyCode k : Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc})) backend.Feed({k});
  // Throws at the first wait at which the Confirm window is on the screen, so the banner and the
  // balance field pass undisturbed and the change is typed but not yet answered.
  backend.onKeyWait = [] {
    if (ScreenFrame().find("Write new record") != std::string::npos) throw std::bad_alloc();
  };
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunProgram({dir.string()}, backend);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 203);
  EXPECT_EQ(out.rfind("Runtime error 203 at ", 0), 0u) << out;
  // The address after "at" is not fixed, so only the length is compared. That also shows that
  // nothing follows the report on standard output; the reason goes to standard error.
  EXPECT_EQ(out.size(), std::string("Runtime error 203 at XXXX:XXXX.\n").size()) << out;
  EXPECT_EQ(err, "taltuchk: out of memory\n");
  EXPECT_TRUE(backend.finished) << "terminal not restored";
  EXPECT_EQ(Inf(), infBefore);
}

// 99999 does not fit the 16-bit balance, whose largest value is 32767. The field itself refuses
// it, so no question is asked and a single Esc is enough to leave.
TEST_F(AppTest, OutOfRangeBalanceIsRefusedWithABeep) {
  Write(TypicalBoard());
  EXPECT_EQ(Run(Seq({"99999", KeyEnter, KeyEsc})), 0);
  EXPECT_EQ(FieldBeeps(), 1);
  EXPECT_EQ(Inf(), infBefore);
}

TEST_F(AppTest, PagingStopsAtEitherEndWithTwoTones) {
  Write(TypicalBoard(3));
  // PgUp on user 1 and the third PgDn, on user 3, are refused with two tones each, which makes the
  // four. Up leaves the record where it is and sounds nothing.
  EXPECT_EQ(Run({KeyPgUp, KeyPgDn, KeyPgDn, KeyPgDn, KeyUp, KeyEsc}), 0);
  EXPECT_EQ(ErrorTones(), 4);
  // Waits: banner, user 1, (PgUp refused) user 1, user 2, user 3, (refused) user 3, Up: user 3.
  EXPECT_EQ(CountersShown(), (std::vector<std::string>{"", "Record 1 of 3", "Record 1 of 3", "Record 2 of 3",
                                                       "Record 3 of 3", "Record 3 of 3", "Record 3 of 3"}));
}

TEST_F(AppTest, EmptyUsersFileEndsAfterOneTone) {
  Write(TypicalBoard(0));
  // No key is given because the run has to end without ever offering a balance field.
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(ErrorTones(), 1);
}

TEST_F(AppTest, RecordScreenShowsOneUsersValues) {
  // Fills user 2 with values at the edges of what the screen can show, so that trimming, empty
  // fields and the limits of the number columns are checked in one picture.
  SampleBoard b = TypicalBoard();
  UserRecord& u = b.users[1];
  // The USERS.INF record keeps its old name, SANDRA WALKER. The two names now disagree, which is
  // what puts the line about record 11 into row 23.
  SetText(u.UserName, "  FRED SMITH");
  SetText(u.City, "DENVER, CO");
  // Six stars for eight characters: the blanks around the password are not counted.
  SetText(u.Password, " SECRET ");
  SetText(u.BusDataPhone, "303-555-0100");
  SetText(u.HomeVoicePhone, "");
  SetText(u.LastDateOn, "901231");
  SetText(u.LastTimeOn, "23:59");
  SetText(u.LastDirListDate, "      ");
  SetText(u.RegExpireDate, "9105");
  SetText(u.Comment1, std::string(30, 'C'));
  SetText(u.Comment2, "\x1b[2Jhostile");
  // A small y shows as No, while the capital Y in RecordScreenLayoutAndColours shows as Yes.
  u.ExpertMode = 'y';
  u.Protocol = 'Z';
  u.SecurityLevel = 255;
  u.PageLength = 23;
  u.ExpiredSecurity = 0;
  u.TimesOn = 65535;
  u.UploadCount = 0;
  u.DownloadCount = 12;
  u.DailyDownload = RealToBasicDouble(3000000000.0);
  // A small negative total keeps its sign on the screen, although the same column holds totals
  // past 2^31.
  u.TotalUpload = LongToBasicDouble(-2);
  u.TotalDownload = RealToBasicDouble(1e12);
  Write(b);
  // One PgDn takes the run from user 1 to user 2, the user filled in above.
  EXPECT_EQ(Run({KeyPgDn, KeyEsc}), 0);
  // Blank fields as blanks, the password as stars, YYMMDD as MM-DD-YY ("05--91" from
  // "9105"); Comment 2's escape byte stays a byte of its cell (its glyph is the arrow).
  ExpectScreen(frames.back(), {
      "╔═══════════════════════( Taltu Time Bank Audit Utility )══════════════════════╗",
      "║  Name        : FRED SMITH                  Last DIR Listing : --             ║",
      "║  City        : DENVER, CO                  Last Date On     : 12-31-90       ║",
      "║  B/D Phone   : 303-555-0100                Last Time On     : 23:59          ║",
      "║  H/V Phone   :                             Number Times On  :    65535       ║",
      "║  Password    : ******                      Number Uploads   :        0       ║",
      "║  Security    : 255                         Number Downloads :       12       ║",
      "║  Expert      : No                          Daily Download   : 3000000000     ║",  // a byte total past 2^31
      "║  Protocol    : Z                           Total Upload     :       -2       ║",
      "║  Page Len    :  23                         Total Download   : 4294967295     ║",  // 1e12: the largest total the board keeps
      "║  Reg Ex Date : 05--91                      Messages Read    :      200       ║",  // MessagesRead of user 2
      "║  Expired Sec :   0                         Messages Left    :        2       ║",
      "║  Comment 1   : CCCCCCCCCCCCCCCCCCCCCCCCCCCCCC                                ║",
      "║  Comment 2   : ←[2Jhostile                              Record 2 of 12       ║",  // the counter ends at screen column 72
      "║                                                                              ║",
      "║                  ┌──────────( Taltu Information )─────────┐                  ║",
      "║                  │                                        │                  ║",
      "║                  │  Last Date in Taltu      : 08-14-87    │                  ║",  // day 32002
      "║                  │                                        │                  ║",
      "║                  │  Taltu Time Bank Balance : 20     Min. │                  ║",
      "║                  │                                        │                  ║",
      "║                  └────────────────────────────────────────┘                  ║",
      "║  USERS.INF record 11 belongs to SANDRA WALKER                                ║",
      "║    ESC=Exit   PgDn=Next   PgUp=Prev   Alt-F=Find User  Alt-L=Locate Text     ║",
      "╚══════════════════════════════════════════════════════════════════════════════╝",
  });
}

TEST_F(AppTest, RecordScreenLayoutAndColours) {
  // Gives fixed values to the fields of USERS that the picture shows, so the expected screen
  // depends on the typical board only for what comes from USERS.INF.
  SampleBoard b = TypicalBoard();
  UserRecord& u = b.users[0];
  SetText(u.UserName, "MARY JONES");
  SetText(u.City, "BOULDER, CO");
  SetText(u.BusDataPhone, "303-555-0142");
  SetText(u.HomeVoicePhone, "303-555-0199");
  SetText(u.Password, "ROSE");
  u.SecurityLevel = 20;
  u.ExpertMode = 'Y';
  u.Protocol = 'Z';
  u.PageLength = 23;
  SetText(u.RegExpireDate, "951231");
  u.ExpiredSecurity = 10;
  SetText(u.Comment1, "Runs the chess club");
  SetText(u.Comment2, "Pays in cookies");
  SetText(u.LastDirListDate, "940301");
  SetText(u.LastDateOn, "940305");
  SetText(u.LastTimeOn, "21:15");
  u.TimesOn = 412;
  u.UploadCount = 17;
  u.DownloadCount = 230;
  u.DailyDownload = LongToBasicDouble(150);
  u.TotalUpload = LongToBasicDouble(5120);
  u.TotalDownload = LongToBasicDouble(80000);
  // A sound board: the user's USERS.INF record carries the same name.
  InfUserHead head = InfHeadOf(b, 1);
  // The head is read back and only its name replaced, so the counts of messages read and left (100
  // and 1) stay as the typical board has them.
  head.InfUserName = u.UserName;
  // With both names alike row 23 stays blank; without this step it would name the record's other
  // owner, as in RecordScreenShowsOneUsersValues.
  SetInfHead(b, 1, head);
  Write(b);
  EXPECT_EQ(Run({KeyEsc}), 0);

  // The balance field waits for user 1. Attributes: f frame (blue), t title (light green),
  // l labels and window (light cyan), v values (white), n counter (yellow), b box (light
  // cyan on blue), T box title (yellow on blue), d date (white on blue), h help line
  // (black on brown).
  const ScreenMemory expected = GoldenScreen(
      {
          "╔═══════════════════════( Taltu Time Bank Audit Utility )══════════════════════╗",
          "║  Name        : MARY JONES                  Last DIR Listing : 03-01-94       ║",
          "║  City        : BOULDER, CO                 Last Date On     : 03-05-94       ║",
          "║  B/D Phone   : 303-555-0142                Last Time On     : 21:15          ║",
          "║  H/V Phone   : 303-555-0199                Number Times On  :      412       ║",
          "║  Password    : ****                        Number Uploads   :       17       ║",
          "║  Security    :  20                         Number Downloads :      230       ║",
          "║  Expert      : Yes                         Daily Download   :      150       ║",
          "║  Protocol    : Z                           Total Upload     :     5120       ║",
          "║  Page Len    :  23                         Total Download   :    80000       ║",
          "║  Reg Ex Date : 12-31-95                    Messages Read    :      100       ║",
          "║  Expired Sec :  10                         Messages Left    :        1       ║",
          "║  Comment 1   : Runs the chess club                                           ║",
          "║  Comment 2   : Pays in cookies                          Record 1 of 12       ║",
          "║                                                                              ║",
          "║                  ┌──────────( Taltu Information )─────────┐                  ║",
          "║                  │                                        │                  ║",
          "║                  │  Last Date in Taltu      : 08-13-87    │                  ║",
          "║                  │                                        │                  ║",
          "║                  │  Taltu Time Bank Balance : 10     Min. │                  ║",
          "║                  │                                        │                  ║",
          "║                  └────────────────────────────────────────┘                  ║",
          "║                                                                              ║",
          "║    ESC=Exit   PgDn=Next   PgUp=Prev   Alt-F=Find User  Alt-L=Locate Text     ║",
          "╚══════════════════════════════════════════════════════════════════════════════╝",
      },
      {
          "ffffffffffffffffffffffffftttttttttttttttttttttttttttttttffffffffffffffffffffffff",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvlllllllllllllllllllvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvf",
          "fllllllllllllllllvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvnnnnnnnnnnnnnnvvvvvvvf",
          "fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf",
          "fllllllllllllllllllbbbbbbbbbbbbTTTTTTTTTTTTTTTTTTTbbbbbbbbbbbllllllllllllllllllf",
          "fllllllllllllllllllbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbllllllllllllllllllf",
          "fllllllllllllllllllbbbbbbbbbbbbbbbbbbbbbbbbbbbbbddddddddbbbbbllllllllllllllllllf",
          "fllllllllllllllllllbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbllllllllllllllllllf",
          "fllllllllllllllllllbbbbbbbbbbbbbbbbbbbbbbbbbbbbbvvvvvvbbbbbbbllllllllllllllllllf",
          "fllllllllllllllllllbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbllllllllllllllllllf",
          "fllllllllllllllllllbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbllllllllllllllllllf",
          "fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf",
          "fhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhf",
          "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
      },
      {{'f', 1}, {'t', 10}, {'l', 11}, {'v', 15}, {'n', 14}, {'b', 27}, {'T', 30}, {'d', 31}, {'h', 96}});
  // screens keeps characters with their attributes, one entry per wait like frames. An attribute
  // is the foreground plus 16 times the background: 27 is 11 + 16, light cyan on blue, and 96 is 0
  // + 6 * 16, black on brown.
  const ScreenMemory& shown = screens.at(static_cast<std::size_t>(WaitShowing("Record 1 of 12")));
  // ScreenDiff gives an empty text for equal screens, so on a failure the message is the list of
  // differences.
  EXPECT_EQ(ScreenDiff(expected, shown), "") << ScreenLines(shown);
}

TEST_F(AppTest, AltPShowsTheNoticeUntilAnExtendedKey) {
  Write(TypicalBoard());
  // The notice needs a key to go away, and F1 has no other effect here: the run is back in the
  // balance field, where Esc ends it.
  EXPECT_EQ(Run({KeyAltP, ExtendedKey(ScanF1), KeyEsc}), 0);
  ASSERT_EQ(frames.size(), 4u) << "banner, field, notice, field";
  const int notice = WaitShowing("( Whoops! )");
  ExpectScreen(frames[notice], {
      "╔═══════════════════════( Taltu Time Bank Audit Utility )══════════════════════╗",
      "║  Name        : MICHAEL JONES               Last DIR Listing : 12-07-96       ║",
      "║  City        : DENVER, CO                  Last Date On     : 03-07-91       ║",
      "║  B/D Phone   : 425-810-6202                Last Time On     : 07:21          ║",
      "║  H/V Phone   : ╒════════════════( Whoops! )════════════════╕:      933       ║",
      "║  Password    : │                                           │:      275       ║",
      "║  Security    : │ That feature has not yet been implemented │:      886       ║",
      "║  Expert      : │                                           │:  1123025       ║",
      "║  Protocol    : ╘═══════════════════════════════════════════╛: 50391797       ║",
      "║  Page Len    :  24                         Total Download   : 3768247600     ║",
      "║  Reg Ex Date : 10-04-92                    Messages Read    :      100       ║",
      "║  Expired Sec :   0                         Messages Left    :        1       ║",
      "║  Comment 1   : time bank: owes 30 min                                        ║",
      "║  Comment 2   :                                          Record 1 of 12       ║",
      "║                                                                              ║",
      "║                  ┌──────────( Taltu Information )─────────┐                  ║",
      "║                  │                                        │                  ║",
      "║                  │  Last Date in Taltu      : 08-13-87    │                  ║",
      "║                  │                                        │                  ║",
      "║                  │  Taltu Time Bank Balance : 10     Min. │                  ║",
      "║                  │                                        │                  ║",
      "║                  └────────────────────────────────────────┘                  ║",
      "║                                                                              ║",
      "║    ESC=Exit   PgDn=Next   PgUp=Prev   Alt-F=Find User  Alt-L=Locate Text     ║",
      "╚══════════════════════════════════════════════════════════════════════════════╝",
  });
  // Row 7 runs through the middle of the notice, so it matches only if the covered part of the
  // record screen was restored.
  EXPECT_EQ(FrameRow(-1, 7), FrameRow(WaitShowing("Record 1 of 12"), 7)) << "the record screen is back as it was";
  EXPECT_EQ(ErrorTones(), 0);
}

TEST_F(AppTest, BannerTakesAnExtendedKeyWhole) {
  Write(TypicalBoard());
  // Both keys go straight to the backend without Run's own banner key, so PgDn itself has to end
  // the banner's wait.
  backend.Feed({KeyPgDn, KeyEsc});
  backend.onKeyWait = [this] { frames.push_back(ScreenFrame()); };
  EXPECT_EQ(RunProgram({dir.string()}, backend), 0);
  // Two waits, the banner and the first field. Had a part of PgDn been left over, the field would
  // have received it before Esc, and there would be a further wait or a second record.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[0].find("(press any key to proceed)"), std::string::npos);
  EXPECT_NE(FrameRow(1, 14).find("Record 1 of 12"), std::string::npos);
  EXPECT_NE(frames[0].find("( TaltuChk v1.0 )"), std::string::npos);
}

TEST_F(AppTest, InsAtTheBannerPutsTheFirstFieldInInsert) {
  // The Ins that ends the banner's wait is read like any other: the field that follows
  // starts in insert, with the block cursor, and a second Ins puts it back.
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "Ins, Ins" : "Ins");
    Write(TypicalBoard());
    std::vector<CursorStyle> cursors;
    std::vector<KeyCode> keys = {KeyIns};
    if (second) keys.push_back(KeyIns);
    for (KeyCode k : keys) backend.Feed({k});
    backend.Feed({KeyEsc});
    // Notes the cursor at every wait. The function refers to this round's vector, so it has to be
    // set again in each round.
    backend.onKeyWait = [&] { cursors.push_back(backend.presentedCursor); };
    EXPECT_EQ(RunProgram({dir.string()}, backend), 0);
    ASSERT_GE(cursors.size(), 2u);
    // The last wait is the one that Esc answers, when every Ins has been read, so the last cursor
    // noted is the state the field ended up in.
    EXPECT_EQ(cursors.back(), second ? CursorStyle::Normal : CursorStyle::Insert);
  }
}

TEST_F(AppTest, NotInstalledRefusal) {
  SampleBoard b = TypicalBoard();
  // Replaces TALTU's entry, the second, with one whose name merely begins the same way. Names
  // therefore have to match in full; a comparison of the first five letters would accept this
  // board.
  b.apps[1] = MakeAppEntry("TALTUX", 40);
  Write(b);
  EXPECT_EQ(Run({}), 63);
  // The program ends without waiting for a key, so the text is read from the screen itself and not
  // from a noted frame.
  ExpectScreen(ScreenFrame(), {
      "                                                                                ",
      "Taltu TPA has not been installed!  This program is, therefore, irrelevant.      ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
  });
  EXPECT_EQ(Inf(), infBefore);
}

TEST_F(AppTest, UnusableLayoutsAreRefusedBeforeAnyUserIsShown) {
  struct Case {
    const char* what;
    std::int32_t recordSize;
    std::int32_t taltuOffset;
    int code;
  };
  // The slice is 5 bytes long: at offset 124 it would end at 129, past the 128 of the record. In
  // the last case offset 0 would lie in the user head too, yet the code is 67, so the record size
  // has to be judged before the slice.
  for (Case c : {Case{"slice past the record", 128, 124, 66}, Case{"negative offset", 128, -1, 66},
                 Case{"slice in the user head", 128, 28, 66},
                 Case{"record too short", 0, 0, 67}}) {
    SCOPED_TRACE(c.what);
    backend = ScriptedBackend{};
    SampleBoard b = TypicalBoard();
    // The sound board is written first because infBefore is the image that the patched copy starts
    // from.
    Write(b);
    // Patch the header and TALTU's entry (the second) in the file itself: the records
    // behind them stay as written for 128 bytes.
    InfHeader header = b.header;
    header.InfRecordSize = c.recordSize;
    const auto headerBytes = EncodeInfHeader(header);
    // TALTU is the second entry, so its place in the file is behind the header and one whole
    // entry.
    const auto taltuBytes = EncodeAppEntry(MakeAppEntry("TALTU", c.taltuOffset));
    Bytes inf = infBefore;
    std::copy(headerBytes.begin(), headerBytes.end(), inf.begin());
    std::copy(taltuBytes.begin(), taltuBytes.end(), inf.begin() + static_cast<std::ptrdiff_t>(kInfHeaderSize + kAppEntrySize));
    // The stream is a temporary, closed at the end of this statement, so the patched file is
    // complete before the run opens it.
    std::ofstream(dir / "USERS.INF", std::ios::binary).write(reinterpret_cast<const char*>(inf.data()), static_cast<std::streamsize>(inf.size()));
    EXPECT_EQ(Run({KeyEsc}), c.code);
    // Compared with the patched image, not with infBefore, which still holds the sound header.
    EXPECT_EQ(Inf(), inf);
  }
}

TEST_F(AppTest, UserWithoutInfRecordCannotHaveItsBalanceWritten) {
  SampleBoard b = TypicalBoard();
  // Record number 0 means that the user has no record in USERS.INF. The change can still be typed
  // and confirmed; the write is then refused with one tone and the run goes on to a normal end.
  b.users[0].InfRecordNumber = 0;
  Write(b);
  EXPECT_EQ(Run(Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc})), 0);
  EXPECT_EQ(Inf(), infBefore);
  EXPECT_EQ(ErrorTones(), 1);
  // With no record to read from, the balance is shown as 0, and the confirmed 150 does not stay on
  // the screen.
  EXPECT_EQ(BalanceShown(FrameRow(-1, 20)), "0     ");
}

TEST_F(AppTest, MissingInfFileIsARunTimeError2) {
  Write(TypicalBoard());
  // Removed after Write, so the other files of the board are in place. With a plain PATH the
  // missing file ends in run-time error 2, file not found, whereas a USERS.INF named by the
  // configuration is refused with 127.
  std::filesystem::remove(dir / "USERS.INF");
  backend.Feed({' '});
  EXPECT_EQ(RunProgram({dir.string()}, backend), 2);
}

}  // namespace
}  // namespace taltu::testing

namespace taltu::testing {
namespace {

// The user number is 16-bit: on a USERS file of more than 65535 records, going past record
// 65535 is refused like any end instead of wrapping round to record 0.
TEST_F(AppTest, RecordsPast65535AreRefusedLikeAnyEnd) {
  Write(TypicalBoard(1));
  // Records of zeros have no USERS.INF record, so nothing else is read for them.
  ::truncate((dir / "USERS").c_str(), 65537L * 400);
  // The file was lengthened to 65537 records of 400 bytes, two more than a 16-bit number can
  // count. A number that wrapped from 65535 to 0 would send the scan for NOBODY round again
  // without an end.
  EXPECT_EQ(Run(Seq({KeyAltL, "NOBODY", KeyEnter, KeyEsc, KeyEsc})), 0);
  EXPECT_EQ(ErrorTones(), 2) << "the end of the scan, then the failure";
  // The total is shown in full although it exceeds 16 bits, and the failed search leaves the run
  // on record 1, where it began.
  EXPECT_NE(FrameRow(-1, 14).find("Record 1 of 65537"), std::string::npos) << FrameRow(-1, 14);
}

}  // namespace
}  // namespace taltu::testing
