// Board files that are one another (a symbolic or hard link): refused before the
// banner, or, for a link put in place while the banner waits, before anything is
// written; USERS and USERS.INF stay as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "app/exit_codes.h"
#include "userbase/board.h"
#include "tests/app/app_fixture.h"

namespace taltu::testing {
namespace {

namespace fs = std::filesystem;

class LinkedFiles : public AppTest {
 protected:
  // name becomes a link to target (both in the board's directory), in place of any
  // file of that name in whatever case.
  void Link(const std::string& name, const std::string& target, bool hard) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::remove(dir / name);
    fs::remove(dir / upper);
    if (hard) {
      fs::create_hard_link(dir / target, dir / name);
    } else {
      fs::create_symlink(dir / target, dir / name);
    }
  }
};

TEST_F(LinkedFiles, AreRefusedBeforeTheBannerWithNothingWritten) {
  struct Case {
    const char* name;
    const char* target;
    bool hard;
    const char* message;
  } cases[] = {
      {"USERS.INF", "USERS", false, "USERS.INF is the same file as USERS"},
      {"USERS.INF", "USERS", true, "USERS.INF is the same file as USERS"},
      {"PCBNDX.Q", "USERS", false, "The index file PCBNDX.Q is the same file as USERS;"},
      {"PCBNDX.Q", "USERS", true, "The index file PCBNDX.Q is the same file as USERS;"},
      {"PCBNDX.$", "USERS.INF", true, "The index file PCBNDX.$ is the same file as USERS.INF;"},
      {"pcbndx.k", "USERS", false, "The index file PCBNDX.K is the same file as USERS;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << (c.hard ? " hard-linked" : " symlinked") << " to " << c.target);
    FreshTypicalBoard();
    Link(c.name, c.target, c.hard);
    const auto users = Users();
    const auto inf = Inf();

    EXPECT_EQ(Run(Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc})), kExitSameFile);
    EXPECT_NE(backend.lineOutput.find(c.message), std::string::npos) << backend.lineOutput;
    EXPECT_TRUE(frames.empty()) << "the banner was shown";
    EXPECT_EQ(Users(), users);
    EXPECT_EQ(Inf(), inf);
  }
}

TEST_F(LinkedFiles, LinkMadeWhileTheBannerWaitsIsRefusedBeforeAnyWrite) {
  Write(TypicalBoard());
  backend.Feed({' '});
  for (KeyCode k : Seq({"150", KeyEnter, "Y", KeyEnter, KeyEsc})) backend.Feed({k});
  bool linked = false;
  backend.onKeyWait = [&] {
    if (!linked) Link("USERS.INF", "USERS", false);
    linked = true;
  };
  EXPECT_EQ(RunProgram({dir.string()}, backend), kExitSameFile);
  EXPECT_EQ(Users(), usersBefore);
  EXPECT_NE(ScreenRowText(2).find("USERS.INF is the same file as USERS"), std::string::npos)
      << ScreenRowText(2);
}

// Distinct files, a missing index file among them, pass.
TEST_F(LinkedFiles, DistinctFilesRunAsUsual) {
  Write(TypicalBoard());
  EXPECT_EQ(Run({KeyEsc}), 0);
}

}  // namespace
}  // namespace taltu::testing
