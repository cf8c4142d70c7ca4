// The journal on the real binary: planted journals refused for --set and --history with
// the board byte for byte, a board directory whose name is not UTF-8, hostile journals
// fed to --history and --revert, and the follow-up lines of a change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "platform/cp437_utf8.h"
#include "platform/text.h"
#include "tests/app/app_fixture.h"
#include "tests/app/binary_run.h"
#include "userbase/journal_line.h"
#include "userbase/journal_reader.h"

namespace taltu::testing {
namespace {

namespace fs = std::filesystem;

// The first offending character of text, or "" when none: text must be UTF-8 with no
// control character (C0 but the line end, DEL, C1) in it.
std::string FirstControl(std::string_view text) {
  // Checks code points after decoding, not raw bytes, so the byte 0x9B inside a longer character
  // passes while U+009B, written C2 9B, is caught. The loop eats one character per turn and stops
  // at the first offender; empty text gives "".
  while (!text.empty()) {
    const Utf8Char decoded = DecodeUtf8Char(text);
    if (decoded.status != Utf8Char::Status::Complete) return "a byte that is not UTF-8";
    const char32_t ch = decoded.ch;
    // The line end is allowed because the reports are made of lines. A tab or a carriage return is
    // below 0x20 and counts as a control.
    if ((ch < 0x20 && ch != '\n') || (ch >= 0x7F && ch <= 0x9F)) return "control U+" + std::to_string(ch);
    text.remove_prefix(decoded.length);
  }
  return "";
}

// Replaces what path held. The stream is a temporary, closed at the end of the statement, so the
// bytes are in the file before the program is run.
void Put(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes.begin(), bytes.end());
}

// Runs the real program on a board of four users, whose first three hold 10, 20 and 30 minutes;
// the expected rows below start from these balances.
class ShellJournal : public AppTest {
 protected:
  void SetUp() override { Write(TypicalBoard(4)); }

  // The program goes first and the board directory last, with the options between them in the
  // order given. An empty boardDir stands for the fixture's own directory.
  ProcessRun Taltu(std::vector<std::string> args, const fs::path& boardDir = {}) {
    args.insert(args.begin(), ProgramBinary());
    args.push_back((boardDir.empty() ? dir : boardDir).string());
    return RunProcess(args, scratch.Path());
  }
  fs::path JournalPath() const { return dir / "TALTUCHK.LOG"; }
  // Gives the first index file the directory lists, in no set order, or "" when there is none.
  std::string IndexName() const {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind("PCBNDX.", 0) == 0) return e.path().filename().string();
    }
    return "";
  }
  // A snapshot of the board's files by name. Comparing two of them catches changed bytes and also
  // a file that came or went. The journal is left out, since a planted one is no part of the
  // board.
  std::map<std::string, Bytes> BoardBytes() const {
    std::map<std::string, Bytes> bytes;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name == "USERS" || name == "USERS.INF" || name.rfind("PCBNDX.", 0) == 0 || name == "PCBOARD.DAT") {
        bytes[name] = ReadAll(e.path());
      }
    }
    return bytes;
  }
  // Builds the line that a change of user's balance from oldBalance to newBalance would leave.
  // user counts from 1 and must be on the board with a USERS.INF record, as both user - 1 and
  // infRecord - 1 are used as positions.
  JournalEntry EntryFor(std::uint16_t user, std::int16_t oldBalance, std::int16_t newBalance) const {
    JournalEntry e;
    e.time = "2026-01-02T03:04:05Z";
    e.operatorName = "sysop";
    // The paths are absolute and normalized, because an entry whose path differs from the board's
    // is shown as belonging to another USERS.INF.
    e.usersPath = (fs::absolute(dir).lexically_normal() / "USERS").string();
    e.infPath = (fs::absolute(dir).lexically_normal() / "USERS.INF").string();
    e.user = user;
    e.name = TrimBoth(TextView(board.users[user - 1u].UserName)).Str();
    e.infRecord = board.users[user - 1u].InfRecordNumber;
    // Record numbers count from 1: record 2 lies one record size past the first 118 bytes, and the
    // time bank lies kTypicalTaltuOffset into it.
    e.offset = 118 + (e.infRecord - 1) * kTypicalInfRecordSize + kTypicalTaltuOffset;
    // Both byte strings start from the record on the board, so the old and the new one differ in
    // nothing but the balance.
    TimeBankRecord bank = TimeBankOf(board, user);
    bank.BalanceMinutes = oldBalance;
    e.oldBytes = EncodeTimeBankRecord(bank);
    bank.BalanceMinutes = newBalance;
    e.newBytes = EncodeTimeBankRecord(bank);
    e.via = "set";
    return e;
  }

  TempDir scratch{"taltu-out"};
};

// Each case plants something where the journal would be, runs --set and then --history, and
// expects either one refusal line from each or a recorded change. The refusal must come before
// USERS.INF is touched.
TEST_F(ShellJournal, APlantedJournalIsRefusedAndTheBoardKeptByteForByte) {
  // Lies in the board directory, so that clearing the directory between cases removes it too.
  const fs::path elsewhere = dir / "elsewhere.txt";
  const fs::path config = dir / "PCBOARD.DAT";
  struct Case {
    const char* what;
    // Run after the board is written afresh. It holds references to the locals above, which
    // outlive the table.
    std::function<void()> plant;
    std::vector<std::string> options;  // before --set
    const char* reason;                // nullptr: written
    fs::path lineIn;                   // written: the file that holds the journal's line
  };
  const std::string journal = JournalPath().string();
  // A reason is searched for inside the message and may stop early, as the one for the index file
  // does. IndexName() is called while this table is built, on the board from SetUp, so each
  // rewritten board must have an index file of the same name.
  const Case cases[] = {
      {"a FIFO", [&] { ::mkfifo(journal.c_str(), 0600); }, {}, "a FIFO, not a regular file", {}},
      {"a FIFO named", [&] { ::mkfifo((dir / "J").c_str(), 0600); }, {"--journal", (dir / "J").string()},
       "a FIFO, not a regular file", {}},
      {"a directory", [&] { fs::create_directory(JournalPath()); }, {}, "a directory, not a regular file", {}},
      {"a symbolic link", [&] { Put(elsewhere, Bytes{'x', '\n'}), fs::create_symlink(elsewhere, JournalPath()); },
       {}, "a symbolic link, not a file of its own", {}},
      {"a symbolic link to USERS", [&] { fs::create_symlink("USERS", JournalPath()); }, {},
       "a symbolic link, not a file of its own", {}},
      {"a dangling symbolic link", [&] { fs::create_symlink(elsewhere, JournalPath()); }, {},
       "a symbolic link, not a file of its own", {}},
      {"a hard link", [&] { Put(elsewhere, Bytes{'x', '\n'}), fs::create_hard_link(elsewhere, JournalPath()); },
       {}, "a file with 2 names (hard links)", {}},
      {"a hard link to USERS.INF", [&] { fs::create_hard_link(dir / "USERS.INF", JournalPath()); }, {},
       "the board's USERS.INF, not a file of its own", {}},
      {"--journal USERS", [] {}, {"--journal", (dir / "USERS").string()}, "the board's USERS, not a file of its own",
       {}},
      {"--journal a link to USERS.INF", [&] { fs::create_symlink("USERS.INF", dir / "J"); },
       {"--journal", (dir / "J").string()}, "the board's USERS.INF, not a file of its own", {}},
      {"--journal an index file", [] {}, {"--journal", (dir / IndexName()).string()},
       "the board's the index file PCBNDX.", {}},
      {"--journal the configuration file",
       [&] {
         std::string lines;
         for (int i = 1; i < 219; ++i) lines += "\r\n";
         lines += "0\r\n";  // line 219: USERS is not encrypted
         std::ofstream(config, std::ios::binary) << lines;
       },
       {"--config", config.string(), "--inf", (dir / "USERS.INF").string(), "--index", dir.string(), "--journal",
        config.string()},
       "the board's configuration file, not a file of its own", {}},
      {"--journal a symbolic link", [&] { Put(elsewhere, Bytes{'x', '\n'}), fs::create_symlink(elsewhere, dir / "J"); },
       {"--journal", (dir / "J").string()}, nullptr, elsewhere},
      {"two case variants",
       [&] { Put(dir / "taltuchk.log", Bytes{'x', '\n'}), Put(JournalPath(), Bytes{}); }, {},
       "more than one journal: TALTUCHK.LOG, taltuchk.log; keep one", {}},
      {"the one variant there is, in use", [&] { Put(dir / "taltuchk.log", Bytes{'x', '\n'}); }, {}, nullptr,
       dir / "taltuchk.log"},
      {"a last line without its newline", [&] { Put(JournalPath(), Bytes{'{', '"'}); }, {}, nullptr,
       JournalPath()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh board for each case: a written case changes USERS.INF, and a planted file left
    // behind would decide the next case.
    ClearDir();
    Write(TypicalBoard(4));
    c.plant();
    // Taken after planting, because one case writes PCBOARD.DAT itself and that file is part of
    // the snapshot.
    const auto before = BoardBytes();
    // False for the dangling link, where a program that opened the journal through the link would
    // create the target.
    const bool hadElsewhere = fs::exists(elsewhere);
    std::vector<std::string> args = c.options;
    // User 3 goes from 30 to 99 minutes in each case, which the history row is matched against.
    args.insert(args.end(), {"--set", "3=99"});
    const ProcessRun set = Taltu(args);
    if (c.reason == nullptr) {
      EXPECT_EQ(set.code, 0) << set.out << set.err;
      Bytes inf = before.at("USERS.INF");
      EXPECT_NE(ReadAll(dir / "USERS.INF"), inf);
      // Read from the file the line must end up in: for a symbolic link given by --journal that is
      // the link's target, and for the lower-case variant that file and not a new TALTUCHK.LOG.
      const JournalContents lines = ParseJournal(ReadAllText(c.lineIn));
      ASSERT_EQ(lines.entries.size(), 1u) << ReadAllText(c.lineIn);
      EXPECT_EQ(lines.entries[0].entry.user, 3u);
      EXPECT_EQ(lines.lines, 2u) << "the line before it stays a line of its own";
      // The same options again, since --history must be pointed at the same journal by the same
      // --journal.
      std::vector<std::string> history = c.options;
      history.push_back("--history");
      const ProcessRun shown = Taltu(history);
      EXPECT_EQ(shown.code, 0) << shown.err;
      EXPECT_TRUE(std::regex_search(shown.out, std::regex("30 -> 99 +set +current"))) << shown.out;
      continue;
    }
    EXPECT_EQ(set.code, 1);
    // One line on standard error, nothing on standard output.
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(std::count(set.err.begin(), set.err.end(), '\n'), 1) << set.err;
    EXPECT_NE(set.err.find("refused: the change cannot be recorded in the journal: "), std::string::npos) << set.err;
    EXPECT_NE(set.err.find(c.reason), std::string::npos) << set.err;
    // With the hard link to USERS.INF, a line appended to the journal would land in the board's
    // own file, and this comparison would show it.
    EXPECT_EQ(BoardBytes(), before);
    EXPECT_EQ(fs::exists(elsewhere), hadElsewhere) << "a link's target made";
    // The target of a refused link keeps its one line, so nothing was appended through the link.
    if (hadElsewhere) {
      EXPECT_EQ(ReadAllText(elsewhere), "x\n");
    }

    // Read back with the same checks; a FIFO does not hold the read.
    std::vector<std::string> history = c.options;
    // The reader must refuse for the same reason as the writer, so the case's text is looked for
    // in both messages; only the start of the line differs.
    history.push_back("--history");
    const ProcessRun shown = Taltu(history);
    EXPECT_EQ(shown.code, 1);
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(std::count(shown.err.begin(), shown.err.end(), '\n'), 1) << shown.err;
    EXPECT_EQ(shown.err.rfind("taltuchk: the journal cannot be read: ", 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find(c.reason), std::string::npos) << shown.err;
    EXPECT_EQ(BoardBytes(), before);
  }
}

// A board directory whose name is not UTF-8: its path is journalled byte for byte (as
// Python reads it back with surrogateescape), and the change is found and reverted.
TEST_F(ShellJournal, ABoardDirectoryNotNamedInUtf8IsJournalledLosslessly) {
  // E9 9B opens a three-byte UTF-8 character that the "d" after it does not complete. The literal
  // is split because "\x9Bd" would be read as one longer hex number.
  const fs::path odd = dir / "b\xE9\x9B" "d";
  fs::create_directory(odd);
  for (const char* name : {"USERS", "USERS.INF"}) fs::rename(dir / name, odd / name);
  // The index files move along with USERS and USERS.INF, so that the whole board is in the odd
  // directory.
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("PCBNDX.", 0) == 0) fs::rename(e.path(), odd / e.path().filename());
  }
  const Bytes oddBefore = ReadAll(odd / "USERS.INF");
  ASSERT_EQ(Taltu({"--set", "2=77"}, odd).code, 0);
  const std::string journal = ReadAllText(odd / "TALTUCHK.LOG");
  // Each byte that is not UTF-8 becomes U+DC00 plus its value: E9 gives DCE9 and 9B gives DC9B,
  // while the "d" stays as it is.
  EXPECT_NE(journal.find("b\\uDCE9\\uDC9Bd/USERS.INF"), std::string::npos) << journal;

  // os.fsencode turns the surrogates back into bytes and does the same for the path given as an
  // argument, so bytes are compared with bytes. json.loads takes the whole file as one value, so
  // this has to run while the journal holds just the line of --set.
  const std::string check = "python3 -c 'import json,os,sys; e=json.loads(open(sys.argv[1],\"rb\").read());"
                            " sys.exit(0 if os.fsencode(e[\"inf\"])==os.fsencode(sys.argv[2]) else 1)' '" +
                            (odd / "TALTUCHK.LOG").string() + "' '" +
                            (fs::absolute(odd).lexically_normal() / "USERS.INF").string() + "'";
  EXPECT_EQ(std::system(check.c_str()), 0) << "Python's surrogateescape gives the path's bytes";

  const ProcessRun history = Taltu({"--history"}, odd);
  EXPECT_EQ(history.code, 0);
  EXPECT_TRUE(std::regex_search(history.out, std::regex("20 -> 77 +set +current"))) << history.out;
  const ProcessRun revert = Taltu({"--revert", "1"}, odd);
  EXPECT_EQ(revert.code, 0) << revert.out << revert.err;
  // The whole file is compared, so the revert must restore the other bytes of the record as well
  // as the balance.
  EXPECT_EQ(ReadAll(odd / "USERS.INF"), oddBefore);
}

// Journals edited by hand, or by someone who means harm: no control character reaches
// either output stream, each malformed line is unreadable under its own number, and the
// other entries are shown and can be reverted.
TEST_F(ShellJournal, AHostileJournalIsShownWithoutControlsAndItsGoodEntriesKept) {
  // A genuine change, made by the program itself, to be found again among the bad lines and
  // reverted at the end.
  ASSERT_EQ(Taltu({"--set", "1=150"}).code, 0);  // line 1
  std::string good = FormatJournalLine(EntryFor(2, 20, 21));
  // The line end is taken off the template here and put back by with(), after the replacement.
  good.pop_back();
  // Replaces the first place where from occurs. It has to occur: otherwise find gives npos and
  // replace throws.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line + "\n";
  };
  // Sequences that would set a terminal's title and clear its screen if they were printed as they
  // are.
  const std::string esc = "\x1B]0;owned\x07\x1B[2J";
  std::string text = ReadAllText(JournalPath());
  text += with("\"operator\":\"sysop\"", "\"operator\":\"" + esc + "\"");                   // 2: raw controls: no JSON
  // Escaped controls, then U+009B as UTF-8, a raw DEL and a lone byte 0x85. This line is still
  // readable, so the program has to print the operator without any of them.
  text += with("\"operator\":\"sysop\"", "\"operator\":\"\\u001B[2J\\u009B6n\xC2\x9B\x7F\x85\"");  // 3: escaped
  // The repeated key holds an ESC itself, so a message that quotes the key is tested as well.
  text += with("\"via\":\"set\"", "\"via\":\"set\\u001Bc\",\"\\u001B[2J\":1,\"\\u001B[2J\":1");  // 4: duplicate key
  // The old number becomes the value of an extra key "x", which keeps the line valid JSON. The
  // offset fits 64 signed bits and must still be refused as unreadable.
  text += with("\"offset\":", "\"offset\":9223372036854775807,\"x\":");                      // 5: 2^63 - 1
  text += with("\"offset\":", "\"offset\":92233720368547758070,\"x\":");                     // 6: past 2^63
  text += with("\"user\":2", "\"user\":\"2\"");                                               // 7: wrong type
  text += with("\"time\":\"2026-01-02T03:04:05Z\"", "\"time\":\"\\u001B[31m\\u0085\"");      // 8: time, escaped
  text += with("\"inf\":\"", "\"inf\":\"/x\\u001B[2J\\uDC9B");                               // 9: another file
  text += FormatJournalLine([&] {
    JournalEntry e = EntryFor(3, 30, 31);
    e.offset = 7000000;  // beyond USERS.INF, in range                                       10
    return e;
  }());
  std::ofstream(JournalPath(), std::ios::binary | std::ios::trunc) << text;
  const auto before = BoardBytes();

  const ProcessRun history = Taltu({"--history"});
  // Unreadable lines do not make --history fail; they are reported and the rest is shown.
  EXPECT_EQ(history.code, 0);
  EXPECT_EQ(FirstControl(history.out), "") << history.out;
  EXPECT_EQ(FirstControl(history.err), "") << history.err;
  for (const char* line : {"2", "4", "5", "6", "7"}) {
    const std::regex unreadable(std::string("(^|\\n) *") + line + " {2,}unreadable\\n");
    EXPECT_TRUE(std::regex_search(history.out, unreadable)) << "line " << line << "\n" << history.out;
    EXPECT_NE(history.err.find(std::string("taltuchk: journal line ") + line + ": "), std::string::npos) << history.err;
  }
  EXPECT_NE(history.out.find("10 -> 150  set"), std::string::npos) << "line 1 shown\n" << history.out;
  EXPECT_NE(history.out.find("another USERS.INF"), std::string::npos) << history.out;
  EXPECT_TRUE(std::regex_search(history.out, std::regex("30 -> 31 +set +changed since"))) << "line 10\n" << history.out;
  // E2 86 90 is the left arrow, the glyph of byte 0x1B in code page 437, so the escape sequence is
  // shown as harmless text.
  EXPECT_NE(history.out.find("\xE2\x86\x90[2J"), std::string::npos) << "ESC as its code page glyph\n" << history.out;

  for (const char* line : {"2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
    SCOPED_TRACE(line);
    const ProcessRun revert = Taltu({"--revert", line});
    EXPECT_EQ(revert.code, 1);
    EXPECT_EQ(FirstControl(revert.out), "") << revert.out;
    EXPECT_EQ(FirstControl(revert.err), "") << revert.err;
    // The two streams are searched as one, since this test does not fix which of them carries the
    // message.
    EXPECT_NE((revert.out + revert.err).find("nothing written"), std::string::npos) << revert.out << revert.err;
  }
  EXPECT_EQ(BoardBytes(), before);
  EXPECT_EQ(Taltu({"--revert", "1"}).code, 0) << "the good entry reverts";
}

// The follow-up lines of a change: a change refused under the locks and one whose bytes
// another writer replaced right after. They are no rows; their change shows what they say.
TEST_F(ShellJournal, FollowUpLinesGiveTheirChangesState) {
  // A follow-up line is a copy of its change with the same id and an outcome; the id is what ties
  // the two together.
  JournalEntry refused = EntryFor(1, 10, 11);
  refused.id = "r-1";
  JournalEntry refusal = refused;
  refusal.outcome = "refused";
  refusal.reason = "the balance changed";
  JournalEntry superseded = EntryFor(2, 20, 22);
  superseded.id = "r-2";
  JournalEntry supersession = superseded;
  supersession.outcome = "superseded";
  // The bytes of the other writer are the record now on the board, with 20 minutes, so they differ
  // from the 22 the change wrote.
  supersession.supersededBy = EncodeTimeBankRecord(TimeBankOf(board, 2));
  // Its id occurs on no other line, so there is no change for it to speak of.
  JournalEntry stray = EntryFor(3, 30, 33);
  stray.id = "r-9";
  stray.outcome = "refused";
  // The order gives the line numbers used below: changes on 1 and 3, their follow-ups on 2 and 4,
  // the stray on 5. A follow-up counts only after its change.
  std::ofstream(JournalPath(), std::ios::binary)
      << FormatJournalLine(refused) << FormatJournalLine(refusal) << FormatJournalLine(superseded)
      << FormatJournalLine(supersession) << FormatJournalLine(stray);

  const ProcessRun history = Taltu({"--history"});
  EXPECT_EQ(history.code, 0);
  EXPECT_EQ(history.err, "taltuchk: journal line 5: says the change \"r-9\" was refused, but no line before it "
                         "records that change\n");
  // The dot does not match a line end and the whole output must match, so there is a heading and
  // exactly the rows 1 and 3.
  const std::regex rows("^Entry .*\\n +1 .*10 -> 11 +set +refused\\n +3 .*20 -> 22 +set +superseded\\n$");
  EXPECT_TRUE(std::regex_match(history.out, rows)) << history.out;

  // A refused change cannot be undone, as it was never made, and a follow-up line is not a change
  // at all. The two get different messages, and each names the line that decides.
  const struct {
    const char* line;
    std::string err;
  } refusals[] = {
      {"1", "taltuchk: journal line 2 says this change was refused when it was made (the balance changed); nothing "
            "written\n"},
      {"2", "taltuchk: journal line 2 is no change of its own: it says that the change \"r-1\" was refused; nothing "
            "written\n"},
      {"4", "taltuchk: journal line 4 is no change of its own: it says that the change \"r-2\" was superseded; "
            "nothing written\n"},
  };
  for (const auto& r : refusals) {
    const ProcessRun revert = Taltu({"--revert", r.line});
    EXPECT_EQ(revert.code, 1);
    EXPECT_EQ(revert.out, "");
    EXPECT_EQ(revert.err, r.err);
    EXPECT_EQ(Inf(), infBefore);
  }
}

}  // namespace
}  // namespace taltu::testing
