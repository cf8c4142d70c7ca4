// The board's files where a real installation keeps them: named by the board's
// configuration (with --drive for its DOS drives) or by --inf and --index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/board_location.h"
#include "app/board_places.h"
#include "app/command_line.h"
#include "tests/app/app_fixture.h"
#include "userbase/board.h"

namespace taltu::testing {
namespace {

namespace fs = std::filesystem;

// C: is <dir>/c, D: is <dir>/d. USERS in C:\PCB\MAIN, the index files in
// C:\PCB\MAIN\NDX, USERS.INF on D:, the configuration in C:\PCB.
class BoardPlacesTest : public AppTest {
 protected:
  // Writes the whole board into one directory, flat, and then moves its files apart to the places
  // the configuration names. A run that still looked for USERS.INF or the index files beside USERS
  // would find nothing there.
  void SetUp() override {
    AppTest::SetUp();
    main = dir / "c/PCB/MAIN";
    config = dir / "c/PCB/PCBOARD.DAT";
    SampleBoard b = TypicalBoard();
    // Users count from 1 and the vector from 0, so users[3] is user 4, the number InfHeadOf and
    // SetInfHead take. The name is set before WriteBoard, so that the index files written with the
    // board lead a search for 1ST to this user.
    SetText(b.users[3].UserName, "1ST CALLER");
    InfUserHead head = InfHeadOf(b, 4);  // the USERS.INF record names the user too
    head.InfUserName = b.users[3].UserName;
    SetInfHead(b, 4, head);
    WriteBoard((dir / "flat").string(), b);
    board = b;
    fs::create_directories(main / "NDX");
    fs::create_directories(dir / "d/INF");
    fs::rename(dir / "flat/USERS", main / "USERS");
    fs::rename(dir / "flat/USERS.INF", dir / "d/INF/USERS.INF");
    // Whatever the two renames left in flat is taken for an index file. The loop has to stay
    // behind them, or it would carry USERS and USERS.INF into NDX as well.
    for (const auto& entry : fs::directory_iterator(dir / "flat")) {
      fs::rename(entry.path(), main / "NDX" / entry.path().filename());
    }
    infBefore = ReadAll(dir / "d/INF/USERS.INF");
    WriteConfig({});
  }
  // A configuration of 219 CR LF lines; lines 28, 29, 180 and 219 as a real board has
  // them unless given.
  void WriteConfig(std::vector<std::pair<std::size_t, std::string>> set, std::size_t count = 219) {
    std::vector<std::string> lines(count);
    for (std::size_t k = 1; k <= count; ++k) lines[k - 1] = std::to_string(k);
    const std::pair<std::size_t, std::string> real[] = {{28, "C:\\PCB\\MAIN\\NDX\\"},
                                                         {29, "C:\\PCB\\MAIN\\USERS"},
                                                         {180, "D:\\INF\\USERS.INF"},
                                                         {219, "0"}};
    for (const auto& [k, text] : real) {
      if (k <= count) lines[k - 1] = text;
    }
    // The caller's lines go in last and so replace the real ones. Their numbers are not compared
    // with count here; each must lie between 1 and count.
    for (const auto& [k, text] : set) lines[k - 1] = text;
    // Binary mode keeps the CR LF pairs as written, and trunc drops what an earlier call left, so
    // one test can rewrite the configuration between runs.
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << "\r\n";
  }

  std::vector<std::string> ConfigArgs() const {
    // The second drive letter is given in lower case while the configuration writes D:, so these
    // runs also need the mapping to ignore case.
    return {"--config", config.string(), "--drive", "C=" + (dir / "c").string(), "--drive",
            "d=" + (dir / "d").string()};
  }

  struct Refusal {
    int code;
    std::string err;
  };
  // Calls RunProgram directly and feeds no key, since a refusal has to come before the program
  // waits for one. The code is kept first because the captured text is complete only after the
  // run.
  Refusal RunRefused(std::vector<std::string> args) {
    ::testing::internal::CaptureStderr();
    const int code = RunProgram(std::move(args), backend);
    return {code, ::testing::internal::GetCapturedStderr()};
  }

  fs::path main;
  fs::path config;
};

TEST_F(BoardPlacesTest, ConfigurationAndDrivesFindEveryFileWithoutAPath) {
  // Find User through C:\PCB\MAIN\NDX, then a confirmed change into D:\INF\USERS.INF.
  EXPECT_EQ(Run(Seq({KeyAltF, "1ST", KeyEnter, "150", KeyEnter, "Y", KeyEnter, KeyEsc}),
                ConfigArgs()),
            0);
  EXPECT_EQ(ErrorTones(), 0);
  EXPECT_NE(FrameRow(-1, 14).find("Record 4 of 12"), std::string::npos) << FrameRow(-1, 14);
  // The value is eight characters wide from screen column 65. It comes from USERS.INF, not USERS,
  // so 400 proves that the file on D: was opened.
  EXPECT_EQ(FrameRow(-1, 11).substr(64, 8), "     400") << "user 4's messages read, from D:";
  EXPECT_EQ(TimeBankOf(board, 4).BalanceMinutes, 40);
  // Record numbers count from 1 and records are 128 bytes long, with the slice 40 bytes into each.
  // The balance is the 16-bit number in slice bytes 3 and 4, low byte first, so 150 sits entirely
  // in byte 3.
  const std::size_t pos = InfDataStartOf(board) +
                          static_cast<std::size_t>(board.users[3].InfRecordNumber - 1) * 128 + 40;
  const auto after = ReadAll(dir / "d/INF/USERS.INF");
  EXPECT_EQ(after[pos + 3], 150);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i != pos + 3 && i != pos + 4) {
      ASSERT_EQ(after[i], infBefore[i]) << "byte " << i;
    }
  }
}

TEST_F(BoardPlacesTest, OptionsOverrideTheDerivedPlacesAndTheConfiguration) {
  // --inf and --index beside a PATH, no configuration.
  EXPECT_EQ(Run(Seq({KeyAltF, "1ST", KeyEnter, KeyEsc}),
                {"--inf", (dir / "d/INF/USERS.INF").string(), "--index", (main / "NDX/").string(),
                 main.string()}),
            0);
  EXPECT_NE(FrameRow(-1, 14).find("Record 4 of 12"), std::string::npos);
  // The directory was given with a trailing slash, yet the prefix has a single one before PCBNDX.
  EXPECT_EQ(session->board.paths.indexPrefix, (main / "NDX/PCBNDX.").string());
  EXPECT_EQ(session->board.paths.inf, (dir / "d/INF/USERS.INF").string());

  // A configuration whose lines are wrong for every place, all given otherwise; and a
  // PATH in place of line 29.
  WriteConfig({{28, "Q:\\NONE"}, {29, "Q:\\NONE"}, {180, ""}});
  NewConsole();
  std::vector<std::string> args = {"--config", config.string(), "--inf",
                                   (dir / "d/INF/USERS.INF").string(), "--index",
                                   (main / "NDX").string(), (main / "USERS").string()};
  EXPECT_EQ(Run(Seq({KeyEsc}), args), 0);
  EXPECT_EQ(session->board.paths.users, (main / "USERS").string());
}

TEST_F(BoardPlacesTest, EveryRefusalNamesTheFileOrLine) {
  const std::string cfg = config.string();
  struct Case {
    std::vector<std::pair<std::size_t, std::string>> lines;
    std::size_t count;
    std::vector<std::string> extra;  // options added after the usual ones
    int code;
    std::string err;
  } cases[] = {
      {{}, 100, {}, 127,
       "line 219 of " + cfg + " (whether USERS is encrypted): the file has 100 lines, no line 219"},
      {{{219, "YES"}}, 219, {}, 127,
       "line 219 of " + cfg + " (whether USERS is encrypted): 'YES' is neither -1 (encrypted) nor 0"},
      {{{29, "  "}}, 219, {}, 127, "line 29 of " + cfg + " (the USERS file): the line is empty"},
      {{{180, "E:\\INF\\USERS.INF"}}, 219, {}, 127,
       "line 180 of " + cfg + " (the USERS.INF file, E:\\INF\\USERS.INF): drive E: has no "
       "mapping; give --drive E=DIRECTORY"},
      {{{28, "\\PCB\\NDX"}}, 219, {}, 127,
       "line 28 of " + cfg + " (the index directory, \\PCB\\NDX): '\\PCB\\NDX' does not begin "
       "with a drive letter (C:\\...)"},
      {{{29, "C:\\PCB\\MAIN\\NOUSERS"}}, 219, {}, 127,
       "the USERS file " + (main / "NOUSERS").string() + " (line 29 of " + cfg +
           ", C:\\PCB\\MAIN\\NOUSERS) was not found"},
      {{{180, "D:\\INF\\NONE.INF"}}, 219, {}, 127,
       "the USERS.INF file " + (dir / "d/INF/NONE.INF").string() + " (line 180 of " + cfg +
           ", D:\\INF\\NONE.INF) was not found"},
      {{}, 219, {"--inf", (dir / "d/INF").string()}, 127,
       "the USERS.INF file " + (dir / "d/INF").string() + " (--inf) is a directory"},
      {{}, 219, {"--index", (main / "USERS").string()}, 127,
       "the index directory " + (main / "USERS").string() + " (--index) is not a directory"},
      {{{29, "C:\\" + std::string(70, 'L') + "\\USERS"}}, 219, {}, 127,
       "the USERS file " + (dir / "c").string() + "/" + std::string(70, 'L') + "/USERS (line 29 of " +
           cfg + ", C:\\" + std::string(70, 'L') + "\\USERS) does not fit: its path has"},
      {{{219, "-1"}, {29, ""}}, 219, {}, 69,
       std::string(kEncryptedUsersText) + " (line 219 of " + cfg + ")\n"},
  };
  for (const Case& c : cases) {
    WriteConfig(c.lines, c.count);
    std::vector<std::string> args = ConfigArgs();
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // A fresh backend for each case, so that the check on lineOutput sees this run's text alone.
    backend = ScriptedBackend{};
    const Refusal run = RunRefused(args);
    EXPECT_EQ(run.code, c.code) << c.err;
    // rfind from position 0 tests that the text starts so. The rest is left open, as for the path
    // that does not fit, where the length that follows depends on the temporary directory.
    EXPECT_EQ(run.err.rfind("taltuchk: " + c.err, 0), 0u) << run.err;
    EXPECT_EQ(backend.lineOutput, "") << c.err;
  }
  EXPECT_EQ(ReadAll(dir / "d/INF/USERS.INF"), infBefore);

  // No mapping for C: at all, and a configuration that is not there.
  WriteConfig({});
  EXPECT_EQ(RunRefused({"--config", cfg}).err,
            "taltuchk: line 29 of " + cfg + " (the USERS file, C:\\PCB\\MAIN\\USERS): drive C: "
            "has no mapping; give --drive C=DIRECTORY\n");
  // A PATH is given here as well, and it does not make up for a configuration that cannot be read.
  const Refusal missing = RunRefused({"--config", (dir / "NONE.DAT").string(), main.string()});
  EXPECT_EQ(missing.code, 127);
  EXPECT_EQ(missing.err, "taltuchk: cannot read the board configuration " + (dir / "NONE.DAT").string() +
                             ": No such file or directory\n");
}

TEST_F(BoardPlacesTest, IndexFileNamesMustFit) {
  // The index file names are the directory, "/PCBNDX." and a letter: 79 at most.
  const std::string base = dir.string() + "/";
  // "/PCBNDX." and the letter take 9 characters, so the directory may have 70: the prefix is then
  // 78 long and a whole name 79. One more n makes 80. The base must itself be no longer than 70,
  // or the subtraction wraps round.
  const std::string fits = base + std::string(79 - 9 - base.size(), 'n');
  const std::string over = fits + "n";
  // Both directories exist, so the length of the names is the one thing that sets the two runs
  // apart.
  fs::create_directories(fits);
  fs::create_directories(over);
  const std::string inf = (dir / "d/INF/USERS.INF").string();
  EXPECT_EQ(Run(Seq({KeyEsc}), {"--index", fits, "--inf", inf, (main / "USERS").string()}), 0);
  EXPECT_EQ(session->board.paths.indexPrefix.Length(), 78u);
  const Refusal run = RunRefused({"--index", over, "--inf", inf, (main / "USERS").string()});
  EXPECT_EQ(run.code, 127);
  EXPECT_NE(run.err.find("the names of its index files have 80 characters, at most 79 fit"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace taltu::testing
