#include "userbase/journal_reader.h"

#include <gtest/gtest.h>

namespace taltu {
namespace {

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
  for (const std::uint32_t reverts : {0u, 3u}) {
    JournalEntry written = Sample();
    written.reverts = reverts;
    std::string line = FormatJournalLine(written);
    line.pop_back();  // the newline
    const auto parsed = ParseJournalLine(line);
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
  };
  for (const auto& c : cases) {
    const auto parsed = ParseJournalLine(c.line);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.line;
    EXPECT_EQ(std::get<std::string>(parsed), std::string("not a journal entry (") + c.why + ")") << c.line;
  }
}

TEST(JournalReader, EntriesKeepTheirLineNumbersAroundLinesThatAreNone) {
  const std::string line = FormatJournalLine(Sample());
  const std::string text = line + "{\"earlier\":1}\n" + line + line.substr(0, 40);
  const JournalContents contents = ParseJournal(text);
  EXPECT_EQ(contents.lines, 4u);
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[0].number, 1u);
  EXPECT_EQ(contents.entries[1].number, 3u);
  ASSERT_EQ(contents.problems.size(), 2u);
  EXPECT_EQ(contents.problems[0].number, 2u);
  EXPECT_EQ(contents.problems[1].number, 4u);
  EXPECT_EQ(contents.problems[1].why.rfind("cut off at the end of the journal, ", 0), 0u) << contents.problems[1].why;
  EXPECT_EQ(ParseJournal("").lines, 0u);
}

}  // namespace
}  // namespace taltu
