// A file read in place through a mapping: its bytes as they are, and a file cut short
// by another process while it is mapped read on as zeros, told, never a fault that
// ends the program; the action taken for SIGBUS before (the default, or a sanitizer's)
// is back once it is unmapped.
#include "platform/mapped_read.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/second_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

using testing::Bytes;
using testing::RunInChild;
using testing::TempDir;
using testing::WriteFile;

constexpr std::size_t kPage = 4096;
constexpr std::size_t kFileSize = 6 * kPage + 100;

Bytes Pattern() {
  Bytes bytes(kFileSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return bytes;
}

void (*BusAction())(int) {
  struct sigaction now {};
  ::sigaction(SIGBUS, nullptr, &now);
  return now.sa_handler;
}

class MappedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(path_, Pattern());
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  TempDir dir_{"taltu-mapped-read"};
  std::string path_ = dir_ / "TALTUCHK.LOG";
  int fd_ = -1;
};

TEST_F(MappedReadTest, GivesTheFilesBytesOneMappingAtATime) {
  const auto before = BusAction();
  MappedRead map;
  int err = 0;
  ASSERT_TRUE(map.Map(fd_, kFileSize, &err)) << err;
  const Bytes pattern = Pattern();
  ASSERT_EQ(map.Bytes().size(), kFileSize);
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), reinterpret_cast<const std::uint8_t*>(map.Bytes().data())));
  EXPECT_FALSE(map.CutShort());

  MappedRead second;
  EXPECT_FALSE(second.Map(fd_, kFileSize, &err));
  EXPECT_EQ(err, EBUSY);
  map.Unmap();
  EXPECT_EQ(BusAction(), before);
  EXPECT_TRUE(second.Map(fd_, kFileSize, &err)) << err;
  EXPECT_FALSE(MappedRead().Map(fd_, 0, &err));
}

// Cut short by another process to the middle of its third page: the bytes before the
// cut read as they were, every byte after it as zero, and the mapping says so.
TEST_F(MappedReadTest, AFileCutShortUnderItReadsOnAsZerosAndIsTold) {
  const auto before = BusAction();
  MappedRead map;
  int err = 0;
  ASSERT_TRUE(map.Map(fd_, kFileSize, &err)) << err;
  const std::size_t cut = 2 * kPage + 10;
  const std::string path = path_;
  ASSERT_TRUE(RunInChild([&path, cut] {
    if (::truncate(path.c_str(), static_cast<off_t>(cut)) != 0) ::_exit(1);
  }));
  const Bytes pattern = Pattern();
  const std::string_view bytes = map.Bytes();
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t expected = i < cut ? pattern[i] : 0;
    if (static_cast<std::uint8_t>(bytes[i]) != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(map.CutShort());
  map.Unmap();
  EXPECT_EQ(BusAction(), before);

  // Mapped again: told afresh.
  ASSERT_TRUE(map.Map(fd_, cut, &err)) << err;
  EXPECT_FALSE(map.CutShort());
}

// Left to the process's end, it is no longer watched: a second mapping may be made.
TEST_F(MappedReadTest, LeftToTheEndItGivesWayToTheNext) {
  const auto before = BusAction();
  MappedRead map;
  int err = 0;
  ASSERT_TRUE(map.Map(fd_, kFileSize, &err)) << err;
  map.LeaveToTheEnd();
  EXPECT_FALSE(map.IsMapped());
  EXPECT_EQ(BusAction(), before);
  MappedRead next;
  EXPECT_TRUE(next.Map(fd_, kFileSize, &err)) << err;
}

}  // namespace
}  // namespace taltu
