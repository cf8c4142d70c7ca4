/*
 * Builds USERS and USERS.INF in a temporary directory and checks that finding the TALTU entry,
 * loading a user and saving a balance touch the right places. USERS.INF is a 16-byte header,
 * 34-byte directory entries and then fixed-size records; a user's InfRecordNumber, counted from 1,
 * picks the record, and the entry's offset picks the five time-bank bytes in it. A test that loads
 * a user writes the files first, then opens them, finds the entry, loads and may save. The open
 * board and the loaded user are kept in board_ and user_, which later steps read.
 */
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/exit_code.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/typical_board.h"
#include "tests/userbase/userbase_fixture.h"
#include "userbase/board.h"
#include "userbase/inf_layout.h"
#include "userbase/safe_save.h"
#include "userbase/user_loading.h"

namespace taltu {
namespace {

using testing::Append;
using testing::Bytes;
using testing::ReadAll;
using testing::WriteFile;

// The values follow from r, so a test can tell which record was read: record 10 has 100 messages
// read and -10 left. The negative count also shows a lost sign.
InfUserHead HeadFor(std::int32_t r) {
  InfUserHead h;
  SetText(h.InfUserName, "INF RECORD " + std::to_string(r));
  h.MessagesRead = r * 10;
  h.MessagesLeft = -r;
  return h;
}

TimeBankRecord BankFor(std::int32_t r) {
  return TimeBankRecord{static_cast<std::uint16_t>(30000 + r), 0x7F,
                        static_cast<std::int16_t>(-3 * r)};
}

// USERS.INF with the given directory and `records` per-user records of `size` bytes.
// Every record holds a head and a time-bank record that name it, and filler elsewhere,
// so a read at a wrong place shows.
Bytes MakeInf(const std::vector<AppEntry>& apps, std::int32_t size, std::int32_t records,
              std::int32_t taltuOffset) {
  InfHeader header;
  header.Leading = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  header.AppCount = static_cast<std::uint16_t>(apps.size());
  header.InfRecordSize = size;
  Bytes inf;
  Append(inf, EncodeInfHeader(header));
  for (const AppEntry& a : apps) Append(inf, EncodeAppEntry(a));
  for (std::int32_t r = 1; r <= records; ++r) {
    Bytes rec(static_cast<std::size_t>(size));
    // The filler shifts by 7 from one record to the next, so the same place in two neighbours
    // holds different bytes.
    for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(r * 7 + i);
    const auto head = EncodeInfUserHead(HeadFor(r));
    std::copy(head.begin(), head.end(), rec.begin());
    const auto bank = EncodeTimeBankRecord(BankFor(r));
    // Needs 0 <= taltuOffset and taltuOffset + 5 <= size, or the copy runs out of rec. It comes
    // after the head, so an offset under 33 would overwrite part of that head.
    std::copy(bank.begin(), bank.end(), rec.begin() + taltuOffset);
    Append(inf, rec);
  }
  return inf;
}

// USERS with one record per entry of infNumbers, user n named "USER n".
Bytes MakeUsers(const std::vector<std::int32_t>& infNumbers) {
  Bytes users;
  for (std::size_t i = 0; i < infNumbers.size(); ++i) {
    UserRecord u;
    u.Raw.fill(0x20);
    SetText(u.UserName, "USER " + std::to_string(i + 1));
    u.InfRecordNumber = infNumbers[i];
    Append(users, EncodeUserRecord(u));
  }
  return users;
}

// Tests change the files on disk through ReadAll and WriteFile before OpenAndFind. A loop that
// writes a new board for each case calls CloseFiles at the end of each pass.
class InfFileTest : public testing::BoardFilesTest {
 protected:
  // The typical board's layout, USERS.INF records as MakeInf makes them.
  void WriteTypicalBoard(const std::vector<std::int32_t>& infNumbers, std::int32_t records = 12) {
    WriteBoard(testing::TypicalApps(), testing::kTypicalInfRecordSize, records,
               testing::kTypicalTaltuOffset, infNumbers);
  }
  // taltuOffset says where MakeInf puts the time-bank bytes, while the code under test takes the
  // offset from the entry in apps. The two must agree if a test checks the loaded time bank.
  void WriteBoard(const std::vector<AppEntry>& apps, std::int32_t size, std::int32_t records,
                  std::int32_t taltuOffset, const std::vector<std::int32_t>& infNumbers) {
    WriteFile(UsersPath(), MakeUsers(infNumbers));
    WriteFile(InfPath(), MakeInf(apps, size, records, taltuOffset));
  }
  void OpenAndFind() {
    OpenFiles(dir_.Path());
    ASSERT_TRUE(FindTaltu());
    ASSERT_FALSE(CheckLayout().has_value());
  }
  // The typical board's USERS.INF record r names USER n, as the board keeps it, so that
  // a save of that user goes ahead.
  void NameInfRecord(std::int32_t r, int n) {
    Bytes inf = ReadAll(InfPath());
    FixedText<25> name;
    SetText(name, "USER " + std::to_string(n));
    // 118 is 16 + 3 x 34, the data start behind three entries, so this fits the typical board
    // alone. For r = 10 the name goes to 118 + 9 x 128 = 1270, where the user head begins with its
    // 25 name bytes.
    std::copy(name.begin(), name.end(), inf.begin() + 118 + (r - 1) * testing::kTypicalInfRecordSize);
    WriteFile(InfPath(), inf);
  }
  SaveOutcome Save(std::int16_t balance) {
    // Takes the user from user_, so a Load must come before. The balance is the new total, not an
    // amount to add: Save(15) on a stored -128 leaves 15.
    return SafeSave(board_, RequestFor(board_, user_, balance, "test"), SaveSettings{});
  }
  std::string UsersPath() const { return dir_ / "USERS"; }
  std::string InfPath() const { return dir_ / "USERS.INF"; }

  testing::TempDir dir_{"taltu-ub"};
};

TEST_F(InfFileTest, TypicalRunFindsTheUserRecordAt1270AndTheTimeBankAt1310) {
  WriteTypicalBoard({10, 3});
  OpenAndFind();
  EXPECT_EQ(board_.layout.header.AppCount, 3);
  EXPECT_EQ(board_.layout.header.InfRecordSize, 128);
  EXPECT_EQ(AppNameOf(board_.layout.taltu), "TALTU");
  EXPECT_EQ(board_.layout.taltu.AppDataOffset, 40);
  EXPECT_EQ(board_.layout.dataStart, 118);

  Load(1);
  EXPECT_EQ(TextView(user_.record.UserName), "USER 1                   ");
  EXPECT_EQ(user_.record.InfRecordNumber, 10);
  EXPECT_EQ(user_.bankPos, 1310);
  const Bytes inf = ReadAll(InfPath());
  // Decodes the head straight from the bytes on disk, so the record's place is shown apart from
  // what Load put into user_.
  const InfUserHead atHead =
      DecodeInfUserHead(std::span<const std::uint8_t, kInfUserHeadSize>(inf.data() + 1270, kInfUserHeadSize));
  EXPECT_EQ(TextView(atHead.InfUserName), TextView(HeadFor(10).InfUserName));
  EXPECT_EQ(TextView(user_.head.InfUserName), TextView(HeadFor(10).InfUserName));
  EXPECT_EQ(user_.head.MessagesRead, 100);
  EXPECT_EQ(user_.head.MessagesLeft, -10);
  EXPECT_EQ(user_.bank.LastVisitDay, 30010);
  EXPECT_EQ(user_.bank.BalanceMinutes, -30);

  Load(2);  // replaces everything of user 1
  EXPECT_EQ(user_.bankPos, 118 + 2 * 128 + 40);
  EXPECT_EQ(user_.head.MessagesRead, 30);
  EXPECT_EQ(user_.bank.LastVisitDay, 30003);
}

TEST_F(InfFileTest, InfRecordNumberOneReadsTheHeadAtInfDataStart) {
  WriteTypicalBoard({1});
  OpenAndFind();
  Load(1);
  EXPECT_EQ(TextView(user_.head.InfUserName), TextView(HeadFor(1).InfUserName));
  EXPECT_EQ(user_.bankPos, 118 + 40);
}

TEST_F(InfFileTest, SaveWritesOnlyTheFiveBytesOfTheTimeBankRecord) {
  WriteTypicalBoard({10, 4});
  Bytes inf = ReadAll(InfPath());
  // Low byte first: day 0, Kept 0x7F, and 80 FF as the signed 16-bit balance -128.
  const std::uint8_t stored[5] = {0x00, 0x00, 0x7F, 0x80, 0xFF};
  std::copy(std::begin(stored), std::end(stored), inf.begin() + 1310);
  WriteFile(InfPath(), inf);
  NameInfRecord(10, 1);
  inf = ReadAll(InfPath());
  const Bytes usersBefore = ReadAll(UsersPath());
  OpenAndFind();

  Load(1);
  EXPECT_EQ(user_.bank.LastVisitDay, 0);
  EXPECT_EQ(user_.bank.BalanceMinutes, -128);
  EXPECT_EQ(Save(15).result, SaveResult::Written);

  Bytes expected = inf;
  const std::uint8_t written[5] = {0x00, 0x00, 0x7F, 0x0F, 0x00};
  std::copy(std::begin(written), std::end(written), expected.begin() + 1310);
  // Compares the whole file, so a byte changed anywhere outside the five would show.
  EXPECT_EQ(ReadAll(InfPath()), expected);
  EXPECT_EQ(ReadAll(UsersPath()), usersBefore);

  Load(1);  // reads back what was written
  EXPECT_EQ(user_.bank.BalanceMinutes, 15);
}

TEST_F(InfFileTest, FindTaltuEntryTakesTheFirstExactNameAndTestsTheLastEntry) {
  struct Case {
    const char* what;
    std::vector<AppEntry> apps;
    bool found;
    std::int32_t offset;
    // Entries read before the search stops. With two TALTU entries it stops behind the first, at
    // 16 + 34 = 50, while the data start still counts both: 16 + 2 x 34 = 84.
    std::size_t entriesRead;
  } cases[] = {
      {"TALTU last", {MakeAppEntry("A", 33), MakeAppEntry("B", 40), MakeAppEntry("TALTU", 50)}, true, 50, 3},
      {"TALTU only", {MakeAppEntry("TALTU", 33)}, true, 33, 1},
      {"two TALTU entries", {MakeAppEntry("TALTU", 60), MakeAppEntry("TALTU", 33)}, true, 60, 1},
      {"lower case", {MakeAppEntry("taltu", 33), MakeAppEntry("Taltu", 40)}, false, 0, 2},
      {"blank before the zero", {MakeAppEntry("TALTU ", 33)}, false, 0, 1},
      {"six letters", {MakeAppEntry("TALTUS", 33), MakeAppEntry("TALTUTALTU", 40)}, false, 0, 2},
      {"no zero byte in the name", {MakeAppEntry("TALTU" + std::string(25, 'X'), 33)}, false, 0, 1},
      {"shorter name", {MakeAppEntry("TALT", 33)}, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBoard(c.apps, 64, 2, 33, {1});
    OpenFiles(dir_.Path());
    EXPECT_EQ(FindTaltu(), c.found);
    if (c.found) {
      EXPECT_EQ(board_.layout.taltu.AppDataOffset, c.offset);
      EXPECT_EQ(board_.layout.dataStart, 16 + 34 * c.apps.size());
    }
    // The entries are read one after the other, up to the one that matched.
    EXPECT_EQ(board_.inf.Position(), static_cast<std::int64_t>(16 + 34 * c.entriesRead));
    CloseFiles();
  }
}

TEST_F(InfFileTest, NoApplicationsGivesFalseWithoutReadingPastTheHeader) {
  InfHeader header;
  header.AppCount = 0;
  header.InfRecordSize = 128;
  Bytes inf;
  Append(inf, EncodeInfHeader(header));  // the file ends with the header
  WriteFile(InfPath(), inf);
  WriteFile(UsersPath(), MakeUsers({1}));
  OpenFiles(dir_.Path());
  EXPECT_FALSE(FindTaltu());
  EXPECT_EQ(board_.inf.Position(), 16);
}

TEST_F(InfFileTest, FilesThatEndEarlyAreShortReads) {
  struct Case {
    const char* what;
    std::size_t infLength;  // USERS.INF cut to this many bytes (0: not cut)
    std::vector<std::int32_t> users;
    int load;  // -1: only FindTaltuEntry
  } cases[] = {
      {"USERS.INF shorter than its header", 15, {1}, -1},
      {"directory ends before TALTU", 16 + 34 + 20, {1}, -1},
      {"USERS record 0", 0, {1}, 0},
      {"USERS record beyond the end", 0, {1, 2}, 3},
      {"per-user record beyond the end", 0, {13}, 1},
      {"time-bank record cut by the end", 84 + 128 + 42, {2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two entries put the data start at 84, so record 2 starts at 212. Cut to 84 + 128 + 42 = 254
    // bytes, the file keeps that record's 33-byte head but just 2 of the 5 time-bank bytes that
    // begin at 252.
    WriteBoard({MakeAppEntry("GAMES", 33), MakeAppEntry("TALTU", 40)}, 128, 12, 40, c.users);
    if (c.infLength != 0) {
      Bytes inf = ReadAll(InfPath());
      inf.resize(c.infLength);
      WriteFile(InfPath(), inf);
    }
    OpenFiles(dir_.Path());
    const int code = ExitCodeOf([&] {
      // FindTaltu is inside the lambda because the files cut within the header or the directory
      // already fail there, before a Load.
      ASSERT_TRUE(FindTaltu());
      if (c.load >= 0) Load(static_cast<std::uint16_t>(c.load));
    });
    EXPECT_EQ(code, kErrShortRead);
    CloseFiles();
  }
}

TEST_F(InfFileTest, UserWithoutInfRecordReadsNothingFromUsersInfAndSavesNothing) {
  // Zero and negative numbers mean no record. The smallest value would overflow 32 bits if 1 were
  // subtracted from it before that check.
  for (std::int32_t r : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(r);
    WriteTypicalBoard({5, r});
    const Bytes infBefore = ReadAll(InfPath());
    OpenAndFind();
    Load(1);  // leaves data of another user in the buffers
    ASSERT_GE(user_.bankPos, 0);

    // Counts from here on, after Load(1), so the numbers cover Load(2) and the refused Save alone.
    const FileOperationCounts counts;
    Load(2);
    EXPECT_EQ(counts.Of(FileOp::Read), 1u);  // the USERS record alone
    EXPECT_EQ(counts.Of(FileOp::Seek), 1u);
    EXPECT_EQ(TextView(user_.record.UserName), "USER 2                   ");
    EXPECT_EQ(user_.bankPos, -1);
    // A missing head is cleared to zero bytes, not to the blanks that pad a stored name.
    EXPECT_EQ(TextView(user_.head.InfUserName), std::string(25, '\0'));
    EXPECT_EQ(user_.head.MessagesRead, 0);
    EXPECT_EQ(user_.head.MessagesLeft, 0);
    EXPECT_EQ(user_.bank.LastVisitDay, 0);
    EXPECT_EQ(user_.bank.Kept, 0);
    EXPECT_EQ(user_.bank.BalanceMinutes, 0);

    EXPECT_EQ(Save(99).result, SaveResult::NoInfRecord);
    EXPECT_EQ(counts.Of(FileOp::Write), 0u);
    EXPECT_EQ(ReadAll(InfPath()), infBefore);
    CloseFiles();
  }
}

TEST_F(InfFileTest, HugeInfRecordNumbersAreShortReadsWithoutOverflow) {
  // (r - 1) x 128 overflows 32 bits for these; the position must never wrap back into
  // the file onto another user's record.
  const std::int32_t wrapsToRecord1 = static_cast<std::int32_t>((1LL << 32) / 128 + 1);
  // wrapsToRecord1 is 33554433: (r - 1) x 128 is then 2^32, which is 0 in 32 bits and would land
  // on record 1. 16777217 gives 2^31, one past the largest signed 32-bit value.
  for (std::int32_t r : {std::numeric_limits<std::int32_t>::max(), wrapsToRecord1, 16777217}) {
    SCOPED_TRACE(r);
    WriteTypicalBoard({r});
    OpenAndFind();
    EXPECT_EQ(ExitCodeOf([&] { Load(1); }), kErrShortRead);
    CloseFiles();
  }
}

TEST_F(InfFileTest, RecordLayoutRefusesLayoutsThatLeaveTheUsersOwnRecord) {
  // The five time-bank bytes must lie behind the 33-byte head and inside the record: at size 128,
  // offset 123 ends at 128 and passes, while 124 ends at 129 and is refused. Sizes under 33 are
  // refused as too short even where the slice would fit, as 27 + 5 = 32 does. Offsets near the
  // 32-bit limit check that offset + 5 does not wrap.
  struct Case {
    std::uint32_t appCount;
    std::int32_t size;
    std::int32_t offset;
    int exitCode;  // 0: accepted
  } cases[] = {
      {3, 128, 40, 0},
      {1926, 128, 40, 0},
      {1927, 128, 40, kExitTooManyApps},
      {65535, 128, 40, kExitTooManyApps},
      {3, 38, 33, 0},  // just behind the head, ending exactly at the end of the record
      {3, 128, 33, 0},
      {3, 128, 32, kExitTaltuSliceOutside},  // inside the 33-byte head
      {3, 128, 28, kExitTaltuSliceOutside},
      {3, 128, 0, kExitTaltuSliceOutside},
      {3, 33, 28, kExitTaltuSliceOutside},
      {3, 32, 27, kExitInfRecordTooShort},
      {3, 1, 0, kExitInfRecordTooShort},
      {3, 0, 0, kExitInfRecordTooShort},
      {3, std::numeric_limits<std::int32_t>::min(), 0, kExitInfRecordTooShort},
      {3, 128, 123, 0},
      {3, 128, 124, kExitTaltuSliceOutside},
      {3, 128, -1, kExitTaltuSliceOutside},
      {3, 128, std::numeric_limits<std::int32_t>::min(), kExitTaltuSliceOutside},
      {3, 128, std::numeric_limits<std::int32_t>::max(), kExitTaltuSliceOutside},
      {3, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max() - 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.appCount << " apps, size " << c.size << ", offset " << c.offset);
    board_.layout.header.AppCount = static_cast<std::uint16_t>(c.appCount);
    board_.layout.header.InfRecordSize = c.size;
    board_.layout.taltu = MakeAppEntry("TALTU", c.offset);
    const auto problem = RecordLayoutProblem(board_.layout.header, board_.layout.taltu);
    if (c.exitCode == 0) {
      EXPECT_FALSE(problem.has_value());
    } else {
      ASSERT_TRUE(problem.has_value());
      EXPECT_EQ(problem->exitCode, c.exitCode);
      EXPECT_FALSE(problem->message.empty());
      EXPECT_LT(problem->message.size(), 80u);
      EXPECT_EQ(problem->message.find('\n'), std::string::npos);
    }
  }
  // A slice in the head is refused as such, not as lying outside the record.
  board_.layout.header.InfRecordSize = 128;
  board_.layout.taltu = MakeAppEntry("TALTU", 25);
  EXPECT_NE(RecordLayoutProblem(board_.layout.header, board_.layout.taltu).value().message.find("33-byte user head"), std::string::npos);
}

TEST_F(InfFileTest, DirectoryOfMoreThan1926EntriesIsFoundThenRefused) {
  std::vector<AppEntry> apps(1927, MakeAppEntry("OTHER", 33));
  // TALTU stands first, so the search ends after one entry. The count is judged afterwards by
  // CheckLayout, not by FindTaltu.
  apps[0] = MakeAppEntry("TALTU", 40);
  WriteBoard(apps, 128, 0, 40, {1});
  OpenFiles(dir_.Path());
  ASSERT_TRUE(FindTaltu());
  const auto problem = CheckLayout();
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->exitCode, kExitTooManyApps);
}

TEST_F(InfFileTest, FailedFileOperationsEndTheProgramWithTheirErrorNumbers) {
  WriteTypicalBoard({10});
  NameInfRecord(10, 1);
  OpenAndFind();
  Load(1);

  {
    // The inner block ends this injector before the next one is made. Returning 0 lets an
    // operation go ahead, so here writes alone are cut short.
    const ScopedFileFaultInjector injector(
        [](FileOp op, const std::string&) { return op == FileOp::Write ? kInjectShortTransfer : 0; });
    EXPECT_EQ(ExitCodeOf([&] { Save(15); }), kErrShortWrite);
  }
  const ScopedFileFaultInjector injector([this](FileOp op, const std::string& path) {
    // Reads of USERS still succeed, so Load gets as far as USERS.INF before the error.
    return op == FileOp::Read && path == InfPath() ? EACCES : 0;
  });
  EXPECT_EQ(ExitCodeOf([&] { Load(1); }), kErrAccessDenied);
}

}  // namespace
}  // namespace taltu
