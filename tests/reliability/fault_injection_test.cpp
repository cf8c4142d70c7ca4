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

#include "platform/files.h"
#include "tests/app/app_fixture.h"
#include "tests/support/file_test_hooks.h"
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
    std::map<long, int> faults;
    if (failAt >= 0) faults[failAt] = injected;
    return RunSessionWith(faults);
  }
  // The same with a fault at each operation the map numbers.
  Outcome RunSessionWith(const std::map<long, int>& faults, const std::vector<KeyCode>& keys = {}) {
    Outcome outcome;
    const ScopedFileFaultInjector injector([&](FileOp op, const std::string& path) {
      const long index = static_cast<long>(outcome.operations.size());
      outcome.operations.push_back({op, path});
      const auto fault = faults.find(index);
      return fault == faults.end() ? 0 : fault->second;
    });
    backend = ScriptedBackend();
    frames.clear();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    outcome.code = Run(keys.empty() ? SessionKeys() : keys);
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
  // The session must have done what it is meant to exercise: one save (its checks, the
  // journal line, the three locks of the guard, the checks again under them, the write
  // and its read-back, and the sync after the locks are gone), a search that opened an
  // index file, and the closes of shutdown.
  long writeAt = -1, lockAt = -1, journalAt = -1, saveEnd = -1;
  std::map<FileOp, int> perKind;
  for (std::size_t i = 0; i < clean.operations.size(); ++i) {
    const FileOp op = clean.operations[i].op;
    ++perKind[op];
    if (op == FileOp::Write) {
      ASSERT_EQ(writeAt, -1) << "more than one write";
      writeAt = static_cast<long>(i);
    }
    if (op == FileOp::Lock && lockAt < 0) lockAt = static_cast<long>(i);
    if (op == FileOp::JournalOpen && journalAt < 0) journalAt = static_cast<long>(i);
    if (op == FileOp::Sync) saveEnd = static_cast<long>(i);
  }
  auto opAt = [&](long i) { return clean.operations[static_cast<std::size_t>(i)].op; };
  ASSERT_GE(writeAt, 0);
  ASSERT_GE(journalAt, 0);
  // The journal line, appended under the journal's own lock, is on disk before the first
  // lock of the guard is taken; the guard is three locks.
  ASSERT_EQ(opAt(journalAt + 1), FileOp::JournalLock);
  ASSERT_EQ(opAt(journalAt + 3), FileOp::JournalSync);
  ASSERT_EQ(lockAt, journalAt + 4);
  ASSERT_EQ(perKind[FileOp::Lock], 3);
  ASSERT_EQ(opAt(lockAt + 2), FileOp::Lock);
  // Then the write, its read-back and, the locks let go, its sync.
  ASSERT_GT(writeAt, lockAt);
  ASSERT_EQ(opAt(writeAt + 1), FileOp::ReadBack);
  ASSERT_EQ(saveEnd, writeAt + 2);
  // The save begins with the identities of the files it reads and their first checks.
  long saveAt = journalAt;
  while (saveAt > 0 && (opAt(saveAt - 1) == FileOp::Stat || opAt(saveAt - 1) == FileOp::Read)) --saveAt;
  for (long i = saveAt; i < saveAt + 4; ++i) ASSERT_EQ(opAt(i), FileOp::Stat) << i;
  ASSERT_GE(perKind[FileOp::Close], 3);
  for (FileOp op : {FileOp::Lock, FileOp::Stat, FileOp::Sync, FileOp::JournalOpen, FileOp::JournalLock,
                    FileOp::JournalWrite, FileOp::JournalSync}) {
    ASSERT_GE(perKind[op], 1) << FileOpName(op);
  }
  const std::vector<std::uint8_t> infSaved = Inf();
  ASSERT_NE(infSaved, infBefore);

  // Faults that the operator is told of in a window, the session going on: a record
  // held by the board or by another change of this tool, a journal that cannot take the
  // line, and a fresh read before or under the locks that finds the file shorter (the
  // board changed it).
  auto windowFor = [&](long k, const Fault& fault) -> std::string {
    const FileOp op = opAt(k);
    if (op == FileOp::Lock && fault.injected == EACCES) return "( In use )";
    if (op == FileOp::JournalOpen || op == FileOp::JournalLock || op == FileOp::JournalWrite ||
        op == FileOp::JournalSync) {
      return "( Journal )";
    }
    if (op == FileOp::Read && k > saveAt && k < writeAt && fault.injected == kInjectShortTransfer) return "( Changed )";
    return "";
  };
  // A refusal after the journal line: a second line names the change and says why.
  auto refusedAfterTheLine = [&](const std::vector<std::string>& reasons) {
    const std::string text = ReadAllText(journal);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    const std::string first = text.substr(0, text.find('\n'));
    const std::string second = text.substr(first.size() + 1);
    const std::size_t id = first.find(",\"change\":");
    ASSERT_NE(id, std::string::npos) << first;
    const std::string tail = second.substr(second.find(",\"change\":"));
    EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const std::string& reason) {
      return tail == first.substr(id, first.size() - id - 1) + ",\"outcome\":\"refused\",\"reason\":\"" + reason + "\"}\n";
    })) << tail;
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
        } else if (static_cast<long>(k) < journalAt) {
          EXPECT_TRUE(ReadAll(journal).empty()) << "a journal line for a change seen refused before it";
        } else if (target.op == FileOp::Lock) {
          refusedAfterTheLine({static_cast<long>(k) == lockAt + 2 ? "the user is being changed by another TaltuChk"
                                                                    : "the user's record is in use by the board"});
          if (static_cast<long>(k) == lockAt + 2) {
            EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const std::string& f) {
              return f.find("This user is being changed by another TaltuChk.") != std::string::npos;
            }));
          }
        } else {
          refusedAfterTheLine(
              {"the board changed this user's record meanwhile", "the record now lies beyond the end of USERS.INF"});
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
      // After a failed sync, the locks are taken again for the put-back; nothing else.
      const std::size_t after = target.op == FileOp::Sync && static_cast<long>(k) == saveEnd ? 3 : 0;
      EXPECT_EQ(run.operations.size(), k + 1 + after) << "operations after the fault";
      for (std::size_t i = k + 1; i < run.operations.size(); ++i) EXPECT_EQ(run.operations[i].op, FileOp::Lock);
      // A write that stops part-way, or that cannot be read back or forced to disk, puts
      // back the bytes it replaced (here nobody else wrote them): never a torn or
      // unconfirmed record.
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

// A change refused under the locks whose second journal line, the one that says so,
// cannot be written: the refusal stands, nothing is written, and the operator is told
// that the journal lacks the outcome. The change's own line stays whole.
TEST_F(FaultInjection, ARefusalWhoseJournalLineFailsStillStands) {
  const std::filesystem::path journal = dir / "TALTUCHK.LOG";
  const Outcome clean = RunSession(-1, 0);
  ASSERT_EQ(clean.code, 0) << clean.err;
  long lockAt = -1;
  for (std::size_t i = 0; i < clean.operations.size() && lockAt < 0; ++i) {
    if (clean.operations[i].op == FileOp::Lock) lockAt = static_cast<long>(i);
  }
  ASSERT_GE(lockAt, 0);
  int runs = 0;
  for (long lock = lockAt; lock < lockAt + 3; ++lock) {
    WriteBoardFiles(dir.string(), EncodeBoard(board));
    std::filesystem::remove(journal);
    const Outcome refused = RunSession(lock, EACCES);
    ASSERT_EQ(refused.code, 0) << refused.err;
    std::vector<long> journalOps;
    for (std::size_t i = static_cast<std::size_t>(lock) + 1; i < refused.operations.size(); ++i) {
      const FileOp op = refused.operations[i].op;
      if (op == FileOp::JournalOpen || op == FileOp::JournalWrite || op == FileOp::JournalSync) {
        journalOps.push_back(static_cast<long>(i));
      }
    }
    ASSERT_EQ(journalOps.size(), 3u) << "the refusal's line: open, write, sync";
    for (long k : journalOps) {
      for (int injected : {EIO, kInjectShortTransfer}) {
        if (injected == kInjectShortTransfer && refused.operations[static_cast<std::size_t>(k)].op != FileOp::JournalWrite) {
          continue;
        }
        SCOPED_TRACE(::testing::Message() << "lock " << lock - lockAt << ", operation " << k << " ("
                                          << FileOpName(refused.operations[static_cast<std::size_t>(k)].op)
                                          << "), fault " << injected);
        WriteBoardFiles(dir.string(), EncodeBoard(board));
        std::filesystem::remove(journal);
        // The session's keys, with one more for the second window.
        std::vector<KeyCode> keys = SessionKeys();
        keys.insert(keys.begin() + 6, ' ');  // after "150", Enter, "Y", Enter
        const Outcome run = RunSessionWith({{lock, EACCES}, {k, injected}}, keys);
        ++runs;
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(run.out.empty() && run.err.empty()) << run.out << run.err;
        auto shown = [&](const std::string& text) {
          return std::any_of(frames.begin(), frames.end(),
                             [&](const std::string& f) { return f.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(shown("( In use )"));
        EXPECT_TRUE(shown("What became of the change cannot be recorded in the journal:"));
        EXPECT_EQ(Inf(), infBefore);
        const std::string text = ReadAllText(journal);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text.find("\"outcome\""), std::string::npos) << "half a second line: " << text;
      }
    }
  }
  EXPECT_EQ(runs, 12);
}

}  // namespace
}  // namespace taltu::testing
