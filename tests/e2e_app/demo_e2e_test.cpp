// make demo's script in a real terminal, on a build directory of its own: the sample
// board kept with its journal, or, with --reset, written afresh and its journal gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_driver.h"

namespace taltu::testing {
namespace {

using e2e::TmuxSession;
namespace fs = std::filesystem;

const std::string kDemo = std::string(TALTU_SOURCE_DIR) + "/tools/demo.sh";
const std::string kMkboard = std::string(TALTU_BINARY_DIR) + "/mkboard";

int RunQuietly(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DemoInTmux, ResetWritesAFreshBoardAndRemovesItsJournal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir scratch("taltu-demo");
  // A build directory as demo.sh sees one: the program, the maker and board/.
  const std::string build = scratch.MakeDir("build");
  fs::create_symlink(TALTUCHK_PATH, build + "/taltuchk");
  fs::create_symlink(kMkboard, build + "/mkboard");
  const std::string board = build + "/board";
  ASSERT_EQ(RunQuietly(kMkboard + " " + scratch / "fresh"), 0);
  const Bytes fresh = ReadAll(scratch / "fresh/USERS.INF");

  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "make demo-reset" : "make demo");
    // A board used before: a byte changed, its journal and a file of the operator's
    // own. For the reset, a second journal name in another case goes too (the program
    // takes the name in any case).
    ASSERT_EQ(RunQuietly(kMkboard + " " + board + " --force"), 0);
    Bytes used = fresh;
    used.back() ^= 0x55;
    WriteFile(board + "/USERS.INF", used);
    scratch.Write("build/board/TALTUCHK.LOG", "{}\n");
    if (reset) scratch.Write("build/board/taltuchk.log", "{}\n");
    scratch.Write("build/board/NOTES", "mine\n");

    std::vector<std::string> argv{"bash", kDemo, build};
    if (reset) argv.push_back("--reset");
    TmuxSession s(argv);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.WaitForText("(press any key to proceed)")) << s.Capture();
    EXPECT_EQ(ReadAll(board + "/USERS.INF"), reset ? fresh : used);
    EXPECT_EQ(fs::exists(board + "/TALTUCHK.LOG"), !reset);
    EXPECT_FALSE(fs::exists(board + "/taltuchk.log"));
    EXPECT_TRUE(fs::exists(board + "/NOTES"));
    s.SendText("x");
    ASSERT_TRUE(s.WaitForText("Record 1 of 250")) << s.Capture();
    s.SendKeys({"Escape"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();
    const std::string kept = "The sample board already in " + board + " was used";
    if (!reset) {
      EXPECT_TRUE(s.WaitForText(kept)) << s.Capture();
    } else {
      EXPECT_EQ(s.Capture().find(kept), std::string::npos) << s.Capture();
    }
  }
}

}  // namespace
}  // namespace taltu::testing
