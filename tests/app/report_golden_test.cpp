// Every report of the real binary over the benchmark's boards at 300 users (USERS.INF in
// the users' order and shuffled, and the first with a few users the reports note)
// compared byte for byte with the output of an earlier
// build, kept in tests/app/golden/: a change to the reports' speed must not change what
// they print. TALTU_UPDATE_GOLDEN=1 writes the references afresh from this build; do
// that only for an intended change of the output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "tests/app/binary_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tools/board_builder.h"
#include "userbase/fixed_text.h"
#include "userbase/journal_line.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

constexpr std::uint32_t kUsers = 300;

std::string GoldenPath(const std::string& name) {
  return std::string(TALTU_SOURCE_DIR) + "/tests/app/golden/" + name;
}

bool Updating() {
  const char* update = std::getenv("TALTU_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// Every occurrence of from in text replaced by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The plain board with a user without a USERS.INF record (2), one whose record names
// another user (3) and one in no index file (4).
void WriteNotedBoard(const std::string& at) {
  SampleBoard b = MakeSampleBoard(BoardOptions{kUsers, 1, false});
  b.users[1].InfRecordNumber = 0;
  InfUserHead other = InfHeadOf(b, 3);
  SetText(other.InfUserName, "SOMEONE ELSE");
  SetInfHead(b, 3, other);
  SampleBoard unindexed = b;
  SetText(unindexed.users[3].UserName, "");
  const auto isIndex = [](const BoardFile& f) { return f.name.rfind("PCBNDX.", 0) == 0; };
  std::vector<BoardFile> files;
  for (BoardFile& f : EncodeBoard(b)) {
    if (!isIndex(f)) files.push_back(std::move(f));
  }
  for (BoardFile& f : EncodeBoard(unindexed)) {
    if (isIndex(f)) files.push_back(std::move(f));
  }
  WriteBoardFiles(at, files);
}

class ReportGoldenTest : public ::testing::Test {
 protected:
  // The program with a fixed time zone, locale, operator and day, so that nothing of this
  // machine or this run reaches the output but the temporary directory, which is
  // written as "<dir>" (its name has the same length every time, so no column moves).
  ProcessRun Taltu(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "TZ=UTC", "LC_ALL=C.UTF-8", "SUDO_USER=operator",
                             "TALTUCHK_TODAY=1998-06-30", ProgramBinary()});
    ProcessRun run = RunProcess(args, scratch.Path());
    run.out = ReplaceAll(run.out, dir.Path(), "<dir>");
    run.err = ReplaceAll(run.err, dir.Path(), "<dir>");
    return run;
  }

  void ExpectGolden(const std::string& name, const std::string& output) {
    const std::string path = GoldenPath(name);
    if (Updating()) {
      WriteTextFile(path, output);
      return;
    }
    Bytes golden;
    ASSERT_TRUE(TryReadAll(path, golden)) << "no reference " << path << "; write it with TALTU_UPDATE_GOLDEN=1";
    const std::string expected(golden.begin(), golden.end());
    if (output == expected) return;
    std::size_t at = 0;
    while (at < output.size() && at < expected.size() && output[at] == expected[at]) ++at;
    const std::size_t lineStart = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
    ADD_FAILURE() << name << " differs from its reference at byte " << at << " (of " << output.size() << ", reference "
                  << expected.size() << ")\nreference: " << expected.substr(lineStart, expected.find('\n', at) - lineStart)
                  << "\nnow:       " << output.substr(lineStart, output.find('\n', at) - lineStart);
  }

  TempDir dir{"taltu"};
  TempDir scratch{"taltu"};
};

TEST_F(ReportGoldenTest, ListAndCheckPrintWhatTheyPrintedBefore) {
  const struct {
    const char* name;
    std::vector<std::string> options;
  } reports[] = {
      {"list.txt", {"--list"}},
      {"list.csv", {"--list", "--csv"}},
      {"list.json", {"--list", "--json"}},
      {"list_min_max.txt", {"--list", "--min", "500", "--max", "1500"}},
      {"list_min.csv", {"--list", "--csv", "--min", "2000"}},
      {"list_max.json", {"--list", "--json", "--max", "300"}},
      {"list_notes.txt", {"--list", "--notes"}},
      {"list_notes.json", {"--list", "--json", "--notes"}},
      {"check.txt", {"--check"}},
      {"stats.txt", {"--stats"}},
      {"stats.json", {"--stats", "--json"}},
  };
  WriteBoard(dir / "plain", BoardOptions{kUsers, 1, false});
  WriteBoard(dir / "shuffled", BoardOptions{kUsers, 1, true});
  WriteNotedBoard(dir.MakeDir("noted"));
  for (const std::string board : {"plain", "shuffled", "noted"}) {
    for (const auto& report : reports) {
      SCOPED_TRACE(board + " " + report.name);
      std::vector<std::string> args = report.options;
      args.push_back(dir / board);
      const ProcessRun run = Taltu(args);
      EXPECT_EQ(run.code, board == "noted" && args[0] == "--check" ? 1 : 0) << "--check: 1 for a finding";
      EXPECT_EQ(run.err, "");
      ExpectGolden(board + "_" + report.name, run.out);
    }
  }
}

// The journal of real changes (three sets, one of them superseded by a later one, and a
// revert), its times and change names then fixed, and a line for another board's
// USERS.INF added.
TEST_F(ReportGoldenTest, HistoryPrintsWhatItPrintedBefore) {
  const std::string board = dir / "plain";
  WriteBoard(board, BoardOptions{kUsers, 1, false});
  for (const std::vector<std::string>& change : std::vector<std::vector<std::string>>{
           {"--set", "1=100"}, {"--set", "2=200", "--set", "3=5"}, {"--set", "1=150"}, {"--revert", "2"}}) {
    std::vector<std::string> args = change;
    args.push_back(board);
    ASSERT_EQ(Taltu(args).code, 0) << change[0] << " " << change[1];
  }
  const std::string journal = board + "/TALTUCHK.LOG";
  const JournalContents read = ParseJournal(ReadAllText(journal));
  ASSERT_EQ(read.entries.size(), 5u);
  ASSERT_TRUE(read.problems.empty());
  std::string fixed;
  int n = 0;
  for (const NumberedJournalEntry& numbered : read.entries) {
    JournalEntry e = numbered.entry;
    ++n;
    e.time = "2024-03-0" + std::to_string(n) + "T1" + std::to_string(n) + ":05:09Z";
    e.id = "golden-" + std::to_string(n);
    e.batch.clear();  // each run's own name: the reference shows the journal without them
    fixed += FormatJournalLine(e);
    if (n == 3) {
      e.usersPath = "/elsewhere/USERS";
      e.infPath = "/elsewhere/USERS.INF";
      e.id = "golden-elsewhere";
      fixed += FormatJournalLine(e);
    }
  }
  WriteTextFile(journal, fixed);
  const ProcessRun run = Taltu({"--history", board});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  ExpectGolden("history.txt", run.out);
}

}  // namespace
}  // namespace taltu::testing
