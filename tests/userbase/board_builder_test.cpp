/*
 * Checks the sample board generator against the program's own readers and savers, and against
 * fixed byte positions. A board is made in memory from a user count and a seed, written to a
 * temporary directory, then opened through the fixture, which must find TALTU in the application
 * directory before a user's slice can be located. The in-memory board is the reference for what is
 * loaded. Further tests save one user, look names up in the index files, and run the mkboard
 * program through the shell, judging it by its exit status and the files it leaves.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/userbase/userbase_fixture.h"
#include "tools/board_builder.h"
#include "userbase/board.h"
#include "userbase/inf_layout.h"
#include "userbase/safe_save.h"
#include "userbase/user_loading.h"
#include "userbase/name_index.h"

namespace taltu {
namespace {

using testing::ReadAll;

// GoogleTest builds a new fixture for each test, so dir_ is made anew each time. board_ and user_
// come from the base class, and Load(n) replaces user_ with user n.
class BoardBuilderTest : public testing::BoardFilesTest {
 protected:
  testing::TempDir dir_{"taltu-ub"};
};

TEST_F(BoardBuilderTest, SampleBoardReadsBackFieldForFieldThroughLoadUser) {
  const SampleBoard board = MakeSampleBoard({300, 7});
  WriteBoard(dir_.Path(), board);
  OpenFiles(dir_.Path());
  ASSERT_TRUE(FindTaltu());
  ASSERT_FALSE(CheckLayout().has_value());
  EXPECT_EQ(board_.layout.dataStart, InfDataStartOf(board));
  EXPECT_EQ(board_.layout.taltu.AppDataOffset, TaltuEntryOf(board).AppDataOffset);
  EXPECT_EQ(RecordCount(board_.users), 300);

  // Counts the users whose USERS.INF record number differs from their USERS number. Without many
  // of them, code that confused the two numbers would still pass.
  int moved = 0;
  for (std::uint16_t n = 1; n <= 300; ++n) {
    SCOPED_TRACE(n);
    Load(n);
    const UserRecord& expected = board.users[n - 1u];
    ASSERT_EQ(EncodeUserRecord(user_.record), EncodeUserRecord(expected));
    // Raw holds the record's bytes as read; the line above encodes the decoded fields again. Both
    // must give the written bytes.
    ASSERT_EQ(user_.record.Raw, EncodeUserRecord(expected));
    ASSERT_EQ(TextView(user_.record.UserName), TextView(expected.UserName));
    ASSERT_EQ(BasicDoubleToLong(user_.record.TotalDownload), BasicDoubleToLong(expected.TotalDownload));

    const InfUserHead head = InfHeadOf(board, n);
    EXPECT_EQ(TextView(user_.head.InfUserName), TextView(head.InfUserName));
    // The board repeats the name in USERS.INF: a mix-up of records shows here.
    EXPECT_EQ(TextView(user_.head.InfUserName), TextView(user_.record.UserName));
    EXPECT_EQ(user_.head.MessagesRead, head.MessagesRead);
    EXPECT_EQ(user_.head.MessagesLeft, head.MessagesLeft);
    const TimeBankRecord bank = TimeBankOf(board, n);
    EXPECT_EQ(user_.bank.LastVisitDay, bank.LastVisitDay);
    EXPECT_EQ(user_.bank.Kept, bank.Kept);
    EXPECT_EQ(user_.bank.BalanceMinutes, bank.BalanceMinutes);
    // Record numbers start at 1, so record 1 begins at dataStart and TALTU's bytes lie
    // AppDataOffset further on.
    EXPECT_EQ(user_.bankPos, board_.layout.dataStart + (user_.record.InfRecordNumber - 1) * board_.layout.header.InfRecordSize +
                               board_.layout.taltu.AppDataOffset);
    if (user_.record.InfRecordNumber != n) ++moved;
  }
  EXPECT_GT(moved, 250);
}

// USERS.INF as a real board writes it: the header's leading fields, the directory
// entries of its user manager, and per-user records of the head, the conference
// information, then the slices with TALTU third.
TEST_F(BoardBuilderTest, UsersInfIsLaidOutAsARealBoardWritesIt) {
  const SampleBoard board = MakeSampleBoard({60, 3});
  WriteBoard(dir_.Path(), board);
  const auto inf = ReadAll(dir_ / "USERS.INF");
  // Little-endian reads: bytes 0x19 0x01 at 12 give 0x0119, which is 281. at() throws on a file
  // that is too short, which fails the test.
  const auto u16 = [&](std::size_t at) { return inf.at(at) | inf.at(at + 1) << 8; };
  const auto i32 = [&](std::size_t at) { return static_cast<std::int32_t>(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(u16(0), 150) << "the board's version";
  EXPECT_EQ(u16(2), 40) << "extended conferences";
  EXPECT_EQ(u16(4), 33) << "the per-user head";
  EXPECT_EQ(i32(6), 185) << "the conference information per user";
  EXPECT_EQ(u16(10), 4) << "applications";
  EXPECT_EQ(i32(12), 281) << "the per-user record: 33 + 185 + 24 + 16 + 5 + 18";

  // Each offset is the one before plus that entry's size, starting behind head and conference
  // data: 33 + 185 = 218, then 242, 258, 263, and 263 + 18 = 281 closes the record.
  struct Entry {
    std::string name;
    int version, size, perConference;
    std::string keyword;
    std::int32_t offset;
  } entries[] = {{"MSGPACK", 210, 24, 0, "QWK", 218},
                 {"QCALLBK", 103, 16, 0, "CALLBACK", 242},
                 {"TALTU", 100, 5, 0, "TALTU", 258},
                 {"TRIVIA", 312, 18, 0, "TRIVIA", 263}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Entry& e = entries[i];
    // A 16-byte header, then 34 bytes per entry: TALTU, at index 2, starts at 84.
    const std::size_t at = 16 + i * 34;
    SCOPED_TRACE(e.name);
    // Padded with zeros to the full field width, so that stray bytes behind a short name fail too.
    std::string name(15, '\0'), keyword(9, '\0');
    std::copy(e.name.begin(), e.name.end(), name.begin());
    std::copy(e.keyword.begin(), e.keyword.end(), keyword.begin());
    EXPECT_EQ(std::string(inf.begin() + at, inf.begin() + at + 15), name);
    EXPECT_EQ(u16(at + 15), e.version);
    EXPECT_EQ(u16(at + 17), e.size);
    EXPECT_EQ(u16(at + 19), e.perConference);
    EXPECT_EQ(std::string(inf.begin() + at + 21, inf.begin() + at + 30), keyword);
    EXPECT_EQ(i32(at + 30), e.offset);
  }

  // The program finds TALTU third and each user's slice behind the conference data.
  OpenFiles(dir_.Path());
  ASSERT_TRUE(FindTaltu());
  EXPECT_EQ(board_.layout.dataStart, 16 + 4 * 34);
  EXPECT_EQ(board_.layout.taltu.AppDataOffset, 258);
  // The sizes the layout check reads: TALTU's 5 bytes, the conference data at 33-217.
  EXPECT_EQ(DeclaredSliceSize(board_.layout.taltu), 5);
  EXPECT_EQ(ConferenceArea(board_.layout.header).begin, 33);
  // The end is exclusive: 33 + 185 = 218, where the first slice begins.
  EXPECT_EQ(ConferenceArea(board_.layout.header).end, 218);
  EXPECT_FALSE(CheckLayout().has_value());
  for (std::uint16_t n = 1; n <= 60; ++n) {
    // Worked out from the record number rather than taken from bankPos: record 1 starts at 152,
    // record 2 at 433, and the slice of record 1 at 410.
    const std::size_t record = board_.layout.dataStart + static_cast<std::size_t>(board.users[n - 1u].InfRecordNumber - 1) * 281;
    Load(n);
    EXPECT_EQ(static_cast<std::size_t>(user_.bankPos), record + 258);
    EXPECT_EQ(std::string(inf.begin() + static_cast<std::ptrdiff_t>(record), inf.begin() + static_cast<std::ptrdiff_t>(record) + 25),
              std::string(TextView(board.users[n - 1u].UserName)));
    const auto bank = EncodeTimeBankRecord(TimeBankOf(board, n));
    EXPECT_TRUE(std::equal(bank.begin(), bank.end(), inf.begin() + static_cast<std::ptrdiff_t>(record) + 258)) << n;
    EXPECT_EQ(user_.bank.BalanceMinutes, TimeBankOf(board, n).BalanceMinutes) << n;
  }
}

TEST_F(BoardBuilderTest, SavingOneUserChangesOnlyThatUsersFiveBytes) {
  const SampleBoard board = MakeSampleBoard({40, 3});
  WriteBoard(dir_.Path(), board);
  const auto infBefore = ReadAll(dir_ / "USERS.INF");
  const auto usersBefore = ReadAll(dir_ / "USERS");
  OpenFiles(dir_.Path());
  ASSERT_TRUE(FindTaltu());
  Load(17);
  const std::int32_t pos = user_.bankPos;
  // The XOR flips bits in both bytes of the balance, so the new value always differs from the old
  // and a save of only one byte would show.
  const auto balance = static_cast<std::int16_t>(user_.bank.BalanceMinutes ^ 0x5A5A);
  ASSERT_EQ(SafeSave(board_, RequestFor(board_, user_, balance, "test"), SaveSettings{}).result, SaveResult::Written);
  // The expected slice is encoded from user_.bank below, so it needs the new balance; the other
  // fields must reach the file unchanged.
  user_.bank.BalanceMinutes = balance;

  const auto infAfter = ReadAll(dir_ / "USERS.INF");
  ASSERT_EQ(infAfter.size(), infBefore.size());
  for (std::size_t i = 0; i < infAfter.size(); ++i) {
    const bool inSlice = i >= static_cast<std::size_t>(pos) && i < static_cast<std::size_t>(pos) + 5;
    if (!inSlice) {
      ASSERT_EQ(infAfter[i], infBefore[i]) << "byte " << i;
    }
  }
  const auto slice = EncodeTimeBankRecord(user_.bank);
  EXPECT_TRUE(std::equal(slice.begin(), slice.end(), infAfter.begin() + pos));
  EXPECT_EQ(ReadAll(dir_ / "USERS"), usersBefore);
}

TEST_F(BoardBuilderTest, BoardIsDeterministicAndRealistic) {
  const auto a = EncodeBoard(MakeSampleBoard({250, 1}));
  const auto b = EncodeBoard(MakeSampleBoard({250, 1}));
  const auto c = EncodeBoard(MakeSampleBoard({250, 2}));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].bytes, b[i].bytes) << a[i].name;
  }
  EXPECT_NE(a[0].bytes, c[0].bytes);

  const SampleBoard board = MakeSampleBoard({250, 1});
  EXPECT_NE(AppNameOf(board.apps.front()), "TALTU");
  EXPECT_GE(board.apps.size(), 3u);
  std::set<std::int32_t> infNumbers;
  int blankCities = 0, negative = 0, expert = 0, saturated = 0;
  const std::int32_t infRecords =
      static_cast<std::int32_t>(board.infRecords.size() / static_cast<std::size_t>(board.header.InfRecordSize));
  for (std::uint16_t n = 1; n <= board.users.size(); ++n) {
    const UserRecord& u = board.users[n - 1u];
    const std::string name = TrimBoth(TextView(u.UserName)).Str();
    EXPECT_NE(name.find(' '), std::string::npos) << name;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](unsigned char ch) { return std::islower(ch); }));
    EXPECT_GE(u.InfRecordNumber, 1);
    EXPECT_LE(u.InfRecordNumber, infRecords);
    infNumbers.insert(u.InfRecordNumber);
    blankCities += TrimBoth(TextView(u.City)).Empty();
    expert += IsYesFlag(u.ExpertMode);
    // 2147483647 is where BasicDoubleToLong stops, so this counts totals at or past the 32-bit
    // limit.
    saturated += BasicDoubleToLong(u.TotalDownload) == 2147483647;
    const TimeBankRecord bank = TimeBankOf(board, n);
    negative += bank.BalanceMinutes < 0;
    EXPECT_GE(bank.LastVisitDay, 31777);  // 1 January 87
    EXPECT_LE(bank.LastVisitDay, 36524);  // 31 December 99
    // Year, month and day in two digits each: within one century the text order is the date order.
    const std::string lastOn(TextView(u.LastDateOn));
    EXPECT_TRUE(lastOn >= "870101" && lastOn <= "991231") << lastOn;
  }
  EXPECT_EQ(infNumbers.size(), board.users.size());  // no two users share a record
  // Blank cities, negative balances and the like must occur, or tests fed by this generator would
  // miss those cases.
  EXPECT_GT(blankCities, 0);
  EXPECT_GT(negative, 0);
  EXPECT_GT(expert, 0);
  EXPECT_GT(saturated, 0);
}

TEST_F(BoardBuilderTest, EveryUserIsFoundThroughTheNameIndex) {
  const SampleBoard board = MakeSampleBoard({400, 5});
  WriteBoard(dir_.Path(), board);
  const std::string prefix = dir_.Path() + "\\PCBNDX.";
  std::set<char> firsts;
  for (const UserRecord& u : board.users) {
    firsts.insert(IndexFileLetter(u.UserName[0]));
    // The result is a USERS record number counted from 1, hence the - 1 below.
    const auto found = LookupIndexedName(prefix, TrimRight(TextView(u.UserName)));
    ASSERT_TRUE(found.has_value()) << TextView(u.UserName);
    // Names repeat on a big board; the index gives one user of that name.
    EXPECT_EQ(TextView(board.users.at(*found - 1u).UserName), TextView(u.UserName));
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    // An index file exists exactly for the letters that some name falls under; a letter without
    // names gets no file.
    EXPECT_EQ(std::filesystem::exists(dir_ / (std::string("PCBNDX.") + c)), firsts.count(c) == 1) << c;
  }
  // Names that begin with a digit, "!" or "~" are among them, in PCBNDX.A and PCBNDX.Z.
  int odd = 0;
  for (const UserRecord& u : board.users) odd += !std::isupper(static_cast<unsigned char>(u.UserName[0]));
  EXPECT_GE(odd, 6);
  const auto a = ReadAll(dir_ / "PCBNDX.A");
  const auto z = ReadAll(dir_ / "PCBNDX.Z");
  // An entry has two bytes before the name, so offset 2 is the first character of the first name.
  EXPECT_EQ(a.at(2), '!') << "sorted: punctuation and digits before the A names";
  EXPECT_NE(std::search(z.begin(), z.end(), std::begin("~FIDO~"), std::end("~FIDO~") - 1), z.end());
}

TEST_F(BoardBuilderTest, EmptyBoardHasTheDirectoryAndNoUsers) {
  // No users still means a valid USERS.INF: the application directory must be readable and name
  // TALTU.
  WriteBoard(dir_.Path(), BoardOptions{0, 1});
  EXPECT_TRUE(ReadAll(dir_ / "USERS").empty());
  OpenFiles(dir_.Path());
  EXPECT_TRUE(FindTaltu());
  EXPECT_EQ(RecordCount(board_.users), 0);
}

TEST_F(BoardBuilderTest, WritingOverAnOldBoardRemovesItsUnusedIndexFiles) {
  // Leftovers of an earlier board: one character after the dot marks an index file, in either case
  // of the name. The longer extension and the unrelated file must survive.
  testing::WriteFile(dir_ / "PCBNDX.9", {1, 0});
  testing::WriteFile(dir_ / "pcbndx.!", {});
  testing::WriteFile(dir_ / "PCBNDX.TXT", {1});
  testing::WriteFile(dir_ / "NOTES", {1});
  WriteBoard(dir_.Path(), BoardOptions{20, 4});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PCBNDX.9"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pcbndx.!"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PCBNDX.TXT"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "NOTES"));
  // Takes the first character as the extension, which needs user 1 of this seed to begin with a
  // letter.
  EXPECT_TRUE(std::filesystem::exists(dir_ / (std::string("PCBNDX.") + MakeSampleBoard({20, 4}).users[0].UserName[0])));
}

// Runs through the shell with output discarded. Gives the exit status, or -1 when the command
// ended otherwise, which matches none of the expected codes.
int RunCommand(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BoardBuilderTest, MkboardWritesTheSameBoardAndRefusesBadArguments) {
  const std::string mkboard = std::string(TALTU_BINARY_DIR) + "/mkboard";
  if (!std::filesystem::exists(mkboard)) GTEST_SKIP() << "mkboard not built";
  const std::string out = dir_ / "board";
  ASSERT_EQ(RunCommand(mkboard + " " + out + " --users 120 --seed 9"), 0);
  for (const BoardFile& f : EncodeBoard(MakeSampleBoard({120, 9}))) {
    EXPECT_EQ(ReadAll(out + "/" + f.name), f.bytes) << f.name;
  }
  // Each gives exit status 2. 65536 and 4294967296 are one past the largest user count and seed,
  // which the run further down accepts.
  for (const char* args : {"", " --users", " x --users 65536", " x --users -1", " x --users 1e3",
                           " x --seed", " x --bogus", " x y", " x --seed 4294967296"}) {
    EXPECT_EQ(RunCommand(mkboard + args), 2) << args;
  }
  EXPECT_EQ(RunCommand(mkboard + " " + out + " --users 0 --force"), 0);
  EXPECT_EQ(RunCommand(mkboard + " " + out + " --users 65535 --seed 4294967295 --force"), 0);
  // Each USERS record takes 400 bytes, so 65535 users make 26214000.
  EXPECT_EQ(std::filesystem::file_size(out + "/USERS"), 65535u * 400u);
}

// One mistyped path must not destroy a real board: any file of a board in DIR, in any
// case, makes mkboard refuse and change nothing; --force replaces the board.
TEST_F(BoardBuilderTest, MkboardNeverOverwritesABoardWithoutForce) {
  const std::string mkboard = std::string(TALTU_BINARY_DIR) + "/mkboard";
  if (!std::filesystem::exists(mkboard)) GTEST_SKIP() << "mkboard not built";
  const std::string out = dir_ / "board";
  ASSERT_EQ(RunCommand(mkboard + " " + out + " --users 30 --seed 2"), 0);
  // A file that is no part of a board: it must survive both the refusals and the forced overwrite.
  testing::WriteFile(out + "/NOTES", {7});
  // Names and contents of the whole directory, so that added, removed and altered files all show.
  std::map<std::string, testing::Bytes> before;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    before[entry.path().filename().string()] = ReadAll(entry.path().string());
  }
  EXPECT_EQ(RunCommand(mkboard + " " + out + " --users 5"), 3);
  EXPECT_EQ(RunCommand(mkboard + " " + out + "/"), 3);
  std::map<std::string, testing::Bytes> after;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    after[entry.path().filename().string()] = ReadAll(entry.path().string());
  }
  EXPECT_EQ(after, before) << "nothing changed, nothing removed";

  ASSERT_EQ(RunCommand(mkboard + " " + out + " --users 5 --force"), 0);
  // The command gave no seed, so this also fixes the default seed as 1.
  for (const BoardFile& f : EncodeBoard(MakeSampleBoard({5, 1}))) {
    EXPECT_EQ(ReadAll(out + "/" + f.name), f.bytes) << f.name;
  }
  EXPECT_EQ(ExistingBoardFiles(out).size(), EncodeBoard(MakeSampleBoard({5, 1})).size())
      << "the old board's other index files are gone";
  EXPECT_TRUE(std::filesystem::exists(out + "/NOTES"));

  // Each kind of board file alone, in any case, is enough; other files are not.
  for (const char* name : {"users", "Users.Inf", "pcbndx.q", "PCBNDX.TXT", "NOTES"}) {
    const std::string one = dir_ / (std::string("one-") + name);
    std::filesystem::create_directories(one);
    testing::WriteFile(one + "/" + name, {1});
    // PCBNDX.TXT stops mkboard although WriteBoard leaves such a file alone: the guard is wider
    // than the removal.
    const bool board = std::string_view(name) != "NOTES";
    EXPECT_EQ(RunCommand(mkboard + " " + one + " --users 2"), board ? 3 : 0) << name;
    EXPECT_EQ(ReadAll(one + "/" + name), testing::Bytes{1}) << name;
  }
  // A directory that does not exist gives an empty list, not an error.
  EXPECT_EQ(ExistingBoardFiles(dir_ / "none"), std::vector<std::string>{});
}

}  // namespace
}  // namespace taltu
