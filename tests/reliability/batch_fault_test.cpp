// Failing disks under a change of every user: each file operation of `--all --add +1`
// fails in turn. Whatever fails, the run ends by itself, USERS and the
// index files are untouched, no byte of USERS.INF but the slices changes, and every slice
// holds its old bytes or the new bytes of the journal line planned for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "tests/support/file_test_hooks.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

class BatchFaults : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Write(TypicalBoard());
    users = ReadAll(dir / "USERS");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename().string().starts_with("PCBNDX.")) index[entry.path()] = ReadAll(entry.path());
    }
  }

  struct Outcome {
    int code = 0;
    std::string out, err;
    std::vector<FileOp> operations;
  };

  // One run with the operation numbered failAt (none when negative) failed.
  Outcome RunAll(long failAt, int injected) {
    std::filesystem::remove(dir / "TALTUCHK.LOG");
    WriteFile(dir / "USERS.INF", infBefore);
    Outcome outcome;
    const ScopedFileFaultInjector injector([&](FileOp op, const std::string&) {
      const long n = static_cast<long>(outcome.operations.size());
      outcome.operations.push_back(op);
      return n == failAt ? injected : 0;
    });
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    outcome.code = RunSession({"--all", "--add", "+1", dir.string()});
    outcome.out = ::testing::internal::GetCapturedStdout();
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
  }

  Bytes users;
  std::map<std::filesystem::path, Bytes> index;
};

TEST_F(BatchFaults, EveryOperationOfAChangeOfEveryUserFailsWithoutLoss) {
  const Outcome clean = RunAll(-1, 0);
  ASSERT_TRUE(clean.code == 0 || clean.code == 1) << clean.err;
  const std::size_t writtenClean = static_cast<std::size_t>(
      std::count(clean.out.begin(), clean.out.end(), '\n'));
  ASSERT_GE(writtenClean, 3u) << "a run of several changes: " << clean.out << clean.err;
  ASSERT_GT(clean.operations.size(), 10u);

  int runs = 0;
  for (long k = 0; k < static_cast<long>(clean.operations.size()); ++k) {
    for (int injected : {EIO, kInjectShortTransfer}) {
      const FileOp op = clean.operations[static_cast<std::size_t>(k)];
      const bool transfer = op == FileOp::Read || op == FileOp::Write || op == FileOp::ReadBack ||
                            op == FileOp::JournalWrite;
      if (injected == kInjectShortTransfer && !transfer) continue;
      SCOPED_TRACE(::testing::Message() << "operation " << k << " (" << FileOpName(op) << "), fault "
                                        << (injected == EIO ? "EIO" : "short"));
      const Outcome run = RunAll(k, injected);
      ++runs;
      // A fault the run can do without (a path probed, a block read that falls back to
      // the record's own read) leaves the clean run's result; any other ends it.
      const bool absorbed = run.code == clean.code;
      if (absorbed) {
        EXPECT_EQ(run.out, clean.out) << run.err;
      }

      EXPECT_EQ(ReadAll(dir / "USERS"), users);
      for (const auto& [path, bytes] : index) EXPECT_EQ(ReadAll(path), bytes) << path;

      const std::filesystem::path journalPath = dir / "TALTUCHK.LOG";
      const std::string journal = std::filesystem::exists(journalPath) ? ReadAllText(journalPath) : "";
      const JournalContents contents = ParseJournal(journal);
      EXPECT_TRUE(contents.problems.empty()) << "no part of a line is left: " << journal;
      std::map<std::uint32_t, const JournalEntry*> planned;
      for (const NumberedJournalEntry& n : contents.entries) {
        if (n.entry.outcome.empty()) planned[n.entry.user] = &n.entry;
      }
      const Bytes inf = ReadAll(dir / "USERS.INF");
      ASSERT_EQ(inf.size(), infBefore.size());
      Bytes expected = infBefore;
      for (std::uint32_t user = 1; user <= board.users.size(); ++user) {
        Slice slice;
        try {
          slice = SliceOf(users, infBefore, user);
        } catch (const std::runtime_error&) {
          continue;  // no slice: nothing of this user may change
        }
        const Slice::Bytes5 now = slice.In(inf);
        if (now == slice.bytes) continue;
        const auto line = planned.find(user);
        ASSERT_NE(line, planned.end()) << "user " << user << " changed without a journal line";
        EXPECT_TRUE(std::equal(now.begin(), now.end(), line->second->newBytes.begin()))
            << "user " << user << " holds neither its old bytes nor its line's new ones";
        slice.Put(expected, now);
      }
      EXPECT_EQ(inf, expected) << "only slices change";
      if (absorbed) {
        EXPECT_EQ(planned.size(), writtenClean) << "every change made, as in the clean run";
      }
    }
  }
  EXPECT_GT(runs, 20);
}

}  // namespace
}  // namespace taltu::testing
