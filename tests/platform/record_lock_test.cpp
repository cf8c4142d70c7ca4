// Record locks against a real second process, which is where they matter.
#include "platform/record_lock.h"

#include "platform/process.h"
#include "tests/support/file_test_hooks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/second_process.h"
#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

using namespace std::chrono_literals;
using testing::LockHolder;
using testing::RunInChild;

// Each test gets its own 1200-byte file opened with a record length of 400, so records 1, 2 and 3
// start at offsets 0, 400 and 800.
class RecordLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir + "/USERS";
    std::ofstream(path) << std::string(1200, 'u');
    OpenRecordFile(file, path, 400, Access::ReadOnly);
  }
  // A test may close and reopen the file itself, so only a file that is still open is closed here.
  void TearDown() override {
    if (file.IsOpen()) CloseFile(file);
  }
  // Whether a second process can take a lock of the type on the range now.
  bool OthersCanLock(off_t start, off_t length, short type) const {
    // The probe needs a process of its own, because classic locks never conflict within one
    // process. F_SETLK answers at once instead of waiting, and the exit status carries the answer
    // back. Any lock taken ends with the child, so a probe leaves nothing behind. A failed open
    // also counts as "cannot lock".
    return RunInChild([&] {
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock range {};
      range.l_type = type;
      range.l_whence = SEEK_SET;
      range.l_start = start;
      range.l_len = length;
      ::_exit(fd >= 0 && ::fcntl(fd, F_SETLK, &range) == 0 ? 0 : 1);
    });
  }

  bool OthersCanWriteLock(off_t start, off_t length) const { return OthersCanLock(start, length, F_WRLCK); }

  // Declared before dir, whose initializer calls temp.Path(); members are initialized in this
  // order.
  testing::TempDir temp{"taltu-lock"};
  std::string dir = temp.Path(), path;
  RecordFile file;
};

TEST_F(RecordLockTest, AnotherProcesssWriteLockHoldsTheRecordOnly) {
  LockHolder board(path.c_str(), 400, 400);  // record 2
  ASSERT_TRUE(board.Locked());
  RangeLock lock;
  const auto start = std::chrono::steady_clock::now();
  // The holder does not let go during these 200 ms, so the call must use up its whole wait before
  // it returns false.
  EXPECT_FALSE(LockRange(file, LockKind::Read, 400, 400, 200ms, lock));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "gave up without retrying";
  EXPECT_FALSE(lock.Taken());
  // Record 2 covers bytes 400 to 799, so an overlap of its last byte alone is a conflict.
  EXPECT_FALSE(LockRange(file, LockKind::Read, 799, 1, 0ms, lock));
  EXPECT_TRUE(LockRange(file, LockKind::Read, 0, 400, 0ms, lock)) << "record 1 is free";
  EXPECT_TRUE(LockRange(file, LockKind::Read, 800, 400, 0ms, lock)) << "record 3 is free";
  // Waits for the child to exit, so the lock is gone before the next attempt, which has no time to
  // retry.
  board.Release(0);
  EXPECT_TRUE(LockRange(file, LockKind::Read, 400, 400, 0ms, lock));
}

TEST_F(RecordLockTest, TheLockKeepsOutWritersUntilReleasedWhateverElseIsClosed) {
  RangeLock lock;
  ASSERT_TRUE(LockRange(file, LockKind::Read, 400, 400, 0ms, lock));
  EXPECT_FALSE(OthersCanWriteLock(400, 400));
  EXPECT_TRUE(OthersCanWriteLock(0, 400));
  // A classic lock would be gone once any descriptor of the file in this process closes.
  const int other = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ::close(other);
  EXPECT_FALSE(OthersCanWriteLock(400, 400));
  lock.Release();
  EXPECT_TRUE(OthersCanWriteLock(400, 400));
}

TEST_F(RecordLockTest, ReadersDoNotHoldTheRecordAndFaultsAreReported) {
  // A read lock over all three records: shared locks overlap freely, so the read lock on record 2
  // must succeed.
  LockHolder reader(path.c_str(), 0, 1200, F_RDLCK);
  ASSERT_TRUE(reader.Locked());
  RangeLock lock;
  EXPECT_TRUE(LockRange(file, LockKind::Read, 400, 400, 0ms, lock));
  lock.Release();
  reader.Release(0);

  {
    // EAGAIN is how fcntl reports a range held by another. The block ends this injector before the
    // next one is set up.
    const ScopedFileFaultInjector conflict(
        [](FileOp op, const std::string&) { return op == FileOp::Lock ? EAGAIN : 0; });
    EXPECT_FALSE(LockRange(file, LockKind::Read, 0, 400, 0ms, lock)) << "an injected conflict is a held record";
  }
  // EIO says nothing about a holder, so it must end in a ProgramExit; a plain false would pass for
  // a held record.
  const ScopedFileFaultInjector ioError([](FileOp op, const std::string&) { return op == FileOp::Lock ? EIO : 0; });
  ProgramExit report;
  try {
    LockRange(file, LockKind::Read, 0, 400, 0ms, lock);
    ADD_FAILURE() << "an I/O error was not reported";
  } catch (const ProgramExit& exit) {
    report = exit;
  }
  EXPECT_EQ(report.code, kErrGeneralFailure);
  EXPECT_NE(report.stderrReport.find("USERS"), std::string::npos) << report.stderrReport;
}

// The write lock, as the tool takes it on a range no DOS program can address: beside the
// file's bytes, far past its end, and refused to everyone else, readers included.
TEST_F(RecordLockTest, AWriteLockBeyondTheFileKeepsOutEveryOtherLock) {
  // The fixture opened the file for reading only, and a write lock needs a descriptor open for
  // writing.
  CloseFile(file);
  OpenRecordFile(file, path, 400, Access::ReadWrite);
  const std::int64_t far = std::int64_t{1} << 62;
  {
    // Byte far + 2 lies inside the range far to far + 4 asked for below, so one shared byte is
    // enough to refuse the write lock.
    LockHolder reader(path.c_str(), static_cast<off_t>(far + 2), 1, F_RDLCK);
    ASSERT_TRUE(reader.Locked());
    RangeLock lock;
    EXPECT_FALSE(LockRange(file, LockKind::Write, far, 5, 0ms, lock)) << "another's read lock";
  }
  RangeLock lock;
  ASSERT_TRUE(LockRange(file, LockKind::Write, far, 5, 0ms, lock));
  // The last of the 5 locked bytes; far + 5, tried below, is the first one outside.
  EXPECT_FALSE(OthersCanLock(static_cast<off_t>(far + 4), 1, F_RDLCK));
  EXPECT_FALSE(OthersCanWriteLock(static_cast<off_t>(far), 1));
  EXPECT_TRUE(OthersCanWriteLock(static_cast<off_t>(far + 5), 5)) << "only the 5 bytes";
  EXPECT_TRUE(OthersCanWriteLock(0, 1200)) << "the file's own bytes are not held";
  lock.Release();
  EXPECT_TRUE(OthersCanWriteLock(static_cast<off_t>(far), 5));
}

// Relies on the fixture's read-only open. The mistake must be thrown, not returned as false, which
// means that another holds the range.
TEST_F(RecordLockTest, AWriteLockOnAFileOpenForReadingIsAnError) {
  RangeLock lock;
  ProgramExit report;
  try {
    LockRange(file, LockKind::Write, 0, 400, 0ms, lock);
    ADD_FAILURE() << "no report";
  } catch (const ProgramExit& exit) {
    report = exit;
  }
  EXPECT_NE(report.code, 0);
  EXPECT_NE(report.stderrReport.find("write lock"), std::string::npos) << report.stderrReport;
}

}  // namespace
}  // namespace taltu
