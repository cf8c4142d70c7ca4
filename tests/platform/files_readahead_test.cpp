// Reads served from memory must give what the system would have given, and must never
// outlive a key wait, a write, or an open or close.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/read_window.h"
#include "tests/support/exit_code.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

// A file of size bytes where byte i is a function of i, so a read from a wrong place shows.
std::string Pattern(std::size_t size, unsigned salt = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251 + salt) & 0xFF);
  return bytes;
}

class ReadAhead : public ::testing::Test {
 protected:

  void WriteFile(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  // Another writer's change, through a descriptor of its own.
  void WriteElsewhere(std::int64_t at, const std::string& bytes) {
    const int fd = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  void Open(RecordFile& file, std::uint16_t recordSize, Access mode = Access::ReadOnly) {
    OpenRecordFile(file, path_, recordSize, mode);
  }
  static std::string Read(RecordFile& file, std::int32_t at, std::uint16_t count) {
    std::vector<std::uint8_t> buf(count);
    SeekRecord(file, at);
    ReadBlock(file, buf, count);
    return std::string(buf.begin(), buf.end());
  }

  testing::TempDir temp_{"taltu-readahead"};
  std::string dir_ = temp_.Path(), path_ = dir_ + "/DATA";
};

// Byte position and count of each read; the positions step forward record by record,
// skip parts of records, go back, jump, cross the 64 KiB of a window and meet the end.
using Reads = std::vector<std::pair<std::int32_t, std::uint16_t>>;

Reads MixedReads(std::int32_t size) {
  Reads reads;
  for (std::int32_t at = 0; at + 400 <= 200000; at += 400) reads.push_back({at, 400});  // USERS-like
  for (std::int32_t at = 118; at + 45 <= 150000; at += 112) {                           // USERS.INF-like
    reads.push_back({at, 33});
    reads.push_back({at + 40, 5});
  }
  for (std::int32_t at = 190000; at >= 0; at -= 7919) reads.push_back({at, 400});       // backwards
  std::uint32_t seed = 12345;
  for (int i = 0; i < 500; ++i) {                                                      // anywhere
    seed = seed * 1103515245u + 12345u;
    reads.push_back({static_cast<std::int32_t>(seed % static_cast<std::uint32_t>(size - 600)), 555});
  }
  reads.push_back({65536 - 3, 10});  // across a window's end
  reads.push_back({size - 20, 20});  // the last bytes
  return reads;
}

TEST_F(ReadAhead, ServesTheSameBytesAsTheSystem) {
  const std::int32_t size = 250007;
  WriteFile(Pattern(static_cast<std::size_t>(size)));
  const Reads reads = MixedReads(size);
  std::vector<std::string> direct, served;
  RecordFile file;
  for (bool on : {false, true}) {
    const ScopedReadAhead readAhead(on);
    Open(file, 1);
    for (const auto& [at, count] : reads) (on ? served : direct).push_back(Read(file, at, count));
    EXPECT_EQ(file.Position(), size);
    CloseFile(file);
  }
  ASSERT_EQ(direct.size(), served.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    ASSERT_EQ(direct[i], served[i]) << "read " << i << " of " << reads[i].second << " bytes at " << reads[i].first;
  }
}

TEST_F(ReadAhead, ForwardReadsCostFewSystemCalls) {
  WriteFile(Pattern(400 * 5000));
  RecordFile users;
  Open(users, 400);
  const FileOperationCounts counts;
  for (std::int32_t n = 0; n < 5000; ++n) {
    ASSERT_EQ(RecordCount(users), 5000);
    Read(users, n, 400);
  }
  EXPECT_EQ(counts.Of(FileOp::Read), 5000u);
  EXPECT_EQ(counts.Of(FileOp::Size), 5000u);
  // 2 MB in windows of up to 64 KiB, and one size query.
  EXPECT_LT(counts.SystemCalls(), 50u);
  CloseFile(users);
}

TEST_F(ReadAhead, AnotherWritersChangeShowsAfterAKeyWait) {
  WriteFile(Pattern(4000));
  static ScriptedBackend backend;  // outlives the test: the console keeps pointing at it
  ConInit(backend);
  backend.Feed({'x'});
  RecordFile file;
  Open(file, 1);
  const std::string before = Read(file, 100, 8);
  EXPECT_EQ(RecordCount(file), 4000);
  WriteElsewhere(104, "NEW!");
  WriteElsewhere(4000, "more");  // and the file grows

  const FileOperationCounts counts;
  EXPECT_EQ(Read(file, 100, 8), before) << "no key since: served from memory";
  EXPECT_EQ(RecordCount(file), 4000);
  EXPECT_EQ(counts.SystemCalls(), 0u);

  EXPECT_EQ(ConReadKey(), 'x');
  EXPECT_EQ(Read(file, 100, 8), before.substr(0, 4) + "NEW!");
  EXPECT_EQ(RecordCount(file), 4004);
  DropReadWindows();
  CloseFile(file);
}

TEST_F(ReadAhead, AWriteDropsWhatWasReadInEveryOpening) {
  WriteFile(Pattern(4000));
  RecordFile reader, writer;
  Open(reader, 1);
  Open(writer, 1, Access::ReadWrite);
  const std::string before = Read(reader, 200, 10);
  Read(writer, 200, 10);
  WriteElsewhere(300, "other");  // another process, before our write

  const std::vector<std::uint8_t> five = {'A', 'B', 'C', 'D', 'E'};
  SeekRecord(writer, 205);
  WriteBlock(writer, five, 5);
  EXPECT_EQ(Read(writer, 200, 10), before.substr(0, 5) + "ABCDE");
  EXPECT_EQ(Read(reader, 200, 10), before.substr(0, 5) + "ABCDE");
  EXPECT_EQ(Read(reader, 300, 5), "other");
  CloseFile(reader);
  CloseFile(writer);
}

TEST_F(ReadAhead, ReopeningAFileObjectNeverServesTheOldFile) {
  WriteFile(Pattern(3000, 1));
  const std::string otherPath = dir_ + "/OTHER";
  std::ofstream(otherPath, std::ios::binary) << Pattern(3000, 2);
  RecordFile file;
  Open(file, 1);
  const std::string first = Read(file, 10, 20);
  CloseFile(file);
  OpenRecordFile(file, otherPath, 1, Access::ReadOnly);
  EXPECT_EQ(Read(file, 10, 20), Pattern(3000, 2).substr(10, 20));
  EXPECT_NE(Read(file, 10, 20), first);
  OpenRecordFile(file, path_, 1, Access::ReadOnly);  // open over an open file, no close between
  EXPECT_EQ(Read(file, 10, 20), first);
  CloseFile(file);
}

// A file handed on to another object (as an opened board is) reads afresh there, writes
// as it was opened, and the object it left, or the one it replaced, is closed.
TEST_F(ReadAhead, AMovedFileReadsAfreshAndLeavesNoOtherOpen) {
  WriteFile(Pattern(3000, 3));
  RecordFile from;
  Open(from, 1, Access::ReadWrite);
  Read(from, 100, 20);
  WriteElsewhere(110, "moved");
  RecordFile to(std::move(from));
  EXPECT_FALSE(from.IsOpen());  // NOLINT(bugprone-use-after-move): a moved-from file is closed
  EXPECT_EQ(Read(to, 110, 5), "moved");

  RecordFile over;
  Open(over, 1);
  over = std::move(to);
  const std::vector<std::uint8_t> five = {'A', 'B', 'C', 'D', 'E'};
  SeekRecord(over, 0);
  WriteBlock(over, five, 5);
  EXPECT_EQ(Read(over, 0, 5), "ABCDE");
  CloseFile(over);
}

// The program's own checks: where a short read ends the program, what it reports, and
// how many operations it counts and offers to the fault injector.
struct Outcome {
  int code = 0;
  ProgramExit report;
  std::int32_t recordsRead = 0;
  std::int64_t position = 0;
  std::vector<std::uint64_t> counts;
  int injectorCalls = 0;
};

TEST_F(ReadAhead, ShortReadsCountsAndFaultsAreThoseOfTheSystemPath) {
  WriteFile(Pattern(400 * 10 + 123));  // 10 records and part of one
  auto scan = [&](bool on, int failingRead) {
    const ScopedReadAhead readAhead(on);
    Outcome out;
    int reads = 0;
    const ScopedFileFaultInjector injector([&](FileOp op, const std::string&) {
      ++out.injectorCalls;
      if (op != FileOp::Read) return 0;
      ++reads;
      if (reads != failingRead) return 0;
      return failingRead % 2 ? kInjectShortTransfer : EIO;
    });
    const FileOperationCounts counts;
    RecordFile file;
    out.code = ExitCodeOf(
        [&] {
          Open(file, 400);
          for (std::int32_t n = 0; n < 20; ++n) {
            AtEnd(file);
            RecordCount(file);
            std::vector<std::uint8_t> buf(400);
            SeekRecord(file, n);
            ReadRecord(file, buf);
            ++out.recordsRead;
          }
        },
        &out.report);
    out.position = file.Position();
    for (FileOp op : {FileOp::Open, FileOp::Seek, FileOp::Read, FileOp::Size}) out.counts.push_back(counts.Of(op));
    return out;
  };
  // No fault: the end of file in record 10; then a fault injected into a read that
  // would be served from memory, a short transfer and an error.
  for (int failingRead : {0, 3, 4}) {
    SCOPED_TRACE(failingRead);
    const Outcome direct = scan(false, failingRead);
    const Outcome served = scan(true, failingRead);
    EXPECT_EQ(served.code, direct.code);
    EXPECT_EQ(served.code, failingRead == 4 ? kErrGeneralFailure : kErrShortRead);
    EXPECT_EQ(served.recordsRead, direct.recordsRead);
    EXPECT_EQ(served.recordsRead, failingRead ? failingRead - 1 : 10);
    EXPECT_EQ(served.position, direct.position);
    EXPECT_EQ(served.report.stdoutReport, direct.report.stdoutReport);
    EXPECT_EQ(served.report.stderrReport, direct.report.stderrReport);
    EXPECT_EQ(served.counts, direct.counts);
    EXPECT_EQ(served.injectorCalls, direct.injectorCalls);
  }
}

}  // namespace
}  // namespace taltu
