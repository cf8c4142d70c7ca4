// Options after PATH count as options before it, "--" ends them, and a second PATH is
// refused: on the screen (through the scripted console) and on the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"

namespace taltu::testing {
namespace {

// Runs the program with its options before, between and after PATH and checks the exit code, the
// output and the board's files. Screen runs go through the fixture's Run and are judged by the
// captured frames; shell commands go through Taltu, which starts the real binary as its own
// process. Tests that expect a refusal also compare USERS.INF with its earlier bytes or look for
// the journal, so a refusal that came after a write would fail. Each test writes its board before
// the first run.
class OptionsAnywhere : public AppTest {
 protected:
  // Searches every captured frame, not just the last, so a message that a later key cleared still
  // counts; the text must lie within one frame.
  bool Shown(const std::string& text) const {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
  }
  ProcessRun Taltu(std::vector<std::string> args) {
    args.insert(args.begin(), ProgramBinary());
    return RunProcess(args, scratch.Path());
  }
  // Working directory of the child processes, apart from the board in dir, so the board is reached
  // through the PATH given.
  TempDir scratch{"taltu-out"};
};

// An -r after PATH opens read-only: the change is refused and nothing is written.
TEST_F(OptionsAnywhere, ReadOnlyAfterThePathRefusesTheSave) {
  Write(TypicalBoard());
  EXPECT_EQ(Run(Seq({"150", KeyEnter, "Y", KeyEnter, " ", KeyEsc}), {dir.string(), "-r"}), 0);
  EXPECT_TRUE(Shown("( Read-only )"));
  EXPECT_TRUE(Shown("TaltuChk was started with --read-only."));
  EXPECT_EQ(Inf(), infBefore);
  EXPECT_FALSE(std::filesystem::exists(dir / "TALTUCHK.LOG"));

  // The screen run left the board as it was, so user 1 still has 10 minutes and the line reads 10
  // -> 99.
  const ProcessRun set = Taltu({dir.string(), "--set", "1=99", "-r"});
  EXPECT_EQ(set.code, 1);
  EXPECT_NE(set.out.find(": 10 -> 99 refused: started with --read-only; nothing written"), std::string::npos)
      << set.out;
  EXPECT_EQ(Inf(), infBefore);
  EXPECT_FALSE(std::filesystem::exists(dir / "TALTUCHK.LOG"));
}

TEST_F(OptionsAnywhere, ShellCommandsTakeTheirOptionsAfterThePath) {
  Write(TypicalBoard(4));
  const ProcessRun before = Taltu({"--list", "--csv", dir.string()});
  const ProcessRun after = Taltu({dir.string(), "--list", "--csv"});
  const ProcessRun between = Taltu({"--list", dir.string(), "--csv", "--min=20"});
  ASSERT_EQ(before.code, 0) << before.err;
  EXPECT_EQ(before.out.rfind("record,name,city,", 0), 0u) << before.out;
  // A header and four users make five line ends.
  EXPECT_EQ(std::count(before.out.begin(), before.out.end(), '\n'), 5) << before.out;
  EXPECT_EQ(after.code, 0);
  EXPECT_EQ(after.out, before.out);
  EXPECT_EQ(after.err, "");
  // Users 2 to 4 have 20 minutes or more: the header and three rows.
  EXPECT_EQ(between.code, 0);
  EXPECT_EQ(std::count(between.out.begin(), between.out.end(), '\n'), 4) << between.out;
}

// A board directory whose name begins with '-' is reached behind "--", and only there.
TEST_F(OptionsAnywhere, DoubleDashEndsTheOptions) {
  WriteBoard((dir / "-odd-name").string(), TypicalBoard(3));
  // The shell takes the first word after its script as $0 (the directory) and the next as $1 (the
  // program). The cd is needed because only a relative name can begin with '-'; words is pasted in
  // unquoted, so the shell splits it into arguments.
  const auto inDir = [&](const std::string& words) {
    return RunProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" " + words, dir.string(), ProgramBinary()},
                      scratch.Path());
  };
  const ProcessRun opened = inDir("--list -- -odd-name");
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_EQ(std::count(opened.out.begin(), opened.out.end(), '\n'), 4) << opened.out;
  EXPECT_EQ(opened.err, "");
  const ProcessRun unknown = inDir("--list -odd-name");
  EXPECT_EQ(unknown.code, 255);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "taltuchk: unknown option '-odd-name'; see 'taltuchk --help'\n");
}

TEST_F(OptionsAnywhere, ASecondPathIsRefused) {
  Write(TypicalBoard(3));
  // OTHER is never created, yet the message is about a second PATH, not a missing board.
  const std::string other = (dir / "OTHER").string();
  for (const auto& args : {std::vector<std::string>{dir.string(), other},
                           std::vector<std::string>{"--list", dir.string(), other},
                           std::vector<std::string>{dir.string(), "--set", "1=5", "--", other}}) {
    const ProcessRun run = Taltu(args);
    EXPECT_EQ(run.code, 255) << args.back();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "taltuchk: a second PATH '" + other + "' after '" + dir.string() +
                           "'; see 'taltuchk --help'\n");
  }
  // One check after the loop covers all three runs; the last would have set user 1 to 5.
  EXPECT_EQ(Inf(), infBefore);
  EXPECT_FALSE(std::filesystem::exists(dir / "TALTUCHK.LOG"));
}

}  // namespace
}  // namespace taltu::testing
