/*
 * Follows the program from its command line to its exit code. Most runs happen inside the test
 * process, where a ScriptedBackend feeds keys and collects output and sounds; the Binary tests
 * start the built program through a pipe and also read its standard error. DirPart, NamePart and
 * ResolveUserFiles are tested on their own too, because the names of USERS.INF and the index files
 * are derived from the USERS path. Real directories padded to an exact length try the limits of 79
 * characters for a path and 67 for its directory part.
 */
#include "app/board_location.h"
#include "app/program.h"
#include "app/session.h"
#include "app/usage.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/path_report.h"
#include "platform/process.h"
#include "tests/support/exit_code.h"
#include "tests/support/screen_frame.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typical_board.h"
#include "userbase/board.h"

namespace taltu {
namespace {

namespace fs = std::filesystem;

// Spelled out here, so a change of wording or spacing in the program makes the tests fail. Only
// the build date is asked of the program, since no fixed text could match it.
std::string UsageText() {
  return "\n"
         "                        TaltuChk v1.0\n"
         "Taltu Time Bank Audit Utility - (C) 1994 Brambleway Doorworks\n"
         "                   Compiled on " + std::string(BuildDateText()) + "\n"
         "\n" + std::string(61, '-') + "\n"
         "\n"
         "   Syntax:  TALTUCHK [d:][\\path\\]filename\n"
         "\n"
         "      where \"path\" indicates the location of your USERS file\n"
         "      and \"filename\" is the name of your USERS file\n"
         "\n"
         "      e.g.   TALTUCHK C:\\PCB\\MAIN\\USERS\n"
         "\n"
         "\n";
}

// Stands before the usage text when no USERS file is found.
const std::string kNotFound = "\nI can't find your USERS file!\n\n";
// Only the program run without arguments points on to the help.
const std::string kTryHelp = "Try 'taltuchk --help' for more.\n";

using testing::TempDir;

// What is left of a run once its backend is gone. The field sounds counts entries of every kind,
// so a single error tone adds 3 to it but 1 to errorTones.
struct ProgramRun {
  int code;
  std::string output;
  int errorTones;
  std::size_t sounds;
};

// Each run gets a new backend, so its counts start from zero. The arguments come without the
// program's name: an empty list is a start without arguments.
ProgramRun RunWith(std::vector<std::string> args) {
  ScriptedBackend backend;
  const int code = RunProgram(std::move(args), backend);
  return {code, backend.lineOutput, backend.CountTones(220, 100), backend.sounds.size()};
}

TEST(Entry, NoArgumentShowsUsageWithOneToneAndExits255) {
  const ProgramRun run = RunWith({});
  EXPECT_EQ(run.code, 255);
  EXPECT_EQ(run.output, UsageText() + kTryHelp);
  EXPECT_EQ(run.errorTones, 1);
  EXPECT_EQ(run.sounds, 3u) << "ErrorTone and nothing else";
  // Pins the centring of the title by itself, past the first newline, so that it holds even if
  // UsageText is edited together with the program.
  EXPECT_EQ(run.output.substr(1, 25), std::string(24, ' ') + "T");
}

TEST(Entry, NoUsersFileGivesNotFoundAndExits127) {
  TempDir dir{"taltu-entry"};
  dir.MakeDir("empty");
  dir.MakeDir("nested/USERS");  // USERS is itself a directory
  // A directory that holds users.inf alone still counts as one without a USERS file.
  dir.Write("other/users.inf", "x");
  // Missing files and directories, directories without a USERS file, a directory in its place and
  // the empty argument must all get the same answer.
  const std::string cases[] = {
      dir / "nothing",     dir / "none/USERS", dir / "empty",        dir / "empty\\",
      dir / "nested",      dir / "nested/",    dir.Path() + "\\other", "",
  };
  for (const auto& arg : cases) {
    const ProgramRun run = RunWith({arg});
    EXPECT_EQ(run.code, 127) << "argument " << arg;
    EXPECT_EQ(run.output, kNotFound + UsageText()) << "argument " << arg;
    EXPECT_EQ(run.errorTones, 1) << "argument " << arg;
  }
}

TEST(Entry, OneBoardPerRunAndOptionsAfterIt) {
  TempDir dir{"taltu-entry"};
  dir.Write("USERS", "x");
  // A second PATH is a wrong command line: refused before anything is looked for.
  for (const auto& args : {std::vector<std::string>{dir / "missing", dir / "USERS"},
                           std::vector<std::string>{dir / "USERS", dir / "missing", "--help"}}) {
    // No output and no sound set this refusal apart from the one for a missing file. In the second
    // row the --help at the end does not save the command line.
    const ProgramRun run = RunWith(args);
    EXPECT_EQ(run.code, 255) << args[1];
    EXPECT_EQ(run.output, "") << args[1];
    EXPECT_EQ(run.sounds, 0u) << args[1];
  }
  // An option after PATH is taken as before it.
  const ProgramRun help = RunWith({dir / "USERS", "--help"});
  EXPECT_EQ(help.code, 0);
  // The output is the help text alone: a valid PATH before the option does not start the audit.
  EXPECT_EQ(help.output, LinuxHelpText());
}

TEST(Entry, ConventionalOptions) {
  for (const char* help : {"--help", "-h"}) {
    const ProgramRun run = RunWith({help});
    EXPECT_EQ(run.code, 0) << help;
    EXPECT_EQ(run.output, LinuxHelpText()) << help;
    // Asking for help is no error, so there is no tone, unlike a start without arguments.
    EXPECT_EQ(run.sounds, 0u) << help;
  }
  const ProgramRun version = RunWith({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output, "TaltuChk v1.0\nCompiled on " + std::string(BuildDateText()) + "\n");
}

// A console whose standard output is gone: the usage text cannot be written.
class BrokenOutput : public ScriptedBackend {
 public:
  // Returning false reports a failed write, which the next test expects to end in run-time error
  // 101.
  bool WriteLineModeText(std::string_view) override { return false; }
};

TEST(Entry, RunTimeErrorReportGoesToStandardOutputWithItsCode) {
  BrokenOutput backend;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Without arguments the program goes straight to the usage text, so that write is the one that
  // fails. The report goes to the process's own standard output and not through the backend, hence
  // the capture.
  const int code = RunProgram({}, backend);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  // Only the form of the address is checked, four hexadecimal digits on each side of the colon.
  EXPECT_TRUE(std::regex_match(out, std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << out;
  EXPECT_NE(err.find("standard output"), std::string::npos) << err;
}

// A run cut off by the hang-up leaves the board's files open and a user on screen. The
// next run in the same process starts from nothing, as the first did: a --help run
// leaves no file open, and a third run over the board shows what the first showed.
TEST(Entry, ASecondRunInOneProcessStartsAsTheFirstDid) {
  TempDir dir{"taltu-entry"};
  WriteBoard(dir.Path(), testing::TypicalBoard());
  // The caller owns the Session, so its state can be examined after the run; the backend lives for
  // one run only.
  const auto runOverBoard = [&dir](std::vector<std::string>* frames, Session& session) {
    ScriptedBackend backend;
    backend.Feed({' ', KeyPgDn});  // past the banner to user 2, then the hang-up
    backend.onKeyWait = [frames] { frames->push_back(ScreenFrame()); };
    return RunProgram({dir.Path()}, backend, session);
  };
  std::vector<std::string> first, again;
  Session cutOff;
  const int firstCode = runOverBoard(&first, cutOff);
  // Guards the test itself: had the first run closed its files or not reached user 2, there would
  // be nothing for a later run to inherit.
  ASSERT_TRUE(cutOff.board.users.IsOpen() && cutOff.board.inf.IsOpen());
  ASSERT_EQ(cutOff.currentUser, 2);

  Session help;
  ScriptedBackend helpBackend;
  EXPECT_EQ(RunProgram({"--help"}, helpBackend, help), 0);
  EXPECT_FALSE(help.board.users.IsOpen());
  EXPECT_FALSE(help.board.inf.IsOpen());
  // Users count from 1, as the 2 after one PgDn shows, so 0 means that none is shown.
  EXPECT_EQ(help.currentUser, 0);
  EXPECT_EQ(help.user.bankPos, -1);
  const BoardPaths& paths = help.board.paths;
  EXPECT_TRUE(paths.users.Empty() && paths.inf.Empty() && paths.indexPrefix.Empty());

  Session next;
  // Compared with the first run's code and not with a fixed number, since the point is that both
  // runs end alike.
  EXPECT_EQ(runOverBoard(&again, next), firstCode);
  EXPECT_EQ(again, first);
}

// Works on the text alone; none of these files need exist. Slashes become backslashes, the name
// ends at its first dot and is cut to eight characters: LONGUSERSFILE.DAT gives LONGUSER, and so
// LONGUSER.INF. A dot in a directory name, as in B.1, does not end anything.
TEST(PathParts, PureTextRows) {
  struct Case {
    const char* usersPath;
    const char* dir;
    const char* name;
    const char* infPath;
    const char* indexPrefix;
  } cases[] = {
      {"C:\\PCB\\MAIN\\USERS", "C:\\PCB\\MAIN\\", "USERS", "C:\\PCB\\MAIN\\USERS.INF",
       "C:\\PCB\\MAIN\\PCBNDX."},
      {"C:\\PCB\\MAIN\\USERS.DAT", "C:\\PCB\\MAIN\\", "USERS", "C:\\PCB\\MAIN\\USERS.INF",
       "C:\\PCB\\MAIN\\PCBNDX."},
      {"C:/PCB/MAIN/USERS", "C:\\PCB\\MAIN\\", "USERS", "C:\\PCB\\MAIN\\USERS.INF",
       "C:\\PCB\\MAIN\\PCBNDX."},
      {"USERS", "", "USERS", "USERS.INF", "PCBNDX."},
      {"C:USERS", "C:", "USERS", "C:USERS.INF", "C:PCBNDX."},
      {"C:\\PCB\\LONGUSERSFILE.DAT", "C:\\PCB\\", "LONGUSER", "C:\\PCB\\LONGUSER.INF",
       "C:\\PCB\\PCBNDX."},
      {"D:\\B.1\\USERS.X.Y", "D:\\B.1\\", "USERS", "D:\\B.1\\USERS.INF", "D:\\B.1\\PCBNDX."},
      {"C:\\PCB\\", "C:\\PCB\\", "", "C:\\PCB\\.INF", "C:\\PCB\\PCBNDX."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirPart(c.usersPath), c.dir) << c.usersPath;
    EXPECT_EQ(NamePart(c.usersPath), c.name) << c.usersPath;
    // USERS.INF is built from the name without its extension, so USERS and USERS.DAT lead to the
    // same file.
    EXPECT_EQ(DirPart(c.usersPath).Str() + NamePart(c.usersPath).Str() + ".INF", c.infPath);
    EXPECT_EQ(DirPart(c.usersPath).Str() + "PCBNDX.", c.indexPrefix);
  }
  // Each slash is replaced one for one, so a doubled slash stays doubled.
  EXPECT_EQ(SlashToBackslash("a//b/c\\d"), "a\\\\b\\c\\d");
  // The directory part would have 81 characters, 80 letters and the separator. The cut to 67 loses
  // the separator, which is why longer directories are refused in a test further down.
  EXPECT_EQ(DirPart(std::string(80, 'd') + "\\USERS").Length(), 67u);
}

class ResolveUserFilesTest : public ::testing::Test {
 protected:
  // Sends console output and sounds to backend_, where the test can check that a success leaves
  // neither.
  void SetUp() override { ConInit(backend_); }

  // Resolves for one argument; the exit code when it ends the program, else -1.
  int Resolve(const std::string& arg) {
    // The CommandLine passed on is empty, so the path comes from the program arguments, which must
    // be set first. If the program is ended, the assignment does not happen and paths_ keeps its
    // earlier value, so check for -1 before reading it.
    SetProgramArgs({arg});
    return ExitCodeOf([this] { paths_ = ResolveUserFiles(CommandLine{}); });
  }

  BoardPaths paths_;
  ScriptedBackend backend_;
  TempDir dir_{"taltu-entry"};
};

TEST_F(ResolveUserFilesTest, ResolvedNamesAgainstRealFiles) {
  // One byte is enough: the place is resolved by which files exist, not by what they hold.
  dir_.Write("PCB/MAIN/USERS", "x");
  dir_.Write("PCB/MAIN/USERS.DAT", "x");
  dir_.Write("PCB/MAIN/USERS.INF", "x");
  dir_.Write("lower/users", "x");
  dir_.Write("lower/users.inf", "x");
  dir_.Write("LongUsersFile.dat", "x");
  const std::string d = dir_.Path();
  const std::string b = SlashToBackslash(d).Str();  // the directory as derived names show it
  // The USERS path keeps the argument as typed, with a backslash and USERS added for a directory.
  // The other two are derived through DirPart and so have backslashes throughout.
  struct Case {
    std::string arg;
    std::string usersPath;
    std::string infPath;
    std::string indexPrefix;
  } cases[] = {
      {d + "/PCB/MAIN/USERS", d + "/PCB/MAIN/USERS", b + "\\PCB\\MAIN\\USERS.INF",
       b + "\\PCB\\MAIN\\PCBNDX."},
      {d + "/PCB/MAIN\\", d + "/PCB/MAIN\\USERS", b + "\\PCB\\MAIN\\USERS.INF",
       b + "\\PCB\\MAIN\\PCBNDX."},
      {d + "/PCB/MAIN", d + "/PCB/MAIN\\USERS", b + "\\PCB\\MAIN\\USERS.INF",
       b + "\\PCB\\MAIN\\PCBNDX."},
      {d + "/PCB/MAIN/USERS.DAT", d + "/PCB/MAIN/USERS.DAT", b + "\\PCB\\MAIN\\USERS.INF",
       b + "\\PCB\\MAIN\\PCBNDX."},
      {b + "\\PCB\\MAIN\\USERS", b + "\\PCB\\MAIN\\USERS", b + "\\PCB\\MAIN\\USERS.INF",
       b + "\\PCB\\MAIN\\PCBNDX."},
      // A Linux-style trailing "/" gets the separator doubled, which still opens.
      {d + "/pcb/main/", d + "/pcb/main/\\USERS", b + "\\pcb\\main\\\\USERS.INF",
       b + "\\pcb\\main\\\\PCBNDX."},
      // A lower-case users file through its directory.
      {d + "/lower", d + "/lower\\USERS", b + "\\lower\\USERS.INF", b + "\\lower\\PCBNDX."},
      {d + "/LongUsersFile.dat", d + "/LongUsersFile.dat", b + "\\LongUser.INF",
       b + "\\PCBNDX."},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Resolve(c.arg), -1) << c.arg;
    EXPECT_EQ(paths_.users, c.usersPath) << c.arg;
    EXPECT_EQ(paths_.inf, c.infPath) << c.arg;
    EXPECT_EQ(paths_.indexPrefix, c.indexPrefix) << c.arg;
    // No LongUser.INF was written, so that row is checked by its text only. In the others the
    // derived name must reach the real file in spite of its backslashes and, in some rows, a
    // different letter case.
    if (c.arg.find("LongUsers") == std::string::npos) {
      EXPECT_TRUE(IsFileAt(paths_.inf.View())) << "USERS.INF reachable from " << paths_.inf;
    }
  }
  EXPECT_EQ(backend_.lineOutput, "") << "success writes nothing";
  EXPECT_TRUE(backend_.sounds.empty());
}

TEST_F(ResolveUserFilesTest, RelativeToTheCurrentDirectory) {
  dir_.Write("USERS", "x");
  const fs::path saved = fs::current_path();
  fs::current_path(dir_.Path());
  EXPECT_EQ(Resolve("USERS"), -1);
  EXPECT_EQ(paths_.users, "USERS");
  EXPECT_EQ(paths_.inf, "USERS.INF");
  EXPECT_EQ(paths_.indexPrefix, "PCBNDX.");
  EXPECT_EQ(Resolve("."), -1);
  EXPECT_EQ(paths_.users, ".\\USERS");
  EXPECT_EQ(paths_.inf, ".\\USERS.INF");
  // The current directory belongs to the whole process, so it is put back for later tests and
  // before dir_ is removed. The checks above are EXPECTs, which do not return on failure, so this
  // line is still reached.
  fs::current_path(saved);
}

TEST_F(ResolveUserFilesTest, LongArgumentIsCutAt79) {
  // Sized so that directory, slash and name make exactly 79 characters: a directory of 20 leaves
  // 58 letters for the name.
  const std::string name(79 - dir_.Path().size() - 1, 'u');
  dir_.Write(name, "x");
  // The cut falls just before "/more", which leaves the path of the file that exists.
  EXPECT_EQ(Resolve((dir_ / name) + "/more/beyond/the/cut"), -1);
  EXPECT_EQ(paths_.users, dir_ / name);
  EXPECT_EQ(paths_.users.Length(), 79u);
}

// The real program, with no terminal: line mode to a pipe.
struct BinaryRun {
  // The exit code, or -1 when the program is not built or did not end by exiting.
  int code;
  std::string out;
};

// Both strings go to the shell as they are, so the caller must quote paths in them. Standard error
// is dropped unless a file is named.
BinaryRun RunBinary(const std::string& args, const std::string& stderrTo = "/dev/null") {
  const std::string binary = std::string(TALTU_BINARY_DIR) + "/taltuchk";
  // Checked first because the shell returns 127 for a command it cannot find, the same code the
  // program gives for a missing USERS file.
  if (::access(binary.c_str(), X_OK) != 0) {
    ADD_FAILURE() << binary << " is not built";
    return {-1, {}};
  }
  const std::string command = "'" + binary + "' " + args + " </dev/null 2>" + stderrTo;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  // Reads to the end before pclose, so that long output cannot fill the pipe and leave the program
  // blocked.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Binary, RefusalsAndHelpThroughAPipe) {
  const BinaryRun none = RunBinary("");
  EXPECT_EQ(none.code, 255);
  EXPECT_EQ(none.out, UsageText() + kTryHelp);

  const BinaryRun missing = RunBinary("/nonexistent/taltu/USERS");
  EXPECT_EQ(missing.code, 127);
  EXPECT_EQ(missing.out, kNotFound + UsageText());

  // An encrypted board is refused before anything else is looked at.
  TempDir dir;
  {
    // The block around the stream closes it, so the file is complete before the program reads it.
    std::ofstream config(dir / "PCBOARD.DAT", std::ios::binary);
    // Lines end in CR LF and are empty up to the last, number 219, whose -1 is what makes the
    // board count as encrypted.
    for (int line = 1; line <= 219; ++line) config << (line == 219 ? "-1" : "") << "\r\n";
  }
  const BinaryRun encrypted = RunBinary("--config " + (dir / "PCBOARD.DAT"));
  EXPECT_EQ(encrypted.code, 69);
  EXPECT_EQ(encrypted.out, "");

  const BinaryRun help = RunBinary("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, LinuxHelpText());
}

// Beside the refusal, one line on standard error names the path tried and the reason.
TEST(Binary, NotFoundNamesThePathTriedAndTheReason) {
  TempDir dir{"taltu-entry"};
  dir.MakeDir("empty");
  dir.MakeDir("nested/USERS");
  dir.Write("plain", "x");
  // The 80 letters alone pass the limit, however short the temporary directory is.
  const std::string longPath = dir.Path() + "/" + std::string(80, 'd') + "/USERS";
  const std::string hint =
      ": the path is longer than 79 characters; start the program from the board's directory with a shorter path";
  // The line names the path that was tried, which is not always the argument: for "nested" it is
  // nested/USERS, since the directory in the way is found there.
  struct Case {
    std::string argument;
    std::string line;
  } cases[] = {
      {dir / "nothing", dir / "nothing" + ": no such file or directory"},
      {dir / "none/USERS", dir / "none/USERS" + ": no such file or directory"},
      {dir / "plain/USERS", dir / "plain/USERS" + ": not a directory"},
      {dir / "empty", dir / "empty" + ": a directory without a USERS file"},
      {dir / "empty/", dir / "empty/" + ": a directory without a USERS file"},
      {dir / "nested", dir / "nested/USERS" + ": a directory, not a USERS file"},
      {longPath, longPath + hint},
  };
  for (const Case& c : cases) {
    // The same file serves every run; the shell empties it when it redirects, so it holds the line
    // of one run.
    const std::string errFile = dir / "stderr.txt";
    const BinaryRun run = RunBinary("'" + c.argument + "'", "'" + errFile + "'");
    EXPECT_EQ(run.code, 127) << c.argument;
    EXPECT_EQ(run.out, kNotFound + UsageText()) << c.argument;
    std::ifstream in(errFile);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(err, "taltuchk: " + c.line + "\n") << c.argument;
  }
}

// A directory that holds a USERS file, given by a path of 74 to 81 characters: the
// USERS path made from it would pass 79 characters, and the line says by how much (or,
// past 79 characters, that the path itself is too long), not that there is no USERS file.
TEST(Binary, PathReasonsNameTheLimitThatWasHit) {
  TempDir base{"taltu-entry"};
  const std::string tooLong =
      ": the path is longer than 79 characters; start the program from the board's directory with a shorter path";
  // A backslash and USERS add 6 characters, so 74 is the shortest length that fails, with 80. Up
  // to 79 the line reports that sum, 85 for 79; from 80 on the argument itself is too long.
  for (std::size_t length = 74; length <= 81; ++length) {
    for (const bool slash : {false, true}) {
      // <dir> or <dir>/ of that length, holding USERS.
      std::string dir = base.Path() + "/";
      // A closing slash counts towards the length, so there is one letter less when it is there.
      // The base directory must be short enough to leave room for the letters.
      dir += std::string(length - dir.size() - (slash ? 1 : 0), 'd');
      fs::create_directories(dir);
      std::ofstream(dir + "/USERS") << "x";
      const std::string argument = dir + (slash ? "/" : "");
      ASSERT_EQ(argument.size(), length);
      // A backslash goes after the directory, also after its '/', then USERS.
      const std::string line =
          length > 79 ? argument + tooLong
                      : argument + ": the USERS path would be " + std::to_string(length + 6) + " characters; at most 79 fit";
      const std::string errFile = base / "stderr.txt";
      const BinaryRun run = RunBinary("'" + argument + "'", "'" + errFile + "'");
      SCOPED_TRACE(argument);
      EXPECT_EQ(run.code, 127);
      EXPECT_EQ(run.out, kNotFound + UsageText());
      std::ifstream in(errFile);
      const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(err, "taltuchk: " + line + "\n");
      // The same directory comes up twice: one of 75 characters is used alone for length 75 and
      // with its slash for length 76.
      fs::remove_all(dir);
    }
  }
}

}  // namespace
}  // namespace taltu

namespace taltu {
namespace {

// A directory part longer than 67 characters would lose its last separator in the
// derived names (…/aaaUSERS.INF); such a place is refused instead of opening another file.
TEST(Entry, DirectoryOfMoreThan67CharactersIsRefused) {
  TempDir base{"taltu-entry"};
  // 67 is the longest directory part accepted and 68 the first refused. At 74 the whole path is 74
  // + 5 = 79 characters, still within the path limit, so only the rule for directories can refuse
  // it.
  for (std::size_t length : {67u, 68u, 74u}) {
    // The directory part of "<dir>/USERS" is "<dir>/": pad <dir> to length - 1.
    std::string dir = base.Path() + "/";
    dir += std::string(length - 1 - dir.size(), 'd');
    fs::create_directories(dir);
    std::ofstream(dir + "/USERS").put('x');
    // With USERS.INF there too, the length of the directory is the only thing left to cause a
    // refusal.
    std::ofstream(dir + "/USERS.INF").put('x');
    const ProgramRun run = RunWith({dir + "/USERS"});
    if (length <= 67) {
      // No keys are fed, so the run ends at the banner; a code other than 127 shows that the files
      // were found.
      EXPECT_EQ(run.code, 255) << "resolved; the banner then waits for a key";
    } else {
      EXPECT_EQ(run.code, 127) << length;
      // The message with its newlines has 1 + 71 + 2 = 74 characters; what follows it is not
      // compared.
      EXPECT_EQ(run.output.substr(0, 74),
                "\nThe directory of your USERS file has a path of more than 67 characters!\n\n");
      EXPECT_EQ(run.errorTones, 1);
    }
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace taltu
