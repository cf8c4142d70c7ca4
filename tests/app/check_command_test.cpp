// --check on a sound board and on one with each problem planted once.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"

namespace taltu::testing {
namespace {

// Builds the expected text from the board, so tests can compare the program's whole output. The
// board must be written to dir before Check or IndexFiles is called.
class CheckTest : public AppTest {
 protected:
  ProcessRun Check() { return RunProcess({ProgramBinary(), "--check", dir.string()}, dir.string()); }
  // n counts records from 1 while users counts from 0, so Name(2) reads users[1] and 0 is not a
  // valid argument.
  std::string Name(std::uint16_t n) const { return "\"" + TrimBoth(TextView(board.users[n - 1u].UserName)).Str() + "\""; }
  // Entries go to the end of the file in the order given, which fixes the entry numbers --check
  // prints. Append mode creates an absent file and keeps what an existing one holds.
  void AppendIndexEntries(const std::string& file, const std::vector<IndexEntry>& entries) {
    std::ofstream out(dir / file, std::ios::binary | std::ios::app);
    for (const IndexEntry& e : entries) {
      const auto bytes = EncodeIndexEntry(e);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  // Matches the exact upper-case prefix: rfind with position 0 can succeed only at the start, and
  // its comparison adds 0 or 1. A file renamed to lower case is not counted.
  int IndexFiles() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      n += entry.path().filename().string().rfind("PCBNDX.", 0) == 0;
    }
    return n;
  }
};

TEST_F(CheckTest, SoundBoardGivesOnlyTheSummary) {
  Write(TypicalBoard());
  const ProcessRun run = Check();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "check: 12 users, " + std::to_string(IndexFiles()) + " index files; no problems found\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Inf(), infBefore);
  EXPECT_EQ(Users(), usersBefore);
}

TEST_F(CheckTest, EachPlantedProblemIsFoundOnce) {
  SampleBoard b = TypicalBoard();
  b.users[5].InfRecordNumber = 1000;                       // past the end of USERS.INF (21 records)
  b.users[7].InfRecordNumber = b.users[6].InfRecordNumber;  // shared with user 7 (so it names user 7)
  InfUserHead head = InfHeadOf(b, 10);
  SetText(head.InfUserName, "SOMEONE ELSE");
  SetInfHead(b, 10, head);
  // The board is written first and the entries are appended to its files. QUEUE ZERO is expected
  // as entry 1, so the board must bring no PCBNDX.Q entries of its own.
  WriteWithUserUnindexed(b, 4);
  AppendIndexEntries("PCBNDX.Q", {IndexEntry{0, MakeText<25>("QUEUE ZERO")},
                                  IndexEntry{13, MakeText<25>("QUEUE FAR")},
                                  IndexEntry{2, MakeText<25>("QUEUE OTHER")}});
  // The explicit length keeps the zero byte, which would end a plain C string: 2 bytes and the 5
  // letters of QUEUE make 7. The stream is a temporary, closed at the end of the statement, so the
  // bytes are written out before Check runs.
  std::ofstream(dir / "PCBNDX.Q", std::ios::binary | std::ios::app) << std::string("\x05\x00QUEUE", 7);
  const std::string r7 = std::to_string(b.users[6].InfRecordNumber);
  // The order counts, as the output is compared whole: index entries, then USERS records by
  // number, then users absent from the index. Four index lines, one for record 6, two for record 8
  // and one each for 10 and 4 make 9.
  const std::string expected =
      "PCBNDX.Q entry 1 \"QUEUE ZERO\": record number 0 (records are counted from 1)\n"
      "PCBNDX.Q entry 2 \"QUEUE FAR\": record 13 is past the end of USERS (12 records)\n"
      "PCBNDX.Q entry 3 \"QUEUE OTHER\": record 2 is " + Name(2) + "\n"
      "PCBNDX.Q entry 4: only 7 bytes of 27 (the file ends part-way)\n"
      "USERS record 6 " + Name(6) + ": USERS.INF record 1000 is past the end of USERS.INF (21 records)\n"
      "USERS record 8 " + Name(8) + ": USERS.INF record " + r7 + " is also that of USERS record 7\n"
      "USERS record 8 " + Name(8) + ": USERS.INF record " + r7 + " names " + Name(7) + "\n"
      "USERS record 10 " + Name(10) + ": USERS.INF record " + std::to_string(b.users[9].InfRecordNumber) +
      " names \"SOMEONE ELSE\"\n"
      "USERS record 4 " + Name(4) + ": not in the index\n"
      "check: 12 users, " + std::to_string(IndexFiles()) + " index files; 9 problems found\n";
  const ProcessRun run = Check();
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Inf(), infBefore) << "nothing written";
}

// Record numbers far apart and alike in their low 16 bits: each shared record is
// reported against its first user, whatever order the numbers come in.
TEST_F(CheckTest, SharedRecordsNameTheirFirstUserWhateverTheNumbers) {
  SampleBoard b = TypicalBoard();
  // 70000 - 65536 and 135536 - 2 * 65536 are both 4464, so comparing 16 bits would take all six
  // users for sharers of one record. In full, users 2, 5 and 9 share 70000, users 3 and 11 share
  // 4464, and user 6 shares with nobody.
  for (const auto& [user, record] : {std::pair{2, 70000}, {3, 4464}, {5, 70000}, {6, 135536}, {9, 70000}, {11, 4464}}) {
    b.users[user - 1].InfRecordNumber = record;
  }
  Write(b);
  const auto pastEnd = [&](int user, int record) {
    return "USERS record " + std::to_string(user) + " " + Name(static_cast<std::uint16_t>(user)) +
           ": USERS.INF record " + std::to_string(record) + " is past the end of USERS.INF (21 records)\n";
  };
  const auto shared = [&](int user, int record, int first) {
    return "USERS record " + std::to_string(user) + " " + Name(static_cast<std::uint16_t>(user)) +
           ": USERS.INF record " + std::to_string(record) + " is also that of USERS record " + std::to_string(first) +
           "\n";
  };
  const ProcessRun run = Check();
  EXPECT_EQ(run.code, 1);
  // A user's past-the-end line comes before the shared line. User 9 is reported against 2, not
  // against 5. Six lines of the first kind and three of the second make 9.
  EXPECT_EQ(run.out, pastEnd(2, 70000) + pastEnd(3, 4464) + pastEnd(5, 70000) + shared(5, 70000, 2) +
                         pastEnd(6, 135536) + pastEnd(9, 70000) + shared(9, 70000, 2) + pastEnd(11, 4464) +
                         shared(11, 4464, 3) + "check: 12 users, " + std::to_string(IndexFiles()) +
                         " index files; 9 problems found\n");
}

// The index files are found as the lookup finds them, whatever the case of their names.
TEST_F(CheckTest, IndexFilesInAnotherCaseAreRead) {
  Write(TypicalBoard());
  // Counted before the renaming, because IndexFiles would not match the lower-case names
  // afterwards.
  const int files = IndexFiles();
  // The paths are gathered first and renamed in a second loop, since it is unspecified whether an
  // open directory_iterator shows changes made meanwhile.
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("PCBNDX.", 0) == 0) names.push_back(entry.path());
  }
  for (const auto& path : names) {
    std::string lower = path.filename().string();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(path, dir / lower);
  }
  const ProcessRun run = Check();
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "check: 12 users, " + std::to_string(files) + " index files; no problems found\n");
}

// Names in mixed case in USERS, and in the index in either case: the cross-check
// compares them as the searches do, code page letters included.
TEST_F(CheckTest, IndexNamesMatchUsersNamesRegardlessOfCase) {
  SampleBoard mixed = TypicalBoard();
  SetText(mixed.users[3].UserName, "John Doe");
  // The literal is split after the second escape because a hex escape takes in every hex digit
  // that follows, and the e of "ez" is one.
  SetText(mixed.users[7].UserName, "Jos\x82 Nu\xA4" "ez");
  // The name in USERS.INF has to follow the one in USERS, or --check would report that the record
  // names someone else.
  for (std::uint16_t n : {4, 8}) {
    InfUserHead head = InfHeadOf(mixed, n);
    head.InfUserName = mixed.users[n - 1u].UserName;
    SetInfHead(mixed, n, head);
  }
  SampleBoard upper = mixed;
  SetText(upper.users[3].UserName, "JOHN DOE");
  SetText(upper.users[7].UserName, "JOS\x90 NU\xA5" "EZ");
  // USERS and USERS.INF come from mixed in both rounds; only the PCBNDX files come from *index.
  // ClearDir keeps the first round's files out of the second.
  for (const SampleBoard* index : {&mixed, &upper}) {
    ClearDir();
    std::vector<BoardFile> files;
    const auto isIndex = [](const BoardFile& f) { return f.name.rfind("PCBNDX.", 0) == 0; };
    for (BoardFile& f : EncodeBoard(mixed)) {
      if (!isIndex(f)) files.push_back(std::move(f));
    }
    for (BoardFile& f : EncodeBoard(*index)) {
      if (isIndex(f)) files.push_back(std::move(f));
    }
    WriteBoardFiles(dir.string(), files);
    const ProcessRun run = Check();
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, "check: 12 users, " + std::to_string(IndexFiles()) + " index files; no problems found\n");
  }
}

TEST_F(CheckTest, LayoutTheStartUpRefusesIsReportedAndTheIndexStillChecked) {
  const struct {
    // Only 0 is acted on: it replaces the app list below. Any other value leaves the list of
    // TypicalBoard as it is.
    int installedApps;
    std::int32_t recordSize;
    std::string line;
  } cases[] = {
      {3, 20, "USERS.INF: USERS.INF user records are shorter than 33 bytes; the file cannot be used.\n"},
      {0, 128, "USERS.INF: Taltu TPA has not been installed!  This program is, therefore, irrelevant.\n"},
  };
  for (const auto& c : cases) {
    SampleBoard b = TypicalBoard();
    b.header.InfRecordSize = c.recordSize;
    if (c.installedApps == 0) b.apps = {MakeAppEntry("QMAIL", 60), MakeAppEntry("BLTNS", 40), MakeAppEntry("OTHER", 90)};
    Write(b);
    AppendIndexEntries("PCBNDX.Q", {IndexEntry{0, MakeText<25>("QUEUE ZERO")}});
    const ProcessRun run = Check();
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, c.line +
                           "PCBNDX.Q entry 1 \"QUEUE ZERO\": record number 0 (records are counted from 1)\n"
                           "check: 12 users, " + std::to_string(IndexFiles()) +
                           " index files; 2 problems found (USERS.INF not checked)\n");
    // The helper appends, so a PCBNDX.Q left over from this case could turn the next one's entry 1
    // into entry 2.
    std::filesystem::remove(dir / "PCBNDX.Q");
  }
}

}  // namespace
}  // namespace taltu::testing

namespace taltu::testing {
namespace {

// A USERS.INF that is USERS under another name: --list refuses it as the screen does,
// --check reports it as its one finding; neither reads a record of it.
TEST_F(CheckTest, BoardFilesThatAreOneAnotherAreRefusedOrReported) {
  Write(TypicalBoard());
  std::filesystem::remove(dir / "USERS.INF");
  std::filesystem::create_symlink(dir / "USERS", dir / "USERS.INF");
  const std::string problem =
      "USERS.INF is the same file as USERS (a link to it); the files cannot be used.\n";

  const ProcessRun list = RunProcess({ProgramBinary(), "--list", dir.string()}, dir.string());
  EXPECT_EQ(list.code, 68);
  EXPECT_EQ(list.out, "");
  EXPECT_EQ(list.err, "taltuchk: " + problem);

  const ProcessRun check = Check();
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out, problem + "check: board files not read; 1 problem found\n");
  EXPECT_EQ(check.err, "");
  // A write to USERS.INF would pass through the link into USERS, so this one comparison covers
  // both names.
  EXPECT_EQ(Users(), usersBefore);
}

}  // namespace
}  // namespace taltu::testing
