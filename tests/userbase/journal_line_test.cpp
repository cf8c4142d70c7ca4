/*
 * Checks the one-line JSON record of a balance change in two steps. The first test pins the exact
 * text that FormatJournalLine gives for one entry, with its keys in order and a line end behind
 * it. The second sends the same entries through one JournalLineWriter per run and through
 * FormatJournalLine and compares the joined texts, so the formatter serves as the measure for the
 * writer.
 */
#include "userbase/journal_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "userbase/journal_line_writer.h"

namespace taltu {
namespace {

TEST(JournalLine, OneObjectWithTheKeysInOrder) {
  JournalEntry e;
  e.time = "2026-12-24T02:40:43Z";
  e.operatorName = "sysop";
  e.usersPath = "/b/USERS";
  e.infPath = "/b/USERS.INF";
  e.user = 7;
  e.name = "BEN";
  e.infRecord = 9;
  e.offset = 1182;
  // The balance is the last two bytes, low byte first: 80 FF gives -128, and 0F 00 below gives 15.
  // The line shows both the raw hex and these numbers.
  e.oldBytes = {0x01, 0x7D, 0x00, 0x80, 0xFF};  // balance -128
  e.newBytes = {0x01, 0x7D, 0x00, 0x0F, 0x00};
  // reverts, id and batch stay unset, and the expected line has no keys for them.
  e.via = "set";
  EXPECT_EQ(FormatJournalLine(e),
            "{\"time\":\"2026-12-24T02:40:43Z\",\"operator\":\"sysop\",\"users\":\"/b/USERS\","
            "\"inf\":\"/b/USERS.INF\",\"user\":7,\"name\":\"BEN\",\"inf_record\":9,\"offset\":1182,"
            "\"old\":\"017D0080FF\",\"new\":\"017D000F00\",\"old_balance\":-128,\"new_balance\":15,"
            "\"via\":\"set\"}\n");
}

// The writer of a run's planned lines against FormatJournalLine, line after line (its
// kept JSON of the time and via changing on the way), for texts that need escaping.
TEST(JournalLine, TheRunsWriterWritesWhatFormatJournalLineWrites) {
  struct Run {
    const char* what;
    std::string operatorName, usersPath, infPath, batch;
  };
  const Run runs[] = {
      {"plain", "sysop", "/b/USERS", "/b/USERS.INF", "20261224T024043.123456Z-4711"},
      {"texts to escape", "sys \"op\"\\\t", "/b\xFF\xFE/\xC3\xA9t\xC3/USERS", "/b/\x01\n\x7F/USERS.INF",
       "20261224T024043.000001Z-1"},
      {"no batch", "\xE2\x82\xAC", "/USERS", "/USERS.INF", ""},
  };
  struct Line {
    const char* time;
    std::uint32_t user;
    std::string name;
    std::int32_t infRecord;
    std::int64_t offset;
    std::array<std::uint8_t, kTimeBankRecordSize> oldBytes, newBytes;
    const char* via;
    std::uint32_t reverts;
    ChangeIdStamp id;
  };
  // Neighbouring lines share a time or via and then change it, so kept JSON is both reused and
  // replaced. The last name is given its length, 6, as a plain literal would end at the zero byte.
  const Line lines[] = {
      {"2026-12-24T02:40:43Z", 1, "KEVIN PHILLIPS", 1, 410, {0x63, 0x8E, 0x7F, 0x9A, 0x03}, {0x63, 0x8E, 0x7F, 0x9B, 0x03},
       "all", 0, {1798080043, 0, 1}},
      {"2026-12-24T02:40:43Z", 65535, "A \"Q\" \\ B\x01\x1F\x7F", 65535, 2147483000, {0, 0, 0, 0x80, 0xFF},
       {0, 0, 0, 0xFF, 0x7F}, "all", 0, {1798080043, 999999, 18446744073709551615u}},
      {"2026-12-24T02:40:44Z", 7, "\x80\x81\xE1\xFE\xFF\xB0 \xC9\xCD", -3, 0, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1},
       "revert", 12, {1798080044, 42, 2}},
      {"2026-12-24T02:40:44Z", 8, "", 9, 33, {}, {0, 0, 0, 1, 0}, "add", 0, {0, 0, 3}},
      {"2026-12-24T02:40:45Z", 9, std::string("NUL\0IN", 6), 10, 34, {}, {}, "a\xFFvia", 0, {1798080045, 5, 4}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    JournalLineWriter writer(run.operatorName, run.usersPath, run.infPath, run.batch);
    std::string written, formatted;
    for (const Line& l : lines) {
      writer.Append(written, {l.time, l.user, l.name, l.infRecord, l.offset, l.oldBytes, l.newBytes, l.via,
                              l.reverts, l.id});
      JournalEntry e;
      e.time = l.time;
      e.operatorName = run.operatorName;
      e.usersPath = run.usersPath;
      e.infPath = run.infPath;
      e.user = l.user;
      e.name = l.name;
      e.infRecord = l.infRecord;
      e.offset = l.offset;
      e.oldBytes = l.oldBytes;
      e.newBytes = l.newBytes;
      e.via = l.via;
      e.reverts = l.reverts;
      // The entry holds the id as text while the writer takes the stamp itself, so it is turned
      // into text here.
      AppendChangeId(e.id, l.id);
      e.batch = run.batch;
      formatted += FormatJournalLine(e);
    }
    EXPECT_EQ(written, formatted);
  }
}

}  // namespace
}  // namespace taltu
