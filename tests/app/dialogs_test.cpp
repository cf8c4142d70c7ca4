// Find User and Locate Text over real board files.
#include <gtest/gtest.h>

#include "tests/app/app_fixture.h"
#include "tests/support/screen_diff.h"

namespace taltu::testing {
namespace {

class DialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    SampleBoard b = TypicalBoard();
    SetText(b.users[2].UserName, "SMITH JOHN");
    SetText(b.users[4].UserName, "SMALL ANN");
    SetText(b.users[1].City, "AURORA, CO");
    SetText(b.users[1].Password, "SECRETPW");
    SetText(b.users[6].Comment2, "FINDME NOW");
    SetText(b.users[8].City, "findme too");  // stored in lower case, found all the same
    SetText(b.users[10].Comment1, "caf\x82 z\x81rich");  // code page letters in lower case
    Write(b);
  }
  bool LastShows(const std::string& counter) const {
    return FrameRow(-1, 14).find(counter) != std::string::npos;
  }

  struct Found {
    const char* typed;
    const char* shows;  // the counter of the user it finds
  };
  // Find User with each text, in a run of its own: the user it shows, with no refusal.
  void ExpectFindUserShows(std::initializer_list<Found> cases) {
    for (const Found& c : cases) {
      SCOPED_TRACE(c.typed);
      NewConsole();
      EXPECT_EQ(Run(Seq({KeyAltF, c.typed, KeyEnter, KeyEsc})), 0);
      EXPECT_TRUE(LastShows(c.shows));
      EXPECT_EQ(ErrorTones(), 0);
    }
  }
};

TEST_F(DialogTest, FindUserTakesTheFirstIndexEntryBeginningWithTheText) {
  ExpectFindUserShows({{"smi", "Record 3 of 12"}, {"SMITH JOHN", "Record 3 of 12"},
                       {"SM", "Record 5 of 12"}, {"SMA", "Record 5 of 12"}});
}

// The board files names before "A" in PCBNDX.A and after "Z" in PCBNDX.Z.
TEST_F(DialogTest, FindUserFindsNamesThatBeginWithDigitsPunctuationOrTilde) {
  SampleBoard b = board;
  SetText(b.users[3].UserName, "1ST CALLER");
  SetText(b.users[5].UserName, "!BANG");
  SetText(b.users[7].UserName, "~FIDO~ GATE");
  SetText(b.users[9].UserName, "AARON ADAMS");
  Write(b);
  ASSERT_TRUE(std::filesystem::exists(dir / "PCBNDX.A"));
  ASSERT_TRUE(std::filesystem::exists(dir / "PCBNDX.Z"));
  ASSERT_FALSE(std::filesystem::exists(dir / "PCBNDX.1"));
  ExpectFindUserShows({{"1ST", "Record 4 of 12"}, {"!", "Record 6 of 12"},
                       {"~FIDO~", "Record 8 of 12"}, {"aaron", "Record 10 of 12"}});
}

TEST_F(DialogTest, FindUserNotFoundShowsTheFailureAndAsksAgain) {
  EXPECT_EQ(Run(Seq({KeyPgDn, KeyAltF, "SMITH JOHNX", KeyEnter, KeyEnter, "9", KeyTab, KeyEsc, KeyEsc})), 0);
  EXPECT_EQ(ErrorTones(), 2) << "one per failed attempt; no name begins with 9";
  // The dialog spans screen columns 16-64; the failure line is centred in its region.
  const int afterFailure = WaitShowing("SMITH JOHNX not found!");
  ExpectScreen(frames[afterFailure], {
      "╔═══════════════════════( Taltu Time Bank Audit Utility )══════════════════════╗",
      "║  Name        : SANDRA WALKER               Last DIR Listing : 08-22-96       ║",
      "║  City        : AURORA, CO                  Last Date On     : 03-07-87       ║",
      "║  B/D Phone   ╒═════════════════( Find User )═════════════════╕18:36          ║",
      "║  H/V Phone   │                                               │     853       ║",
      "║  Password    │            SMITH JOHNX not found!             │       0       ║",
      "║  Security    │                                               │    1105       ║",
      "║  Expert      │         Try again or press ESC to abort       │  645303       ║",
      "║  Protocol    │                                               │66149528       ║",
      "║  Page Len    │                                               │93489437       ║",
      "║  Reg Ex Date │                                               │     200       ║",
      "║  Expired Sec ╘═══════════════════════════════════════════════╛       2       ║",
      "║  Comment 1   :                                                               ║",
      "║  Comment 2   :                                          Record 2 of 12       ║",
      "║                                                                              ║",
      "║                  ┌──────────( Taltu Information )─────────┐                  ║",
      "║                  │                                        │                  ║",
      "║                  │  Last Date in Taltu      : 08-14-87    │                  ║",
      "║                  │                                        │                  ║",
      "║                  │  Taltu Time Bank Balance : 20     Min. │                  ║",
      "║                  │                                        │                  ║",
      "║                  └────────────────────────────────────────┘                  ║",
      "║                                                                              ║",
      "║    ESC=Exit   PgDn=Next   PgUp=Prev   Alt-F=Find User  Alt-L=Locate Text     ║",
      "╚══════════════════════════════════════════════════════════════════════════════╝",
  });
  // The next wait follows the empty Enter.
  EXPECT_EQ(FrameRow(afterFailure + 1, 6), FrameRow(afterFailure, 6)) << "an empty Enter asks again quietly";
  EXPECT_TRUE(LastShows("Record 2 of 12")) << "Esc keeps the user";
  EXPECT_EQ(FrameRow(-1, 6), FrameRow(WaitShowing("Record 2 of 12"), 6)) << "the record screen is back";
}

// A board that keeps names in mixed case, in USERS and in its index: what is typed is
// shown upper-cased and finds them, F3 too.
TEST_F(DialogTest, FindUserFindsMixedCaseNamesOfUsersAndIndex) {
  SampleBoard b = board;
  SetText(b.users[3].UserName, "John Doe");
  SetText(b.users[7].UserName, "Jos\x82 Nu\xA4" "ez");
  SetText(b.users[9].UserName, "john dory");
  Write(b);
  ASSERT_TRUE(std::filesystem::exists(dir / "PCBNDX.J"));
  ExpectFindUserShows({{"john d", "Record 4 of 12"}, {"JOHN DOR", "Record 10 of 12"},
                       {"jos\x82 nu\xA4", "Record 8 of 12"}, {"#10", "Record 10 of 12"}});
  NewConsole();
  EXPECT_EQ(Run(Seq({KeyAltF, "john do", KeyEnter, KeyF3, KeyEsc})), 0);
  WaitShowing("JOHN DO");
  EXPECT_TRUE(LastShows("Record 10 of 12")) << "F3 goes on to the next entry";
  EXPECT_EQ(ErrorTones(), 0);
}

TEST_F(DialogTest, FindUserDialogLooksAsDesigned) {
  EXPECT_EQ(Run({KeyAltF, KeyEsc, KeyEsc}), 0);
  const int dialog = WaitShowing("( Find User )");
  ExpectScreen(frames[dialog], {
      "╔═══════════════════════( Taltu Time Bank Audit Utility )══════════════════════╗",
      "║  Name        : MICHAEL JONES               Last DIR Listing : 12-07-96       ║",
      "║  City        : DENVER, CO                  Last Date On     : 03-07-91       ║",
      "║  B/D Phone   ╒═════════════════( Find User )═════════════════╕07:21          ║",
      "║  H/V Phone   │                                               │     933       ║",
      "║  Password    │  Enter user name to be located (FIRST LAST)   │     275       ║",
      "║  Security    │           or #N for USERS record N            │     886       ║",
      "║  Expert      │                                               │ 1123025       ║",
      "║  Protocol    │                                               │50391797       ║",
      "║  Page Len    │                                               │3768247600     ║",
      "║  Reg Ex Date │                                               │     100       ║",
      "║  Expired Sec ╘═══════════════════════════════════════════════╛       1       ║",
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
}

TEST_F(DialogTest, LocateFindsTheFirstUserWithTheTextInASearchedField) {
  struct Case {
    std::vector<KeyCode> keys;
    const char* shows;
  };
  const Case cases[] = {
      {Seq({KeyAltL, "findme", KeyEnter, KeyEsc}), "Record 7 of 12"},
      {Seq({KeyAltL, "FINDME NOW ", KeyEnter, KeyEsc}), "Record 7 of 12"},  // the blank filling
      {Seq({KeyAltL, "me too", KeyEnter, KeyEsc}), "Record 9 of 12"},
      // Typed é and ü are shown as É and Ü and find the stored small letters.
      {Seq({KeyAltL, "CAF\x82 Z\x81R", KeyEnter, KeyEsc}), "Record 11 of 12"},
      {Seq({KeyAltL, "caf\x90 z\x9A", KeyEnter, KeyEsc}), "Record 11 of 12"},
      {Seq({KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyAltL, "ANN", KeyEnter, KeyEsc}),
       "Record 5 of 12"},  // from the first user on, whoever is shown
  };
  for (const Case& c : cases) {
    NewConsole();
    EXPECT_EQ(Run(c.keys), 0);
    EXPECT_TRUE(LastShows(c.shows)) << c.shows;
    EXPECT_EQ(ErrorTones(), 0);
  }
}

TEST_F(DialogTest, FailedLocateSoundsTwiceAndKeepsTheUser) {
  EXPECT_EQ(Run(Seq({KeyPgDn, KeyAltL, "SECRETPW", KeyEnter, KeyEsc, KeyEsc})), 0);
  EXPECT_EQ(ErrorTones(), 2);
  EXPECT_TRUE(LastShows("Record 2 of 12"));
  EXPECT_EQ(FrameRow(-1, 3).substr(17, 10), "AURORA, CO") << "user 2 read again after the search";
  EXPECT_EQ(Inf(), infBefore);
  EXPECT_EQ(Users(), usersBefore);
}

// Locate tests users from their USERS record alone; what the operator sees must not
// change: the found user shown whole, and a USERS.INF record past the end of the file
// still ending the search with the same run-time error, at the same site, as paging onto
// that user does.
TEST_F(DialogTest, LocateShowsTheSameAsPagingOntoTheUser) {
  SampleBoard b = board;
  b.users[8].InfRecordNumber = 1000;
  Write(b);
  const auto run = [this](const std::vector<KeyCode>& keys) {
    NewConsole();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = Run(keys);
    std::string out = ::testing::internal::GetCapturedStdout();
    out += ::testing::internal::GetCapturedStderr();
    return std::make_pair(code, out);
  };

  const auto paged = run(Seq({KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyEsc}));
  const std::string pagedScreen = frames.at(frames.size() - 1);
  const auto located = run(Seq({KeyAltL, "FINDME", KeyEnter, KeyEsc}));
  EXPECT_EQ(located.first, 0);
  EXPECT_EQ(frames.at(frames.size() - 1), pagedScreen) << "user 7 with its USERS.INF data";

  const auto pagedOnto9 = run(Seq({KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyEsc}));
  const auto failed = run(Seq({KeyAltL, "NOBODY HAS IT", KeyEnter, KeyEsc, KeyEsc}));
  EXPECT_EQ(pagedOnto9.first, 100);
  EXPECT_EQ(failed, pagedOnto9);
  EXPECT_NE(failed.second.find("Runtime error 100 at "), std::string::npos) << failed.second;
}

TEST_F(DialogTest, SearchAgainWithF3) {
  // Nothing searched yet: the refusal tone, the user stays.
  EXPECT_EQ(Run({KeyPgDn, KeyF3, KeyEsc}), 0);
  EXPECT_EQ(ErrorTones(), 1);
  EXPECT_TRUE(LastShows("Record 2 of 12"));

  // After a Locate: on from the user after the one shown; at the end, Locate's failure
  // with its two tones, and the user found last stays.
  NewConsole();
  EXPECT_EQ(Run(Seq({KeyAltL, "FINDME", KeyEnter, KeyF3, KeyF3, KeyEsc, KeyEsc})), 0);
  EXPECT_EQ(ErrorTones(), 2);
  WaitShowing("Record 9 of 12");  // "findme too", in lower case
  WaitShowing("FINDME not found!");
  EXPECT_TRUE(LastShows("Record 9 of 12"));

  // A changed balance is asked about first, as before any command key.
  NewConsole();
  EXPECT_EQ(Run(Seq({KeyAltF, "SM", KeyEnter, "150", KeyF3, "N", KeyEnter, KeyEsc})), 0);
  WaitShowing("Write new record to disk?");
  EXPECT_TRUE(LastShows("Record 3 of 12")) << "SMITH JOHN, the index entry after SMALL ANN";
  EXPECT_EQ(Inf(), infBefore);
}

}  // namespace
}  // namespace taltu::testing
