// Layouts that would make a balance read from, or written into, bytes that are not
// TALTU's: refused by the screen and by every command that opens the board, reported by
// --check. And the board's other oddities that all readers must see alike: a USERS.INF
// name padded with zero bytes, a USERS file that ends part-way through a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/startup.h"
#include "platform/text.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "tests/support/board_slice.h"
#include "userbase/le.h"

namespace taltu::testing {
namespace {

class LayoutCheck : public AppTest {
 protected:
  ProcessRun Taltu(std::vector<std::string> args) {
    args.insert(args.begin(), ProgramBinary());
    args.push_back(dir.string());
    return RunProcess(args, scratch.Path());
  }
  bool Shown(const std::string& text) const {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
  }
  std::string Name(std::uint16_t n) const { return TrimBoth(TextView(board.users[n - 1u].UserName)).Str(); }
  TempDir scratch{"taltu-out"};
};

TEST_F(LayoutCheck, ASliceThatIsNotTaltusAloneIsRefusedEverywhereAndReportedByCheck) {
  // The typical record: the 33-byte head, conference data at 33-39, TALTU at 40-44,
  // QMAIL at 60-89, BLTNS at 90-127.
  const struct {
    const char* what;
    std::vector<AppEntry> apps;
    std::uint32_t conferenceSize;
    std::string refusal;  // empty: the layout is used
  } cases[] = {
      {"TALTU declares 2 bytes",
       {MakeAppEntry("QMAIL", 60, 30), MakeAppEntry("TALTU", 40, 2), MakeAppEntry("BLTNS", 90, 38)}, 7,
       "USERS.INF entry 2, TALTU, declares 2 bytes of data; the time bank needs 5."},
      {"TALTU declares 4 bytes",
       {MakeAppEntry("QMAIL", 60, 30), MakeAppEntry("TALTU", 40, 4), MakeAppEntry("BLTNS", 90, 38)}, 7,
       "USERS.INF entry 2, TALTU, declares 4 bytes of data; the time bank needs 5."},
      {"an entry before TALTU overlaps it",
       {MakeAppEntry("QMAIL", 42, 30), MakeAppEntry("TALTU", 40, 5), MakeAppEntry("BLTNS", 90, 38)}, 7,
       "USERS.INF entry 2, TALTU (40-44), overlaps entry 1, QMAIL (42-71)."},
      {"an entry after TALTU overlaps its last byte",
       {MakeAppEntry("QMAIL", 60, 30), MakeAppEntry("TALTU", 40, 5), MakeAppEntry("BLTNS", 44, 84)}, 7,
       "USERS.INF entry 2, TALTU (40-44), overlaps entry 3, BLTNS (44-127)."},
      {"the conference data reaches into TALTU", TypicalApps(), 8,
       "USERS.INF entry 2, TALTU (40-44), overlaps the conference data (33-40)."},
      {"neighbours on both sides, an entry without a slice inside",
       {MakeAppEntry("QMAIL", 45, 45), MakeAppEntry("TALTU", 40, 5), MakeAppEntry("NONE", 41, 0)}, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDir();
    NewConsole();
    SampleBoard b = TypicalBoard(4);
    b.apps = c.apps;
    le::WriteU32(b.header.Leading.data() + 6, c.conferenceSize);
    Write(b);

    const int screen = Run(Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc}));
    const ProcessRun list = Taltu({"--list"});
    const ProcessRun set = Taltu({"--set", "1=99"});
    const ProcessRun check = Taltu({"--check"});
    if (c.refusal.empty()) {
      EXPECT_EQ(screen, 0);
      EXPECT_EQ(list.code, 0) << list.err;
      EXPECT_EQ(set.code, 0) << set.err;
      EXPECT_EQ(check.code, 0) << check.out;
      continue;
    }
    // Refused before any user is shown: the line at the top of the blank screen.
    EXPECT_EQ(screen, kExitTaltuSliceOutside);
    EXPECT_EQ(TrimBoth(ScreenRowText(2)).Str(), c.refusal);
    for (const ProcessRun* run : {&list, &set}) {
      EXPECT_EQ(run->code, kExitTaltuSliceOutside);
      EXPECT_EQ(run->out, "");
      EXPECT_EQ(run->err, "taltuchk: " + c.refusal + "\n");
    }
    EXPECT_EQ(check.code, 1);
    EXPECT_EQ(check.out.substr(0, check.out.find('\n') + 1), "USERS.INF: " + c.refusal + "\n");
    EXPECT_NE(check.out.find("(USERS.INF not checked)\n"), std::string::npos) << check.out;
    EXPECT_EQ(Inf(), infBefore) << "nothing written";
    EXPECT_FALSE(std::filesystem::exists(dir / "TALTUCHK.LOG"));
  }
}

// A USERS.INF name padded with zero bytes where USERS pads with blanks is the same
// name for every reader: no note, no finding, no warning, and the change is written.
TEST_F(LayoutCheck, ANamePaddedWithZeroBytesIsTheSameUserEverywhere) {
  SampleBoard b = TypicalBoard(3);
  std::string padded = TrimBoth(TextView(b.users[0].UserName)).Str();
  padded.resize(25, '\0');
  InfUserHead head = InfHeadOf(b, 1);
  CopyText(reinterpret_cast<const std::uint8_t*>(padded.data()), head.InfUserName);
  SetInfHead(b, 1, head);
  Write(b);
  ASSERT_NE(TextView(InfHeadOf(b, 1).InfUserName), TextView(b.users[0].UserName));

  const ProcessRun list = Taltu({"--list", "--csv", "--notes"});
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out, "record,name,city,last_visit,balance,inf_record,notes\r\n") << "no user has a note";
  const ProcessRun check = Taltu({"--check"});
  EXPECT_EQ(check.code, 0);
  EXPECT_NE(check.out.find("; no problems found\n"), std::string::npos) << check.out;

  EXPECT_EQ(Run(Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc})), 0);
  EXPECT_FALSE(Shown("belongs to")) << "no warning row";
  EXPECT_EQ(SliceOf(dir, 1).Balance(), 150);

  const ProcessRun set = Taltu({"--set", "1=99"});
  EXPECT_EQ(set.code, 0) << set.out;
  EXPECT_EQ(set.out, "USERS record 1 \"" + Name(1) + "\": 150 -> 99 written\n");
  EXPECT_EQ(SliceOf(dir, 1).Balance(), 99);
}

TEST_F(LayoutCheck, AUsersFileThatEndsPartWayThroughARecordIsReported) {
  Write(TypicalBoard());
  for (const std::size_t extra : {std::size_t{1}, std::size_t{399}}) {
    SCOPED_TRACE(extra);
    Bytes users = usersBefore;
    users.resize(users.size() + extra, 'x');
    WriteFile(dir / "USERS", users);
    const ProcessRun check = Taltu({"--check"});
    EXPECT_EQ(check.code, 1);
    EXPECT_EQ(check.out.substr(0, check.out.find('\n') + 1),
              "USERS record 13: only " + std::to_string(extra) + (extra == 1 ? " byte" : " bytes") +
                  " of 400 (the file ends part-way)\n");
    EXPECT_NE(check.out.find("check: 12 users, "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("; 1 problem found\n"), std::string::npos) << check.out;
    EXPECT_EQ(Users(), users);
  }
}

}  // namespace
}  // namespace taltu::testing
