// The safeguards around a confirmed change: the name cross-check, the journal and
// read-only mode, through whole runs over real board files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

#include "tests/app/app_fixture.h"
#include "tests/support/board_slice.h"
#include "userbase/board.h"

namespace taltu::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Types 150 as the new balance and answers Y to the question that follows.
const std::vector<KeyCode> kChangeTo150 = Seq({"150", KeyEnter, "Y", KeyEnter});

// Adds to AppTest what these tests ask after a run: whether a text was on some screen, what the
// journal holds, and how to lengthen a key sequence.
class EditSafeguards : public AppTest {
 protected:
  // Looks through the recorded screens of the whole run, so a message box that has since been
  // closed is still found.
  bool Shown(const std::string& text) const {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const std::string& f) { return f.find(text) != std::string::npos; });
  }
  // Reads the journal under its default name in the board's directory; tests that use another name
  // read their file themselves.
  std::string Journal() const {
    const Bytes bytes = ReadAll(dir / "TALTUCHK.LOG");
    return std::string(bytes.begin(), bytes.end());
  }
  // Takes the keys by value, so the shared kChangeTo150 stays as it is while the copy grows.
  static std::vector<KeyCode> Then(std::vector<KeyCode> keys, std::initializer_list<KeyCode> more) {
    keys.insert(keys.end(), more);
    return keys;
  }
};

TEST_F(EditSafeguards, AUsersInfRecordOfAnotherUserIsFlaggedAndNotWritten) {
  SampleBoard b = TypicalBoard();
  // Only USERS.INF gets the other name; USERS keeps its own, so the two files disagree about whose
  // balance this is.
  InfUserHead head = InfHeadOf(b, 2);
  SetText(head.InfUserName, "ZELDA ZIMMERMANN");
  SetInfHead(b, 2, head);
  // A name that differs only in trailing blanks and zero bytes is the same name.
  head = InfHeadOf(b, 1);
  // Cut after the last character that is not a blank, then filled to 25 bytes with zeros: the name
  // differs from the one in USERS in its filling alone.
  std::string padded(TextView(b.users[0].UserName));
  padded.erase(padded.find_last_not_of(' ') + 1);
  padded.resize(25, '\0');
  CopyText(reinterpret_cast<const std::uint8_t*>(padded.data()), head.InfUserName);
  SetInfHead(b, 1, head);
  Write(b);

  // User 1, then user 2 with its change confirmed, then back to user 1.
  const auto keys = Then(Seq({KeyPgDn, "150", KeyEnter, "Y", KeyEnter}), {' ', KeyPgUp, KeyEsc});
  std::string row23OfUser2, attrs;
  // Fed by hand, not through Run, because onKeyWait must also take the colour of row 23 while user
  // 2 is on screen. The first blank gets past the banner.
  backend.Feed({' '});
  for (KeyCode k : keys) backend.Feed({k});
  backend.onKeyWait = [&] {
    frames.push_back(ScreenFrame());
    // Takes the first wait on user 2 only: once row23OfUser2 is filled the condition fails, so the
    // refusal box and later screens cannot replace it.
    if (row23OfUser2.empty() && ScreenRowText(14).find("Record 2 of") != std::string::npos) {
      row23OfUser2 = ScreenRowText(23);
      attrs = std::string(1, static_cast<char>(ScreenAttr(4, 23)));
    }
  };
  EXPECT_EQ(RunProgram({dir.string()}, backend), 0);

  const std::string want = "USERS.INF record " + std::to_string(b.users[1].InfRecordNumber) +
                           " belongs to ZELDA ZIMMERMANN";
  EXPECT_NE(row23OfUser2.find(want), std::string::npos) << row23OfUser2;
  // The high digit 4 is the red background and the low digit E, 14, the yellow text. The cast
  // undoes the storing of the attribute as a char.
  EXPECT_EQ(static_cast<std::uint8_t>(attrs[0]), 0x4E) << "yellow on red";
  EXPECT_TRUE(Shown("( Refused )"));
  EXPECT_TRUE(Shown("This user's USERS.INF record names another user."));
  EXPECT_EQ(ErrorTones(), 1);
  // The refusal comes before both writes, so neither USERS.INF nor the journal may show a trace of
  // the change.
  EXPECT_EQ(Inf(), infBefore);
  EXPECT_TRUE(Journal().empty());
  // User 1 (first and last screen) shows nothing in the row.
  EXPECT_EQ(FrameRow(1, 23).substr(1, 78), std::string(78, ' '));
  // Columns 1 to 78 are the ones between the left and right borders.
  EXPECT_EQ(FrameRow(-1, 23).substr(1, 78), std::string(78, ' '));
}

TEST_F(EditSafeguards, EveryConfirmedChangeIsJournalledFirst) {
  SampleBoard b = TypicalBoard();
  // A name with a quote, a backslash and code page bytes (0x8E is Ä, 0xE1 is ß).
  const std::string name = "O\"BR\\EN \x8E\xE1";
  SetText(b.users[0].UserName, name);
  InfUserHead head = InfHeadOf(b, 1);
  SetText(head.InfUserName, name);
  // Both files must carry the same name, or the cross-check would refuse the change before it
  // reached the journal.
  SetInfHead(b, 1, head);
  Write(b);
  // Fixes the operator field, which the regular expression below expects to be sysop7.
  ASSERT_EQ(::setenv("SUDO_USER", "sysop7", 1), 0);
  // 150 then -3 for user 1; nothing for the answer N.
  const int code = Run(Then(kChangeTo150, {'9', KeyEnter, 'N', KeyEnter, '-', '3', KeyEnter, 'Y',
                                           KeyEnter, KeyEsc}));
  ::unsetenv("SUDO_USER");
  // Checked after unsetenv, so a failure here does not leave the variable set for later tests.
  ASSERT_EQ(code, 0);

  const std::string journal = Journal();
  // Three balances are typed, 150, 9 and -3, but 9 is answered with N, so two lines remain.
  ASSERT_EQ(std::count(journal.begin(), journal.end(), '\n'), 2) << journal;
  const std::string first = journal.substr(0, journal.find('\n'));
  const std::string dirText = std::filesystem::absolute(dir).lexically_normal().string();
  // Old and new are five bytes in hexadecimal: three captured ones, then the balance as a 16-bit
  // number with the low byte first, so 0A00 is 10 and 9600 is 150. The name is expected escaped
  // for JSON and converted from the code page to UTF-8.
  const std::regex line(
      "\\{\"time\":\"20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z\","
      "\"operator\":\"sysop7\",\"users\":\"" + dirText + "/USERS\",\"inf\":\"" + dirText +
      "/USERS.INF\",\"user\":1,\"name\":\"O\\\\\"BR\\\\\\\\EN \u00C4\u00DF\",\"inf_record\":10,"
      "\"offset\":1310,\"old\":\"([0-9A-F]{6})0A00\",\"new\":\"([0-9A-F]{6})9600\",\"old_balance\":10,"
      "\"new_balance\":150,\"via\":\"screen\",\"change\":\"[0-9T.Z]+-[0-9]+-[0-9]+\","
      "\"batch\":\"[0-9T.Z]+-[0-9]+\"\\}");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first, m, line)) << first;
  EXPECT_EQ(m[1], m[2]) << "the other three bytes as read";
  // The second change starts where the first ended: its old value is 9600, 150, and its new one
  // FDFF, which read low byte first is 0xFFFD, or -3 in two's complement.
  const std::string second = journal.substr(first.size() + 1);
  EXPECT_NE(second.find("\"old\":\"" + std::string(m[1]) + "9600\",\"new\":\"" + std::string(m[1]) +
                        "FDFF\",\"old_balance\":150,\"new_balance\":-3"),
            std::string::npos)
      << second;
  // Byte 3 is the low byte of the balance, after the three bytes that a change leaves alone.
  EXPECT_EQ(SliceOf(dir, 1).bytes[3], 0xFD);
}

TEST_F(EditSafeguards, TheJournalIsFoundCaseInsensitivelyOrNamedOrOff) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* existing;  // a journal already there, by this name
    const char* expected;  // the file that gets the line, or nullptr for none
  };
  const Case cases[] = {
      {"an existing journal in lower case", {}, "taltuchk.log", "taltuchk.log"},
      {"--journal FILE", {"--journal", "MY.LOG"}, nullptr, "MY.LOG"},
      {"--journal=FILE", {"--journal=MY.LOG"}, nullptr, "MY.LOG"},
      {"--no-journal", {"--no-journal"}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a directory without the journal of the case before, or names would list
    // both.
    FreshTypicalBoard();
    if (c.existing != nullptr) std::ofstream(dir / c.existing) << "{\"earlier\":1}\n";
    std::vector<std::string> args;
    for (const std::string& o : c.options) {
      // The table gives MY.LOG without its directory, which is known only at run time. Both ways
      // of writing the option get the full path here; other options pass unchanged.
      args.push_back(o.find("MY.LOG") != std::string::npos && o.starts_with("--journal=")
                         ? "--journal=" + (dir / "MY.LOG").string()
                         : o == "MY.LOG" ? (dir / "MY.LOG").string() : o);
    }
    args.push_back(dir.string());
    EXPECT_EQ(Run(Then(kChangeTo150, {KeyEsc}), args), 0);
    EXPECT_EQ(SliceOf(dir, 1).bytes[3], 150);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      // Whatever is not one of the board's own files is taken for a journal, so a second or stray
      // file makes the comparison fail.
      if (n != "USERS" && n != "USERS.INF" && !n.starts_with("PCBNDX.")) names.push_back(n);
    }
    if (c.expected == nullptr) {
      // The message is evaluated only when the check fails, and then names has a first entry.
      EXPECT_TRUE(names.empty()) << names.front();
      continue;
    }
    ASSERT_EQ(names, std::vector<std::string>{c.expected});
    const Bytes bytes = ReadAll(dir / c.expected);
    const std::string text(bytes.begin(), bytes.end());
    // The earlier line and the new one make 2, which shows that an existing journal is added to
    // and not started again.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.existing ? 2 : 1) << text;
    EXPECT_NE(text.find("\"new_balance\":150"), std::string::npos) << text;
  }
}

TEST_F(EditSafeguards, AJournalThatCannotBeWrittenStopsTheChange) {
  Write(TypicalBoard());
  const std::string missing = (dir / "no-such-dir" / "J.LOG").string();
  // The blank answers the message box, and Esc then leaves the program.
  EXPECT_EQ(Run(Then(kChangeTo150, {' ', KeyEsc}), {"--journal", missing, dir.string()}), 0);
  EXPECT_TRUE(Shown("( Journal )"));
  EXPECT_TRUE(Shown("The change cannot be recorded in the journal:"));
  EXPECT_TRUE(Shown("No such file or directory"));
  EXPECT_TRUE(Shown("Nothing was written."));
  EXPECT_EQ(Inf(), infBefore);
  // The program must not create the missing directory to make room for the journal.
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-dir"));
}

TEST_F(EditSafeguards, ReadOnlyOpensUsersInfForReadingAndRefusesChanges) {
  for (const char* option : {"--read-only", "-r"}) {
    SCOPED_TRACE(option);
    FreshTypicalBoard();
    // No access mode has the value -1, so the test also fails if USERS.INF was not open at any key
    // wait.
    int accessMode = -1;
    backend.Feed({' '});
    // A search that fails comes first, to show that reading still works; the change is tried after
    // it.
    for (KeyCode k : Then(Seq({KeyAltL, "ZZZQQQ", KeyEnter, KeyEsc}), {})) backend.Feed({k});
    for (KeyCode k : Then(kChangeTo150, {' ', KeyEsc})) backend.Feed({k});
    backend.onKeyWait = [&] {
      frames.push_back(ScreenFrame());
      const RecordFile& inf = session->board.inf;
      // Asks the open descriptor itself how the file was opened. O_ACCMODE masks off the other
      // flags, which would spoil the comparison with O_RDONLY.
      if (inf.IsOpen()) accessMode = ::fcntl(inf.Descriptor(), F_GETFL) & O_ACCMODE;
    };
    EXPECT_EQ(RunSession({option, dir.string()}), 0);
    EXPECT_EQ(accessMode, O_RDONLY);
    EXPECT_TRUE(Shown("( Read-only )"));
    EXPECT_TRUE(Shown("TaltuChk was started with --read-only."));
    EXPECT_TRUE(Shown("ZZZQQQ not found!")) << "Locate works as always";
    EXPECT_EQ(Inf(), infBefore);
    EXPECT_FALSE(std::filesystem::exists(dir / "TALTUCHK.LOG")) << "no journal is opened";
  }
}

}  // namespace
}  // namespace taltu::testing
