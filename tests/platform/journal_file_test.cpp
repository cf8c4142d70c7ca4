#include "platform/journal_file.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/file_test_hooks.h"

namespace taltu {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class JournalFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/taltu-journal-XXXXXX";
    dir = ::mkdtemp(name);
    path = dir + "/TALTUCHK.LOG";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

TEST_F(JournalFileTest, LinesAreAppendedToANewOrAnExistingFile) {
  EXPECT_FALSE(AppendJournalLine(JournalPlace{path}, "{\"a\":1}\n"));
  EXPECT_FALSE(AppendJournalLine(JournalPlace{path}, "{\"a\":2}\n"));
  EXPECT_EQ(Contents(path), "{\"a\":1}\n{\"a\":2}\n");
}

TEST_F(JournalFileTest, FailuresGiveTheReasonAndLeaveNoPartOfTheLine) {
  const auto missing = AppendJournalLine(JournalPlace{dir + "/none/J.LOG"}, "x\n");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->rfind("No such file or directory (opening " + dir + "/none/J.LOG)", 0), 0u) << *missing;
  const auto directory = AppendJournalLine(JournalPlace{dir}, "x\n");
  ASSERT_TRUE(directory);
  EXPECT_NE(directory->find("Is a directory"), std::string::npos) << *directory;

  ASSERT_FALSE(AppendJournalLine(JournalPlace{path}, "first\n"));
  struct Case {
    FileOp op;
    int fault;
    const char* reason;
  };
  const Case cases[] = {
      {FileOp::JournalOpen, EACCES, "Permission denied (opening "},
      {FileOp::JournalWrite, ENOSPC, "No space left on device (writing "},
      {FileOp::JournalWrite, kInjectShortTransfer, "stored only part of the line ("},
      {FileOp::JournalSync, EIO, "Input/output error (forcing to disk "},
  };
  for (const Case& c : cases) {
    const ScopedFileFaultInjector injector([&](FileOp op, const std::string&) { return op == c.op ? c.fault : 0; });
    const auto failure = AppendJournalLine(JournalPlace{path}, "second\n");
    ASSERT_TRUE(failure) << c.reason;
    EXPECT_EQ(failure->rfind(c.reason, 0), 0u) << *failure;
    EXPECT_EQ(Contents(path), "first\n") << c.reason;
  }
}

}  // namespace
}  // namespace taltu
