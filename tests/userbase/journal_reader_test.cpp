/*
 * Checks that a journal line made by FormatJournalLine comes back from ParseJournalLine as the
 * same entry, and that a line which is no entry is refused with an exact reason. The parser
 * returns a variant, the entry or a text, so each test settles which one it holds before taking it
 * out. Sample() supplies the entry that the tests write, alter or cut. ParseJournal is tried last,
 * on a whole text where good and bad lines are mixed.
 */
#include "userbase/journal_reader.h"

#include <gtest/gtest.h>

namespace taltu {
namespace {

// The refusal table searches the formatted line for this entry's values, such as "user":7 and
// "offset":1182, so a change here has to be made there too. The last two bytes of each record are
// the balance, low byte first and signed: 80 FF is -128 and 0F 00 is 15.
JournalEntry Sample() {
  JournalEntry e;
  e.time = "2026-12-24T02:40:43Z";
  e.operatorName = "sys\xC3\xB6p";
  e.usersPath = "/b/USERS";
  e.infPath = "/b/USERS.INF";
  e.user = 7;
  e.name = std::string("O\"B\\N \x8E\x01\xE1", 9);  // quote, backslash, code page bytes, a control byte
  e.infRecord = 9;
  e.offset = 1182;
  e.oldBytes = {0x01, 0x7D, 0x00, 0x80, 0xFF};
  e.newBytes = {0x01, 0x7D, 0x00, 0x0F, 0x00};
  e.via = "revert";
  e.reverts = 3;
  return e;
}

TEST(JournalReader, ReadsBackEveryFieldTheWriterWrites) {
  // Both an entry that reverts nothing and one that reverts change 3 have to survive the round
  // trip; 0 must come back as 0.
  for (const std::uint32_t reverts : {0u, 3u}) {
    JournalEntry written = Sample();
    written.reverts = reverts;
    std::string line = FormatJournalLine(written);
    line.pop_back();  // the newline
    const auto parsed = ParseJournalLine(line);
    // The text after << is evaluated only when the assertion fails, so std::get<std::string> does
    // not throw on a good line. ASSERT rather than EXPECT, because the next std::get would throw
    // if the variant held the reason.
    ASSERT_TRUE(std::holds_alternative<JournalEntry>(parsed)) << std::get<std::string>(parsed);
    const JournalEntry& e = std::get<JournalEntry>(parsed);
    EXPECT_EQ(e.time, written.time);
    EXPECT_EQ(e.operatorName, written.operatorName);
    EXPECT_EQ(e.usersPath, written.usersPath);
    EXPECT_EQ(e.infPath, written.infPath);
    EXPECT_EQ(e.user, written.user);
    EXPECT_EQ(e.name, written.name) << "the code page bytes as they were";
    EXPECT_EQ(e.infRecord, written.infRecord);
    EXPECT_EQ(e.offset, written.offset);
    EXPECT_EQ(e.oldBytes, written.oldBytes);
    EXPECT_EQ(e.newBytes, written.newBytes);
    EXPECT_EQ(e.via, written.via);
    EXPECT_EQ(e.reverts, reverts);
  }
}

TEST(JournalReader, ALineThatIsNoEntrySaysWhy) {
  std::string good = FormatJournalLine(Sample());
  good.pop_back();
  // Changes the first occurrence only, in a copy of the good line. The text looked for must be
  // there: otherwise find gives npos and replace throws std::out_of_range.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  const struct {
    std::string line;
    const char* why;
  } cases[] = {
      {"", "not a JSON object"},
      {"garbage", "not a JSON object"},
      {good.substr(0, 60), "a string that does not end"},
      {good + "x", "text after the object"},
      {"{\"earlier\":1}", "no key \"time\""},
      {with("\"user\":7", "\"user\":\"7\""), "key \"user\" is not a whole number in range"},
      {with("\"user\":7", "\"user\":0"), "key \"user\" is not a whole number in range"},
      {with("017D0080FF", "017D0080F"), "key \"old\" is not 10 hexadecimal digits"},
      {with("\"old_balance\":-128", "\"old_balance\":-127"), "the balances do not match the bytes"},
      {with("\"via\"", "\"time\""), "key \"time\" twice"},
      {with("\"name\":\"", "\"name\":\"\\u4E2D"), "the name has a character outside the PC's code page"},
      {with("\"name\":\"", "\"name\":\"\\uD800"), "a broken escape inside a string"},
      {with("\"name\":\"", "\"name\":\"\\uDC00"), "a broken escape inside a string"},
      {with("\"name\":\"", "\"name\":\"\\uDC9B"), "the name has a character outside the PC's code page"},
      {with("\"offset\":1182", "\"offset\":9223372036854775807"), "key \"offset\" is not a whole number in range"},
      {with("\"offset\":1182", "\"offset\":9223372036854775808"), "key \"offset\" is not a whole number in range"},
      {with("\"offset\":1182", "\"offset\":2147483643"), "key \"offset\" is not a whole number in range"},
      {with("\"offset\":1182", "\"offset\":-1"), "key \"offset\" is not a whole number in range"},
      {with("\"offset\":1182", "\"offset\":1.5"), "no '}' at the end of the object"},
      {with("\"user\":7", "\"user\":65536"), "key \"user\" is not a whole number in range"},
      {with("\"via\":\"revert\"", "\"via\":[]"), "key \"via\" has no string or whole number"},
      {with("\"via\":\"revert\"", "\"via\":7"), "key \"via\" is not a string"},
      {with("\"reverts\":3", "\"reverts\":3,\"outcome\":\"refused\""), "a follow-up line without the key \"change\""},
      {with("\"reverts\":3", "\"reverts\":3,\"change\":\"c1\",\"outcome\":\"lost\""),
       "key \"outcome\" is neither \"refused\" nor \"superseded\""},
      {with("\"reverts\":3", "\"reverts\":3,\"superseded_by\":\"12\""), "key \"superseded_by\" is not 10 hexadecimal digits"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseJournalLine(c.line);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.line;
    // The whole message is compared, so rewording a reason in the parser means changing its row
    // here.
    EXPECT_EQ(std::get<std::string>(parsed), std::string("not a journal entry (") + c.why + ")") << c.line;
  }
}

TEST(JournalReader, HostBytesAndFollowUpLinesComeBackAsWritten) {
  JournalEntry written = Sample();
  // 84 is a continuation byte with nothing before it, and FF occurs nowhere in UTF-8.
  written.usersPath = "/srv/b\x84r\xFF/USERS";      // not UTF-8
  written.infPath = "/srv/b\xC3\xA4r\xE2\x82/USERS.INF";  // UTF-8, then a cut-off sequence
  // Control characters in both forms: the ESC byte, and C2 9B, which is valid UTF-8 for the
  // control character U+009B. The length of 8 counts all of these bytes.
  written.operatorName = std::string("op\x1B[2J\xC2\x9B", 8);
  written.id = "4711-1";
  written.outcome = "superseded";
  written.reason = "another writer";
  written.supersededBy = std::array<std::uint8_t, kTimeBankRecordSize>{0x01, 0x02, 0x03, 0x04, 0xFF};
  std::string line = FormatJournalLine(written);
  line.pop_back();
  const auto parsed = ParseJournalLine(line);
  ASSERT_TRUE(std::holds_alternative<JournalEntry>(parsed)) << std::get<std::string>(parsed);
  const JournalEntry& e = std::get<JournalEntry>(parsed);
  EXPECT_EQ(e.usersPath, written.usersPath) << "byte for byte";
  EXPECT_EQ(e.infPath, written.infPath);
  EXPECT_EQ(e.operatorName, written.operatorName);
  EXPECT_EQ(e.id, written.id);
  EXPECT_EQ(e.outcome, written.outcome);
  EXPECT_EQ(e.reason, written.reason);
  EXPECT_EQ(e.supersededBy, written.supersededBy);

  // A change line of a journal written before these keys existed has none of them.
  JournalEntry old = Sample();
  line = FormatJournalLine(old);
  line.pop_back();
  const auto plain = ParseJournalLine(line);
  ASSERT_TRUE(std::holds_alternative<JournalEntry>(plain));
  // Absent keys are no error: the texts stay empty and the optional holds nothing.
  EXPECT_TRUE(std::get<JournalEntry>(plain).id.empty());
  EXPECT_TRUE(std::get<JournalEntry>(plain).outcome.empty());
  EXPECT_FALSE(std::get<JournalEntry>(plain).supersededBy);
}

TEST(JournalReader, EntriesKeepTheirLineNumbersAroundLinesThatAreNone) {
  const std::string line = FormatJournalLine(Sample());
  // Four lines: an entry, an object that is no entry, an entry again, and the first 40 characters
  // of one without a newline.
  const std::string text = line + "{\"earlier\":1}\n" + line + line.substr(0, 40);
  const JournalContents contents = ParseJournal(text);
  // The unfinished last line counts too. Numbers start at 1 and run over all lines, good or bad,
  // which is why the second entry is number 3 and not 2.
  EXPECT_EQ(contents.lines, 4u);
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[0].number, 1u);
  EXPECT_EQ(contents.entries[1].number, 3u);
  ASSERT_EQ(contents.problems.size(), 2u);
  EXPECT_EQ(contents.problems[0].number, 2u);
  EXPECT_EQ(contents.problems[1].number, 4u);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // parser's own reason after it open.
  EXPECT_EQ(contents.problems[1].why.rfind("cut off at the end of the journal, ", 0), 0u) << contents.problems[1].why;
  EXPECT_EQ(ParseJournal("").lines, 0u);
}

}  // namespace
}  // namespace taltu
