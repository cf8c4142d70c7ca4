// Locate's scan of the users, read a block at a time, against the same scan reading each
// user's record as LoadUser reads it (what it does under a fault injector): the same
// user stopped at, loaded the same, the same file operations counted, and the same
// report where a user cannot be loaded; over blocks' edges, users without a USERS.INF
// record or with one past the end of the file or out of reach, and USERS cut short.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "platform/process.h"
#include "tests/support/exit_code.h"
#include "tests/support/file_test_hooks.h"
#include "tests/userbase/userbase_fixture.h"
#include "tools/board_builder.h"
#include "userbase/fixed_text.h"
#include "userbase/users_scan.h"

namespace taltu::testing {
namespace {

struct Outcome {
  int code = -1;
  std::string report;
  bool found = false;
  std::uint16_t number = 0;
  std::optional<std::array<std::uint8_t, kUserRecordSize>> record;
  std::array<std::uint8_t, kInfUserHeadSize> head{};
  std::int32_t bankPos = -1;
  std::array<std::uint8_t, kTimeBankRecordSize> bank{};
  std::array<std::uint64_t, kFileOpKinds> operations{};

  bool operator==(const Outcome&) const = default;
};

class UsersScanTest : public BoardFilesTest {
 protected:
  UsersScanTest() : board(MakeSampleBoard({700, 3})) {}

  // The scan of the board as written, by blocks or user by user; before it, beforeScan
  // (with the files open and USERS's size taken).
  Outcome Scan(bool userByUser, std::string_view text, std::uint16_t after,
               const std::function<void()>& beforeScan = {}) {
    WriteBoard(dir_.Path(), board);
    OpenFiles(dir_.Path());
    EXPECT_TRUE(FindTaltu());
    RecordCount(board_.users);
    if (beforeScan) beforeScan();
    Outcome outcome;
    std::optional<ScopedFileFaultInjector> passing;
    if (userByUser) passing.emplace([](FileOp, const std::string&) { return 0; });
    const FileOperationCounts counts;
    ProgramExit exit;
    TextScanStop stop;
    outcome.code = ExitCodeOf([&] { stop = ScanUsersForText(board_, SearchOfUsersFields(text), after); }, &exit);
    for (std::size_t op = 0; op < kFileOpKinds; ++op) outcome.operations[op] = counts.Of(static_cast<FileOp>(op));
    outcome.report = exit.stdoutReport + exit.stderrReport;
    outcome.found = stop.found;
    outcome.number = stop.number;
    if (stop.user) {
      outcome.record = stop.user->record.Raw;
      outcome.head = EncodeInfUserHead(stop.user->head);
      outcome.bankPos = stop.user->bankPos;
      outcome.bank = EncodeTimeBankRecord(stop.user->bank);
      EXPECT_EQ(stop.user->number, stop.number);
    }
    CloseFiles();
    return outcome;
  }

  // The same outcome both ways; the block scan's is given.
  Outcome ExpectSameBothWays(std::string_view text, std::uint16_t after, const std::function<void()>& beforeScan = {}) {
    const Outcome blocks = Scan(false, text, after, beforeScan);
    const Outcome byUser = Scan(true, text, after, beforeScan);
    EXPECT_EQ(blocks, byUser) << "text " << text << " after " << after << ": found " << blocks.found << "/"
                              << byUser.found << " at " << blocks.number << "/" << byUser.number << ", exit "
                              << blocks.code << "/" << byUser.code << " " << blocks.report << "/" << byUser.report;
    return blocks;
  }

  TempDir dir_{"scan"};
  SampleBoard board;
};

TEST_F(UsersScanTest, BlocksStopWhereUserByUserStopsAndLoadTheSame) {
  const std::int32_t infRecords = static_cast<std::int32_t>(board.infRecords.size()) / board.header.InfRecordSize;
  SetText(board.users[325].UserName, "QZ AT THE END OF A BLOCK");     // user 326, the first block's last
  SetText(board.users[326].Comment2, "THE NEXT BLOCK'S FIRST USER QZ");  // user 327, the field's last bytes
  SetText(board.users[399].City, "QZVILLE");
  board.users[4].InfRecordNumber = 0;
  board.users[5].InfRecordNumber = -7;
  board.users[450].InfRecordNumber = infRecords;  // the last record, wholly inside
  SetText(board.users[699].HomeVoicePhone, "555-QZ");  // the last user
  // Across two fields' meeting, and in the password: nobody has it.
  SetText(board.users[10].UserName, "ABCDEFGHIJKLMNOPRSTUVWYXK");
  SetText(board.users[10].City, "YW");
  SetText(board.users[11].Password, "XKYW");

  struct Case {
    const char* text;
    std::uint16_t after;
    bool found;
    std::uint16_t number;
  } cases[] = {
      {"qz", 0, true, 326},     {"QZ", 326, true, 327},  {"QZ", 327, true, 400},
      {"QZV", 0, true, 400},    {"QZ", 400, true, 700},  {"QZ", 699, true, 700},
      {"XKYW", 0, false, 700},  {"QZ", 700, false, 700}, {"NOBODY HAS THIS", 325, false, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(c.after));
    const Outcome outcome = ExpectSameBothWays(c.text, c.after);
    EXPECT_EQ(outcome.code, -1) << outcome.report;
    EXPECT_EQ(outcome.found, c.found);
    EXPECT_EQ(outcome.number, c.number);
    EXPECT_EQ(outcome.record.has_value(), c.after < 700);
    EXPECT_EQ(outcome.bankPos, -1) << "no USERS.INF part for a scan";
  }

  // User 400's USERS.INF record past the end of the file as its size was taken, and in
  // it by the time it is read: loaded with its USERS.INF part.
  board.users[399].InfRecordNumber = infRecords + 1;
  const Outcome outcome = ExpectSameBothWays("QZV", 0, [&] {
    RecordCount(board_.inf);
    SampleBoard longer = board;
    Append(longer.infRecords, Bytes(static_cast<std::size_t>(board.header.InfRecordSize), 0x41));
    for (const BoardFile& file : EncodeBoard(longer)) {
      if (file.name == "USERS.INF") WriteFile(dir_ / "USERS.INF", file.bytes);
    }
  });
  EXPECT_TRUE(outcome.found);
  EXPECT_EQ(outcome.number, 400);
  EXPECT_GE(outcome.bankPos, 0);
}

TEST_F(UsersScanTest, AUserThatCannotBeLoadedEndsBothWithTheSameReport) {
  const std::int32_t kept400 = board.users[399].InfRecordNumber, kept500 = board.users[499].InfRecordNumber;
  // USERS.INF record numbers too high for file positions: run-time error 100 at user 500.
  board.users[499].InfRecordNumber = std::numeric_limits<std::int32_t>::max();
  Outcome outcome = ExpectSameBothWays("NOBODY HAS THIS", 0);
  EXPECT_EQ(outcome.code, kErrShortRead);
  EXPECT_NE(outcome.report.find("beyond the 2 GiB"), std::string::npos) << outcome.report;
  board.users[499].InfRecordNumber = kept500;

  // A USERS.INF record past the end of the file: its read reports it, at user 400.
  board.users[399].InfRecordNumber = static_cast<std::int32_t>(board.infRecords.size()) / board.header.InfRecordSize + 3;
  outcome = ExpectSameBothWays("NOBODY HAS THIS", 0);
  EXPECT_EQ(outcome.code, kErrShortRead);
  EXPECT_NE(outcome.report.find("USERS.INF\" at byte"), std::string::npos) << outcome.report;
  board.users[399].InfRecordNumber = kept400;

  // USERS cut short in user 400's record after its size was taken: the blocks come back
  // short, and user 400's read reports the end of the file.
  const std::string users = dir_ / "USERS";
  outcome = ExpectSameBothWays("NOBODY HAS THIS", 0, [&] { std::filesystem::resize_file(users, 399 * 400 + 100); });
  EXPECT_EQ(outcome.code, kErrShortRead);
  EXPECT_NE(outcome.report.find("at byte 159600: got only 100 bytes"), std::string::npos) << outcome.report;
}

// Another process keeps cutting USERS short in user 400's record and writing the rest
// back while the scan reads it: every scan ends at the last user of the file as it found
// its size, with nobody found and that user as written, or with the end of USERS
// reported; never with a user made of a block that came back short.
TEST_F(UsersScanTest, AScanBesideAProcessCuttingUsersShortEndsAtItsEndOrReportsIt) {
  WriteBoard(dir_.Path(), board);
  const std::string users = dir_ / "USERS";
  const Bytes whole = ReadAll(users);
  constexpr std::size_t kCut = 399 * 400 + 100;
  const pid_t cutter = ::fork();
  ASSERT_GE(cutter, 0);
  if (cutter == 0) {
    const int fd = ::open(users.c_str(), O_WRONLY | O_CLOEXEC);
    while (fd >= 0 && ::getppid() != 1 && ::ftruncate(fd, kCut) == 0 &&
           ::pwrite(fd, whole.data() + kCut, whole.size() - kCut, kCut) == static_cast<ssize_t>(whole.size() - kCut)) {
    }
    ::_exit(1);
  }
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } stopCutter{cutter};
  std::map<std::string, int> endings;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    OpenFiles(dir_.Path());
    ASSERT_TRUE(FindTaltu());
    ProgramExit exit;
    TextScanStop stop;
    const int code =
        ExitCodeOf([&] { stop = ScanUsersForText(board_, SearchOfUsersFields("NOBODY HAS THIS"), 0); }, &exit);
    CloseFiles();
    if (code == -1) {
      EXPECT_FALSE(stop.found);
      // The size may be taken while the rest is written back, a page at a time.
      ASSERT_TRUE(stop.number >= 399 && stop.number <= 700) << stop.number;
      ASSERT_TRUE(stop.user.has_value());
      const auto at = whole.begin() + static_cast<std::ptrdiff_t>(stop.number - 1u) * 400;
      EXPECT_TRUE(std::equal(at, at + 400, stop.user->record.Raw.begin())) << "the last user as written";
      ++endings[stop.number == 700 ? "the whole file" : "the file cut short"];
    } else {
      EXPECT_EQ(code, kErrShortRead);
      EXPECT_NE(exit.stderrReport.find("USERS\" at byte "), std::string::npos) << exit.stderrReport;
      EXPECT_NE(exit.stderrReport.find("(end of file)"), std::string::npos) << exit.stderrReport;
      ++endings["the end reported"];
    }
  }
  std::string seen;
  for (const auto& [ending, rounds] : endings) seen += " " + ending + ": " + std::to_string(rounds);
  EXPECT_LT(endings["the whole file"], 300) << "the cuts fell among the scans;" << seen;
}

}  // namespace
}  // namespace taltu::testing
