// Failing disks: every file operation of a typical session fails in turn, through the
// file layer's injection point. Each fault must end the program with the run-time error
// report and its number as exit code, with the terminal restored, and leave the data
// files as they were, except for a write that had completed before the fault; or, for
// the faults the operator is told of in a window (a held record, a journal that cannot
// be written), leave them untouched and let the session go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iomanip>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_test_hooks.h"
#include "platform/files.h"
#include "tests/app/app_fixture.h"
#include "userbase/fixed_text.h"

namespace taltu::testing {
namespace {

struct Operation {
  FileOp op;
  std::string path;
};

// How an operation is made to fail, and the report it must give.
struct Fault {
  const char* name;
  int injected;  // errno, or kInjectShortTransfer
  bool transfersOnly;  // reads and writes only
  bool writesOnly;
  int Expected(FileOp op) const {
    if (injected == kInjectShortTransfer) {
      return op == FileOp::Write || op == FileOp::ReadBack ? kErrShortWrite : kErrShortRead;
    }
    if (injected == ENOSPC && op == FileOp::Write) return kErrShortWrite;
    return DosErrorFromErrno(injected);
  }
};

const Fault kFaults[] = {
    {"EIO", EIO, false, false},
    {"short", kInjectShortTransfer, true, false},
    {"ENOSPC", ENOSPC, true, true},
    {"EACCES", EACCES, false, false},
};

std::string BaseName(const std::string& dosPath) {
  const auto slash = dosPath.find_last_of("\\/");
  return slash == std::string::npos ? dosPath : dosPath.substr(slash + 1);
}

class FaultInjection : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Write(TypicalBoard());
    indexFiles = IndexFiles();
  }
  // Banner; user 1's balance to 150, confirmed; PgDn; Find User by the start of user
  // 3's name; Locate Text with part of user 5's city; Esc.
  std::vector<KeyCode> SessionKeys() const {
    const std::string name(TrimmedText(board.users[2].UserName).substr(0, 5));
    const std::string city(TrimmedText(board.users[4].City).substr(0, 4));
    return Seq({"150", KeyEnter, "Y", KeyEnter, KeyPgDn, KeyAltF, name, KeyEnter, KeyAltL, city,
                KeyEnter, KeyEsc});
  }

  template <std::size_t N>
  static std::string_view TrimmedText(const FixedText<N>& field) {
    std::string_view t = TextView(field);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  }

  std::map<std::string, std::vector<std::uint8_t>> IndexFiles() const {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("PCBNDX.")) files[name] = ReadAll(entry.path());
    }
    return files;
  }

  // Runs the session with an injector that records every operation and fails the one
  // numbered failAt (none when negative) with the given fault.
  struct Outcome {
    int code = 0;
    std::string out, err;
    std::vector<Operation> operations;
  };
  Outcome RunSession(long failAt, int injected) {
    Outcome outcome;
    const ScopedFileFaultInjector injector([&, failAt, injected](FileOp op, const std::string& path) {
      const long index = static_cast<long>(outcome.operations.size());
      outcome.operations.push_back({op, path});
      return index == failAt ? injected : 0;
    });
    backend = ScriptedBackend();
    frames.clear();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    outcome.code = Run(SessionKeys());
    outcome.out = ::testing::internal::GetCapturedStdout();
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
  }

  std::map<std::string, std::vector<std::uint8_t>> indexFiles;
};

TEST_F(FaultInjection, EveryOperationOfASessionFailsCleanly) {
  const std::filesystem::path journal = dir / "TALTUCHK.LOG";
  const Outcome clean = RunSession(-1, 0);
  ASSERT_EQ(clean.code, 0) << clean.err;
  ASSERT_TRUE(clean.out.empty() && clean.err.empty());
  const std::vector<std::uint8_t> journalLine = ReadAll(journal);
  ASSERT_EQ(std::count(journalLine.begin(), journalLine.end(), '\n'), 1) << "one journal line";
  // The session must have done what it is meant to exercise: one save (the lock, the
  // fresh reads, the journal, the write, its sync and read-back), a search that opened
  // an index file, and the closes of shutdown.
  long writeAt = -1, lockAt = -1, saveEnd = -1;
  std::map<FileOp, int> perKind;
  for (std::size_t i = 0; i < clean.operations.size(); ++i) {
    const FileOp op = clean.operations[i].op;
    ++perKind[op];
    if (op == FileOp::Write) {
      ASSERT_EQ(writeAt, -1) << "more than one write";
      writeAt = static_cast<long>(i);
    }
    if (op == FileOp::Lock && lockAt < 0) lockAt = static_cast<long>(i);
    if (op == FileOp::ReadBack) saveEnd = static_cast<long>(i);
  }
  ASSERT_GE(writeAt, 0);
  ASSERT_GT(writeAt, lockAt);
  // The save begins with the identities of the files it reads, just before the lock.
  long saveAt = lockAt;
  while (saveAt > 0 && clean.operations[static_cast<std::size_t>(saveAt - 1)].op == FileOp::Stat) --saveAt;
  ASSERT_EQ(lockAt - saveAt, 2);
  ASSERT_GT(saveEnd, writeAt);
  ASSERT_GE(perKind[FileOp::Close], 3);
  for (FileOp op : {FileOp::Lock, FileOp::Stat, FileOp::Sync, FileOp::JournalOpen, FileOp::JournalLock,
                    FileOp::JournalWrite, FileOp::JournalSync}) {
    ASSERT_GE(perKind[op], 1) << FileOpName(op);
  }
  const std::vector<std::uint8_t> infSaved = Inf();
  ASSERT_NE(infSaved, infBefore);

  // Faults that the operator is told of in a window, the session going on: a record
  // held by the board, a journal that cannot take the line, and a fresh read under the
  // lock that finds the file shorter (the board changed it).
  auto windowFor = [&](long k, const Fault& fault) -> std::string {
    const FileOp op = clean.operations[static_cast<std::size_t>(k)].op;
    if (op == FileOp::Lock && fault.injected == EACCES) return "( In use )";
    if (op == FileOp::JournalOpen || op == FileOp::JournalLock || op == FileOp::JournalWrite ||
        op == FileOp::JournalSync) {
      return "( Journal )";
    }
    if (op == FileOp::Read && k > lockAt && k < writeAt && fault.injected == kInjectShortTransfer) return "( Changed )";
    return "";
  };

  const std::regex reportPattern("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
  // (operation, fault) -> exit code, for the table.
  std::map<std::pair<FileOp, std::string>, std::map<int, int>> table;
  int runs = 0;
  for (std::size_t k = 0; k < clean.operations.size(); ++k) {
    const Operation& target = clean.operations[k];
    for (const Fault& fault : kFaults) {
      const bool transfer = target.op == FileOp::Read || target.op == FileOp::Write ||
                            target.op == FileOp::ReadBack || target.op == FileOp::JournalWrite;
      if ((fault.transfersOnly && !transfer) || (fault.writesOnly && target.op != FileOp::Write)) continue;
      WriteBoardFiles(dir.string(), EncodeBoard(board));
      std::filesystem::remove(journal);
      const Outcome run = RunSession(static_cast<long>(k), fault.injected);
      ++runs;
      SCOPED_TRACE(::testing::Message() << "operation " << k << " (" << FileOpName(target.op) << " "
                                        << target.path << "), fault " << fault.name);
      ++table[{target.op, fault.name}][run.code];
      EXPECT_TRUE(backend.screenMode && backend.finished) << "terminal not restored";
      EXPECT_EQ(Users(), usersBefore);
      EXPECT_EQ(IndexFiles(), indexFiles);
      // The same session up to the fault.
      ASSERT_GE(run.operations.size(), k + 1);
      for (std::size_t i = 0; i <= k; ++i) {
        EXPECT_EQ(run.operations[i].op, clean.operations[i].op);
        EXPECT_EQ(run.operations[i].path, clean.operations[i].path);
      }

      // The start-up check that the files are not one another cannot tell when the system
      // cannot say which file a path is; the opens that follow then judge.
      if (target.op == FileOp::Stat && static_cast<long>(k) < saveAt) {
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(run.out.empty() && run.err.empty()) << run.out << run.err;
        EXPECT_EQ(Inf(), infSaved);
        continue;
      }
      const std::string window = windowFor(static_cast<long>(k), fault);
      if (!window.empty()) {
        // Told, nothing written, and the session goes on to its end.
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(run.out.empty() && run.err.empty()) << run.out << run.err;
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                [&](const std::string& f) { return f.find(window) != std::string::npos; }))
            << "no window " << window;
        EXPECT_EQ(Inf(), infBefore);
        if (target.op == FileOp::JournalOpen || target.op == FileOp::JournalLock ||
            target.op == FileOp::JournalWrite || target.op == FileOp::JournalSync) {
          EXPECT_TRUE(ReadAll(journal).empty()) << "half a journal line, or one for nothing";
        }
        continue;
      }

      const int expected = fault.Expected(target.op);
      EXPECT_EQ(run.code, expected);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(run.out, m, reportPattern)) << "stdout: " << run.out;
      EXPECT_EQ(std::stoi(m[1]), expected);
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_NE(run.err.find(BaseName(target.path)), std::string::npos) << run.err;
      EXPECT_EQ(run.operations.size(), k + 1) << "operations after the fault";
      // A write that stops part-way, or that cannot be forced to disk or read back,
      // puts back the bytes it replaced: never a torn or unconfirmed record.
      const std::vector<std::uint8_t> infExpected = static_cast<long>(k) > saveEnd ? infSaved : infBefore;
      EXPECT_EQ(Inf(), infExpected);
      if (static_cast<long>(k) >= writeAt && static_cast<long>(k) <= saveEnd &&
          (target.op != FileOp::Write || fault.injected == kInjectShortTransfer)) {
        EXPECT_NE(run.err.find("were put back"), std::string::npos) << run.err;
      }
    }
  }

  std::ostringstream report;
  report << "Fault injection: " << clean.operations.size() << " file operations in the session, "
         << runs << " faulty runs\n";
  report << std::left << std::setw(14) << "op" << std::setw(7) << "count" << std::setw(8) << "fault"
         << "exit codes (runs)\n";
  for (const auto& [key, codes] : table) {
    report << std::setw(14) << FileOpName(key.first) << std::setw(7) << perKind[key.first] << std::setw(8)
           << key.second;
    for (const auto& [code, count] : codes) report << code << " (" << count << ") ";
    report << "\n";
  }
  std::cout << report.str();
}

}  // namespace
}  // namespace taltu::testing
