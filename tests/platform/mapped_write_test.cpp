// Stores through a shared mapping of a file, and the writes of a group of slices made
// with them (span_write): only the bytes given change, a file cut short under the stores
// is told and never made longer, and a write or read-back that fails puts back what the
// writes before it replaced.
#include "platform/mapped_write.h"
#include "platform/span_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_errors.h"
#include "platform/process.h"
#include "tests/support/exit_code.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_test_hooks.h"
#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteFile;

constexpr std::size_t kFileSize = 5 * 4096 + 100;

Bytes Pattern() {
  Bytes bytes(kFileSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

class MappedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, Pattern()); }

  int OpenFd() {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
  }

  TempDir dir_{"taltu-mapped"};
  std::string path_ = dir_ / "USERS.INF";
};

TEST_F(MappedWriteTest, OnlyTheBytesGivenChangeAndEveryReaderSeesThem) {
  const int fd = OpenFd();
  MappedStretch map;
  int err = 0;
  ASSERT_TRUE(map.Map(fd, 410, kFileSize, &err)) << err;
  const std::vector<std::uint8_t> five = {1, 2, 3, 4, 5};
  // One store at each end of the stretch, one across a page boundary.
  const std::vector<MappedStore> stores = {{410, five}, {4094, five}, {kFileSize - 5, five}};
  EXPECT_EQ(map.StoreEach(stores), stores.size());

  Bytes want = Pattern();
  for (const MappedStore& s : stores) std::copy(five.begin(), five.end(), want.begin() + s.position);
  // Seen through read() while still mapped, and after.
  EXPECT_EQ(ReadAll(path_), want);
  map.Unmap();
  EXPECT_EQ(ReadAll(path_), want);
  ::close(fd);
}

TEST_F(MappedWriteTest, AFileCutShortUnderTheStoresIsToldNotACrash) {
  struct sigaction before {};
  ::sigaction(SIGBUS, nullptr, &before);
  const int fd = OpenFd();
  MappedStretch map;
  int err = 0;
  ASSERT_TRUE(map.Map(fd, 0, kFileSize, &err)) << err;
  // Another process cuts the file to two pages and a bit.
  const pid_t cutter = ::fork();
  ASSERT_GE(cutter, 0);
  if (cutter == 0) ::_exit(::truncate(path_.c_str(), 2 * 4096 + 10) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(cutter, &status, 0), cutter);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::vector<std::uint8_t> five = {9, 9, 9, 9, 9};
  // Inside the file; past its end in its last page (lands nowhere); a page wholly past it.
  const std::vector<MappedStore> stores = {{100, five}, {2 * 4096 + 50, five}, {3 * 4096 + 1, five}, {4 * 4096, five}};
  EXPECT_EQ(map.StoreEach(stores), 2u);
  map.Unmap();
  ::close(fd);

  const Bytes pattern = Pattern();
  Bytes want(pattern.begin(), pattern.begin() + 2 * 4096 + 10);
  std::copy(five.begin(), five.end(), want.begin() + 100);
  EXPECT_EQ(ReadAll(path_), want) << "never made longer again";
  // The program's own action for SIGBUS is back.
  struct sigaction after {};
  ::sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_EQ(after.sa_flags, before.sa_flags);
}

// The slices of a group, as a run of many changes writes them.
struct Group {
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<std::vector<std::uint8_t>> replaced;
  std::vector<PlacedWrite> writes;
};

Group SlicesAt(const Bytes& file, const std::vector<std::int64_t>& positions) {
  Group g;
  for (std::int64_t at : positions) {
    g.replaced.emplace_back(file.begin() + at, file.begin() + at + 5);
    g.bytes.push_back({0xA0, 0xA1, 0xA2, 0xA3, 0xA4});
  }
  for (std::size_t i = 0; i < positions.size(); ++i) g.writes.push_back({positions[i], g.bytes[i], g.replaced[i]});
  return g;
}

TEST_F(MappedWriteTest, AGroupIsWrittenSliceBySliceAndReadBack) {
  RecordFile file;
  OpenRecordFile(file, path_, 1, Access::ReadWrite);
  const Group g = SlicesAt(Pattern(), {300, 598, 4093, 9000});
  FileOperationCounts counts;
  const std::vector<ReadBack> backs = WriteEachAndReadBack(file, g.writes);
  EXPECT_EQ(counts.Of(FileOp::Write), 4u) << "the fault hooks see every write";
  EXPECT_EQ(counts.Of(FileOp::ReadBack), 1u);
  for (const ReadBack& b : backs) EXPECT_TRUE(b.asWritten);
  Bytes want = Pattern();
  for (const PlacedWrite& w : g.writes) std::copy(w.bytes.begin(), w.bytes.end(), want.begin() + w.position);
  EXPECT_EQ(ReadAll(path_), want);
}

TEST_F(MappedWriteTest, GroupsOfOneRunShareTheMappingAndEachIsReadBackAfresh) {
  RecordFile file;
  OpenRecordFile(file, path_, 1, Access::ReadWrite);
  SpanMapping mapping;
  // Spans longer, shorter and longer again than the one before, and one outside the
  // stretch expected: each read-back is of its own span only.
  const std::vector<std::vector<std::int64_t>> groups = {
      {300, 598, 4093, 9000}, {12000, 12010}, {20, 8000, 16380}, {kFileSize - 5}};
  mapping.Expect(0, kFileSize - 5);
  Bytes want = Pattern();
  for (const auto& positions : groups) {
    const Group g = SlicesAt(want, positions);
    const std::vector<ReadBack> backs = WriteEachAndReadBack(file, g.writes, mapping);
    ASSERT_EQ(backs.size(), positions.size());
    for (const ReadBack& b : backs) EXPECT_TRUE(b.asWritten);
    for (const PlacedWrite& w : g.writes) std::copy(w.bytes.begin(), w.bytes.end(), want.begin() + w.position);
    EXPECT_EQ(ReadAll(path_), want);
  }
}

TEST_F(MappedWriteTest, AFailedWriteOrReadBackEndsTheProgramWithTheBytesPutBack) {
  struct Case {
    const char* what;
    FileOp op;
    int injected;
    int code;
    const char* words;
  };
  const Case cases[] = {
      {"the third write refused", FileOp::Write, EIO, kErrGeneralFailure, "write of 5 bytes"},
      {"the third write cut short", FileOp::Write, kInjectShortTransfer, kErrShortWrite, "stored only 4 bytes"},
      {"the disk full at the third write", FileOp::Write, ENOSPC, kErrShortWrite, "write of 5 bytes"},
      {"the read-back refused", FileOp::ReadBack, EIO, kErrGeneralFailure, "read-back of the writes of 4 records"},
      {"the read-back short", FileOp::ReadBack, kInjectShortTransfer, kErrShortWrite, "bytes came back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path_, Pattern());
    RecordFile file;
    OpenRecordFile(file, path_, 1, Access::ReadWrite);
    const Group g = SlicesAt(Pattern(), {300, 598, 4093, 9000});
    int seen = 0;
    const ScopedFileFaultInjector injector([&](FileOp op, const std::string&) {
      if (op != c.op) return 0;
      return ++seen == (op == FileOp::Write ? 3 : 1) ? c.injected : 0;
    });
    ProgramExit report;
    EXPECT_EQ(ExitCodeOf([&] { WriteEachAndReadBack(file, g.writes); }, &report), c.code);
    EXPECT_NE(report.stderrReport.find(c.words), std::string::npos) << report.stderrReport;
    EXPECT_NE(report.stderrReport.find("put back"), std::string::npos) << report.stderrReport;
    EXPECT_EQ(ReadAll(path_), Pattern());
  }
}

TEST_F(MappedWriteTest, AFileCutShortBeforeTheWritesGetsNone) {
  RecordFile file;
  OpenRecordFile(file, path_, 1, Access::ReadWrite);
  const Group g = SlicesAt(Pattern(), {300, 9000});
  ASSERT_EQ(::truncate(path_.c_str(), 5000), 0);
  ProgramExit report;
  EXPECT_EQ(ExitCodeOf([&] { WriteEachAndReadBack(file, g.writes); }, &report), kErrShortWrite);
  EXPECT_NE(report.stderrReport.find("cut short to 5000 bytes meanwhile; nothing was written"), std::string::npos)
      << report.stderrReport;
  const Bytes pattern = Pattern();
  EXPECT_EQ(ReadAll(path_), Bytes(pattern.begin(), pattern.begin() + 5000));
}

}  // namespace
}  // namespace taltu
