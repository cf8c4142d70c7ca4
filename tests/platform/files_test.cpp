/*
 * Exercises the record file layer on real files in a temporary directory, from resolving DOS-style
 * paths to opening, transferring and closing. An operation that may fail runs inside ExitCodeOf,
 * which turns the end of the program into a number and a report the test can inspect; -1 means
 * that it did not end. One fixture supplies the directory, and a second adds a ten-byte file and a
 * file object that each test opens with the record size it needs. Failures that are hard to
 * provoke on a real disk come from injectors that act only within their scope.
 */
#include "platform/files.h"
#include "platform/path_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/exit_code.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace taltu {
namespace {

namespace fs = std::filesystem;

using testing::AsUnprivileged;
using testing::TempDir;

std::string ReadAll(const std::string& path) { return testing::ReadAllText(path); }

// What is left of one attempt to open: code is -1 if the file opened, otherwise the run-time error
// number, with the texts written for it in report.
struct OpenOutcome {
  int code;
  ProgramExit report;
};

OpenOutcome TryOpen(const std::string& path, Access mode, std::uint16_t recordSize = 1) {
  RecordFile file;
  ProgramExit report;
  const int code = ExitCodeOf([&] { OpenRecordFile(file, path, recordSize, mode); }, &report);
  return {code, report};
}

// Used with regex_match, which must consume the whole text, so anything before or after the one
// line fails the check. The number is padded to three digits: error 5 reads 005.
const std::regex kReportLine("Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");

// The test framework builds a new fixture for each test, so files made by one test are not there
// for the next.
class FilesTest : public ::testing::Test {
 protected:
  TempDir dir_{"taltu-files"};
};

TEST_F(FilesTest, ResolveHostPathTable) {
  dir_.MakeDir("PCB/MAIN");
  // USERS and users must exist side by side, which takes a case-sensitive file system. Asked for
  // Users, neither is exact, and USERS wins because 'U' (0x55) sorts before 'u' (0x75).
  dir_.Write("PCB/MAIN/USERS", "u");
  dir_.Write("PCB/MAIN/users", "l");
  dir_.Write("PCB/MAIN/Pcbndx.A", "i");
  const std::string& d = dir_.Path();
  // Each part of a path is matched on its own: in pcb/none/USERS the first becomes PCB, and from
  // the missing none onwards the text stays as it was given.
  struct Case {
    std::string given;
    std::string expected;
  } cases[] = {
      {d + "/PCB/MAIN/users", d + "/PCB/MAIN/users"},        // exact wins over others
      {d + "/PCB/MAIN/USERS", d + "/PCB/MAIN/USERS"},
      {d + "/pcb/main/Users", d + "/PCB/MAIN/USERS"},        // smallest of two matches
      {d + "\\pcb\\Main\\PCBNDX.a", d + "/PCB/MAIN/Pcbndx.A"},  // backslashes, any case
      {d + "/pcb/MAIN/", d + "/PCB/MAIN/"},                  // trailing separator kept
      {d + "/pcb/none/USERS", d + "/PCB/none/USERS"},        // missing: kept as given
      {d + "/PCB/MAIN/USERS.INF", d + "/PCB/MAIN/USERS.INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveHostPath(c.given), c.expected) << "given " << c.given;
  }
}

TEST_F(FilesTest, ResolveHostPathRelativeToCurrentDirectory) {
  dir_.Write("Board.Dat", "x");
  // The current directory belongs to the whole process, so it is put back at the end. The checks
  // in between are EXPECTs, which carry on after a failure and so still reach that line.
  const fs::path saved = fs::current_path();
  fs::current_path(dir_.Path());
  EXPECT_EQ(ResolveHostPath("BOARD.DAT"), "Board.Dat");
  EXPECT_EQ(ResolveHostPath(".\\board.dat"), "./Board.Dat");
  EXPECT_EQ(ResolveHostPath("missing"), "missing");
  fs::current_path(saved);
}

// The system reports ENOENT for a missing file and for a missing directory alike, yet the two need
// different DOS numbers. It also lets a directory or a device be opened for reading, so those rows
// depend on a check of what kind of file it is.
TEST_F(FilesTest, OpenRefusalsGiveDosNumbers) {
  dir_.MakeDir("sub");
  dir_.Write("data", "0123456789");
  struct Case {
    const char* what;
    std::string path;
    Access mode;
    int code;
  } cases[] = {
      {"missing file", dir_ / "nothing", Access::ReadOnly, kErrFileNotFound},
      {"missing directory", dir_ / "nodir/data", Access::ReadOnly, kErrPathNotFound},
      {"file used as directory", dir_ / "data/data", Access::ReadOnly, kErrPathNotFound},
      {"directory read-only", dir_ / "sub", Access::ReadOnly, kErrAccessDenied},
      {"directory read/write", dir_ / "sub", Access::ReadWrite, kErrAccessDenied},
      {"device", "/dev/null", Access::ReadOnly, kErrAccessDenied},
  };
  for (const auto& c : cases) {
    const OpenOutcome out = TryOpen(c.path, c.mode);
    EXPECT_EQ(out.code, c.code) << c.what;
    EXPECT_TRUE(std::regex_match(out.report.stdoutReport, kReportLine)) << out.report.stdoutReport;
    EXPECT_NE(out.report.stderrReport.find(c.path), std::string::npos) << out.report.stderrReport;
  }
}

TEST_F(FilesTest, ReportNamesFileAsGivenAndAsResolved) {
  dir_.MakeDir("sub");
  // The backslash and the capitals make the given spelling differ from the resolved one, so
  // finding both in the report proves that each was written.
  const OpenOutcome out = TryOpen(dir_.Path() + "\\SUB", Access::ReadOnly);
  ASSERT_EQ(out.code, kErrAccessDenied);
  EXPECT_TRUE(std::regex_match(out.report.stdoutReport,
                               std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")));
  const std::string& err = out.report.stderrReport;
  EXPECT_NE(err.find(dir_.Path() + "\\SUB"), std::string::npos) << err;
  EXPECT_NE(err.find(dir_ / "sub"), std::string::npos) << err;
  EXPECT_NE(err.find("open"), std::string::npos) << err;
  EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  // The first newline is also the last character, so there is exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
}

TEST_F(FilesTest, ReadOnlyFileRefusesReadWriteOpen) {
  const std::string path = dir_.Write("ro", "abc");
  ::chmod(path.c_str(), 0444);
  // Root is not held back by permission bits, so the refusal shows only when the open runs without
  // privileges.
  EXPECT_EQ(AsUnprivileged([&] { return TryOpen(path, Access::ReadWrite).code; }), kErrAccessDenied);
  // The -1 for no failure comes back as 255, its value when kept in one unsigned byte.
  EXPECT_EQ(AsUnprivileged([&] { return TryOpen(path, Access::ReadOnly).code; }), 255) << "no failure";
  EXPECT_EQ(AsUnprivileged([&] { return InspectPath(path).error; }), 0) << "found all the same";
}

TEST_F(FilesTest, PathIsCutAt79Characters) {
  // Directory, separator and name together fill the limit exactly: a directory path of 30
  // characters leaves 79 - 30 - 1 = 48 for the name. The directory's path must be shorter than the
  // limit, or this unsigned subtraction wraps.
  const std::size_t nameLength = kMaxPathLength - dir_.Path().size() - 1;
  const std::string name(nameLength, 'n');
  dir_.Write(name, "x");
  // Everything added here lies past the cut, so both calls below must arrive at the file that was
  // written under the shorter name.
  const std::string longPath = (dir_ / name) + "-beyond-the-cut";
  EXPECT_EQ(TryOpen(longPath, Access::ReadOnly).code, -1);
  EXPECT_TRUE(IsFileAt(longPath));
}

TEST_F(FilesTest, InspectPathTable) {
  dir_.MakeDir("Sub");
  dir_.Write("Sub/Users", "x");
  struct Case {
    std::string path;
    int error;
    bool directory;
    bool file;  // IsFileAt
  } cases[] = {
      {dir_ / "Sub/Users", 0, false, true},
      {dir_ / "SUB\\USERS", 0, false, true},
      {dir_ / "sub", 0, true, false},
      {dir_ / "sub/", 0, true, false},
      {dir_ / "Sub/none", ENOENT, false, false},
      {dir_ / "none/USERS", ENOENT, false, false},
      {dir_ / "Sub/Users/x", ENOTDIR, false, false},
  };
  for (const auto& c : cases) {
    const PathState state = InspectPath(c.path);
    EXPECT_EQ(state.error, c.error) << c.path;
    EXPECT_EQ(state.directory, c.directory) << c.path;
    EXPECT_EQ(IsFileAt(c.path), c.file) << c.path;
  }
  // A missing file in a missing directory is "path not found" to the reports.
  EXPECT_EQ(DosErrorForPath(ENOENT, InspectPath(dir_ / "none/USERS").hostPath), kErrPathNotFound);
  // The same ENOENT gives a different number here because the directory Sub exists and only the
  // file in it is missing.
  EXPECT_EQ(DosErrorForPath(ENOENT, InspectPath(dir_ / "Sub/none").hostPath), kErrFileNotFound);
}

// SetUp writes the file but leaves it unopened, so a test can choose the record size and mode, or
// point path_ at another file first.
class OpenFile : public FilesTest {
 protected:
  void SetUp() override { path_ = dir_.Write("data", "0123456789"); }
  void Open(std::uint16_t recordSize, Access mode = Access::ReadOnly) {
    OpenRecordFile(file_, path_, recordSize, mode);
  }
  std::string path_;
  RecordFile file_;
};

TEST_F(OpenFile, RecordsCountAndEnd) {
  Open(4);  // 10 bytes: two whole records and a partial one
  EXPECT_EQ(RecordCount(file_), 2);
  std::vector<std::uint8_t> buf(4);
  SeekRecord(file_, 1);
  ReadRecord(file_, buf);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), "4567");
  EXPECT_FALSE(AtEnd(file_));  // at byte 8 of 10

  ProgramExit report;
  // The third record has only bytes 8 and 9 of its four, so the read comes up short.
  EXPECT_EQ(ExitCodeOf([&] { ReadRecord(file_, buf); }, &report), kErrShortRead);
  EXPECT_TRUE(std::regex_match(report.stdoutReport,
                               std::regex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")));
  EXPECT_NE(report.stderrReport.find(path_), std::string::npos);

  // Opens over the file that is still open, now with records of one byte, so that record numbers
  // equal byte positions.
  Open(1);
  SeekRecord(file_, 9);
  EXPECT_FALSE(AtEnd(file_));
  SeekRecord(file_, 10);
  EXPECT_TRUE(AtEnd(file_));
  SeekRecord(file_, 50);  // beyond the end is no failure by itself
  EXPECT_TRUE(AtEnd(file_));
  EXPECT_EQ(ExitCodeOf([&] { ReadBlock(file_, buf, 1); }), kErrShortRead);
  CloseFile(file_);
  EXPECT_FALSE(file_.IsOpen());
}

TEST_F(OpenFile, BlocksMovePosition) {
  Open(1);
  std::vector<std::uint8_t> buf(5);
  SeekRecord(file_, 2);
  ReadBlock(file_, buf, 3);
  // The second read continues at byte 5 without a seek, and the subspan puts its two bytes behind
  // the first three. The position ends at 2 + 3 + 2 = 7.
  ReadBlock(file_, std::span(buf).subspan(3), 2);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), "23456");
  EXPECT_EQ(file_.Position(), 7);
  // Only three bytes are left in the file, so trying the read first would give a short read. The
  // general failure shows that the count is held against the buffer before that.
  EXPECT_EQ(ExitCodeOf([&] { ReadBlock(file_, buf, 6); }), kErrGeneralFailure)
      << "a count beyond the buffer is refused, not read";
}

TEST_F(OpenFile, WriteOfFiveBytesInPlace) {
  std::string original(64, '\0');
  // Steps of 7 give 64 different bytes, even where the value passes 255 and is cut (the last, 442,
  // becomes 186), so a write in the wrong place shows.
  for (int i = 0; i < 64; ++i) original[i] = static_cast<char>(i * 7 + 1);
  path_ = dir_.Write("inf", original);
  Open(1, Access::ReadWrite);
  const std::uint8_t five[] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
  SeekRecord(file_, 20);
  WriteBlock(file_, five, 5);
  EXPECT_EQ(file_.Position(), 25);
  CloseFile(file_);

  // The whole file is compared, so a changed byte on either side of 20 to 24, or a changed length,
  // fails too.
  std::string expected = original;
  expected.replace(20, 5, "\xAA\xBB\xCC\xDD\xEE");
  EXPECT_EQ(ReadAll(path_), expected);
}

TEST_F(OpenFile, WriteToReadOnlyOpenIsAccessDenied) {
  Open(1, Access::ReadOnly);
  const std::uint8_t five[5] = {};
  EXPECT_EQ(ExitCodeOf([&] { WriteBlock(file_, five, 5); }), kErrAccessDenied);
  EXPECT_EQ(ReadAll(path_), "0123456789");
}

TEST_F(OpenFile, NegativePositionRefusedAtTransferNotAtSeek) {
  Open(4, Access::ReadWrite);
  std::vector<std::uint8_t> buf(4);
  // Seeking only sets the position, and a negative one is accepted until a transfer tries to use
  // it.
  EXPECT_EQ(ExitCodeOf([&] { SeekRecord(file_, -1); }), -1);
  EXPECT_EQ(ExitCodeOf([&] { ReadRecord(file_, buf); }), kErrGeneralFailure);
  // There is no new seek after the failed read: the position is still negative, so the write is
  // refused as well and the file stays as it was.
  EXPECT_EQ(ExitCodeOf([&] { WriteBlock(file_, buf, 4); }), kErrGeneralFailure);
  EXPECT_EQ(ReadAll(path_), "0123456789");
}

TEST_F(OpenFile, OperationsOnClosedFileAreInvalidHandle) {
  Open(1);
  CloseFile(file_);
  std::vector<std::uint8_t> buf(1);
  // The last entry closes a file that is already closed, which is an error like the others. None
  // of them opens it again, so each meets the same state.
  const std::function<void()> ops[] = {
      [&] { SeekRecord(file_, 0); }, [&] { ReadBlock(file_, buf, 1); },
      [&] { WriteBlock(file_, buf, 1); }, [&] { RecordCount(file_); },
      [&] { AtEnd(file_); }, [&] { CloseFile(file_); },
  };
  for (const auto& op : ops) EXPECT_EQ(ExitCodeOf(op), kErrInvalidHandle);
}

TEST_F(OpenFile, InjectedFaultsEndWithTheirNumbers) {
  struct Case {
    FileOp op;
    int injected;
    int code;
  } cases[] = {
      {FileOp::Open, ENOENT, kErrFileNotFound},   {FileOp::Open, EACCES, kErrAccessDenied},
      {FileOp::Open, EMFILE, kErrTooManyOpenFiles}, {FileOp::Seek, EBADF, kErrInvalidHandle},
      {FileOp::Read, EIO, kErrGeneralFailure},    {FileOp::Read, kInjectShortTransfer, kErrShortRead},
      {FileOp::Write, kInjectShortTransfer, kErrShortWrite}, {FileOp::Write, ENOSPC, kErrShortWrite},
      {FileOp::Write, EROFS, kErrAccessDenied},   {FileOp::Size, EIO, kErrGeneralFailure},
      {FileOp::Close, EIO, kErrGeneralFailure},
  };
  std::vector<std::uint8_t> buf(4, 'w');
  for (const auto& c : cases) {
    std::string seenPath;
    ProgramExit report;
    int code;
    {
      // Returning 0 lets an operation go ahead, so each row disturbs only its own kind and the
      // steps before it run for real.
      const ScopedFileFaultInjector injector([&](FileOp op, const std::string& path) {
        if (op != c.op) return 0;
        seenPath = path;
        return c.injected;
      });
      code = ExitCodeOf(
          [&] {
            Open(4, Access::ReadWrite);
            SeekRecord(file_, 0);
            ReadRecord(file_, buf);
            // The read moved on to byte 4; without going back, the write would land on the second
            // record.
            SeekRecord(file_, 0);
            WriteBlock(file_, buf, 4);
            RecordCount(file_);
            CloseFile(file_);
          },
          &report);
    }
    EXPECT_EQ(code, c.code) << FileOpName(c.op) << " injected " << c.injected;
    EXPECT_EQ(seenPath, path_);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", c.code);
    // With position 0, rfind accepts the prefix only at the very start of the report.
    EXPECT_EQ(report.stdoutReport.rfind(prefix, 0), 0u) << report.stdoutReport;
    EXPECT_TRUE(std::regex_match(report.stdoutReport, kReportLine)) << report.stdoutReport;
    // A fault after the open ends the sequence before the file is closed, and the next row needs
    // it closed. A refused open leaves nothing open, and closing then would itself be an error.
    if (file_.IsOpen()) CloseFile(file_);
  }
  // Short transfers of a write may store all but the last byte, never more.
  EXPECT_EQ(ReadAll(path_).substr(4), "456789");
}

// A guard puts back what it found, also when a run-time error unwinds through it.
TEST_F(OpenFile, GuardsPutBackWhatTheyFound) {
  // Lists what reaches the outer injector. It is declared outside the block because the injector
  // refers to it and the last check reads it after the injector is gone.
  std::vector<FileOp> seen;
  {
    const ScopedFileFaultInjector outer([&](FileOp op, const std::string&) {
      seen.push_back(op);
      return 0;
    });
    {
      // Takes the place of the outer injector rather than adding to it, so the refused open is not
      // listed in seen.
      const ScopedFileFaultInjector inner([](FileOp op, const std::string&) { return op == FileOp::Open ? EACCES : 0; });
      EXPECT_EQ(ExitCodeOf([&] { OpenRecordFile(file_, path_, 1, Access::ReadWrite); }), kErrAccessDenied);
    }
    Open(1);
    CloseFile(file_);
  }
  Open(1);
  CloseFile(file_);
  // Just the pair made between the two scopes' ends is listed: the refused open went to the inner
  // injector, and the last open and close met none.
  EXPECT_EQ(seen, (std::vector<FileOp>{FileOp::Open, FileOp::Close}));
}

// The report names the line of the caller's check, not one inside the file layer.
TEST_F(OpenFile, ReportNamesTheCallersCheckSite) {
  Open(1);
  std::vector<std::uint8_t> buf(20);
  // Filled in on the same source line as the ReadBlock call. The expected report is built from it,
  // so splitting that line would make the two locations differ.
  std::source_location site;
  ProgramExit report;
  // clang-format off
  EXPECT_EQ(ExitCodeOf([&] { site = std::source_location::current(); ReadBlock(file_, buf, 20); }, &report), kErrShortRead);
  // clang-format on
  EXPECT_EQ(report.stdoutReport, "Runtime error 100 at " + CheckSiteText(site) + ".\n");
  CloseFile(file_);
}

TEST_F(OpenFile, OperationsAreCountedPerKind) {
  // Must exist before the file is opened, or the open would be missing from the counts.
  const FileOperationCounts counts;
  Open(1);
  std::vector<std::uint8_t> buf(2);
  SeekRecord(file_, 0);
  ReadBlock(file_, buf, 2);
  ReadBlock(file_, buf, 2);
  AtEnd(file_);
  RecordCount(file_);
  CloseFile(file_);
  EXPECT_EQ(counts.Of(FileOp::Open), 1u);
  EXPECT_EQ(counts.Of(FileOp::Seek), 1u);
  EXPECT_EQ(counts.Of(FileOp::Read), 2u);
  EXPECT_EQ(counts.Of(FileOp::Write), 0u);
  // AtEnd and RecordCount each ask for the size once. The single seek above shows that the second
  // ReadBlock goes on from the first without one.
  EXPECT_EQ(counts.Of(FileOp::Size), 2u);
  EXPECT_EQ(counts.Of(FileOp::Close), 1u);
}

TEST_F(OpenFile, EachCheckSiteHasItsOwnStableLocation) {
  // The two lambdas have the same body on purpose: path and error are equal, so only the place of
  // the call can make their reports differ.
  auto failAtFirstSite = [&] { OpenRecordFile(file_, dir_ / "none", 1, Access::ReadOnly); };
  auto failAtSecondSite = [&] { OpenRecordFile(file_, dir_ / "none", 1, Access::ReadOnly); };
  ProgramExit first, again, second;
  ExitCodeOf(failAtFirstSite, &first);
  ExitCodeOf(failAtFirstSite, &again);
  ExitCodeOf(failAtSecondSite, &second);
  EXPECT_EQ(first.stdoutReport, again.stdoutReport);
  EXPECT_NE(first.stdoutReport, second.stdoutReport);
}

TEST_F(OpenFile, CaseInsensitiveOpenThroughBackslashes) {
  dir_.MakeDir("Main");
  const std::string p = dir_.Write("Main/Users", "0123");
  RecordFile f;
  OpenRecordFile(f, dir_.Path() + "\\MAIN\\USERS", 4, Access::ReadOnly);
  EXPECT_EQ(RecordCount(f), 1);
  // Path gives the name as the caller wrote it, although the file found on disk is Main/Users.
  EXPECT_EQ(f.Path(), dir_.Path() + "\\MAIN\\USERS");
  CloseFile(f);
}

}  // namespace
}  // namespace taltu
