#include "userbase/journal_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "userbase/journal_reader.h"

namespace taltu {
namespace {

JournalEntry Plain() {
  JournalEntry e;
  e.time = "2026-12-24T02:40:43Z";
  e.operatorName = "sysop";
  e.usersPath = "/b/USERS";
  e.infPath = "/b/USERS.INF";
  e.user = 7;
  e.name = "ANN QUINTANILLA ";
  e.infRecord = 9;
  e.offset = 1182;
  e.oldBytes = {0x01, 0x7D, 0x00, 0x80, 0xFF};
  e.newBytes = {0x01, 0x7D, 0x00, 0x0F, 0x00};
  e.via = "set";
  e.id = "20261224T024043.000001Z-4711-1";
  e.batch = "20261224T024043.000002Z-4711";
  return e;
}

void ExpectSame(const JournalEntry& a, const JournalEntry& b, const std::string& line) {
  EXPECT_EQ(a.time, b.time) << line;
  EXPECT_EQ(a.operatorName, b.operatorName) << line;
  EXPECT_EQ(a.usersPath, b.usersPath) << line;
  EXPECT_EQ(a.infPath, b.infPath) << line;
  EXPECT_EQ(a.user, b.user) << line;
  EXPECT_EQ(a.name, b.name) << line;
  EXPECT_EQ(a.infRecord, b.infRecord) << line;
  EXPECT_EQ(a.offset, b.offset) << line;
  EXPECT_EQ(a.oldBytes, b.oldBytes) << line;
  EXPECT_EQ(a.newBytes, b.newBytes) << line;
  EXPECT_EQ(a.via, b.via) << line;
  EXPECT_EQ(a.reverts, b.reverts) << line;
  EXPECT_EQ(a.id, b.id) << line;
  EXPECT_EQ(a.batch, b.batch) << line;
  EXPECT_EQ(a.outcome, b.outcome) << line;
  EXPECT_EQ(a.reason, b.reason) << line;
  EXPECT_EQ(a.supersededBy, b.supersededBy) << line;
}

// The fast reading is right when every line it takes is the entry the general reader
// makes of it; it leaves a line to that reader otherwise. Returns whether it took it.
bool AgreesWithTheReader(const std::string& line) {
  ScannedJournalLine scanned;
  const bool taken = ScanJournalLine(line, scanned);
  const auto parsed = ParseJournalLine(line);
  if (taken) {
    EXPECT_TRUE(std::holds_alternative<JournalEntry>(parsed)) << "taken, but the reader says no: " << line;
    if (const auto* entry = std::get_if<JournalEntry>(&parsed)) {
      ExpectSame(EntryOf(scanned), *entry, line);
      EXPECT_EQ(scanned.oldBalance, DecodeTimeBankRecord(entry->oldBytes).BalanceMinutes) << line;
      EXPECT_EQ(scanned.newBalance, DecodeTimeBankRecord(entry->newBytes).BalanceMinutes) << line;
    }
  }
  return taken;
}

std::string LineOf(const JournalEntry& e) {
  std::string line = FormatJournalLine(e);
  line.pop_back();
  return line;
}

TEST(JournalScan, TakesTheWritersOwnChangeLinesAsTheReaderReadsThem) {
  std::vector<JournalEntry> entries;
  entries.push_back(Plain());
  JournalEntry revert = Plain();
  revert.reverts = 4294967295u;
  revert.via = "revert";
  entries.push_back(revert);
  JournalEntry old = Plain();  // written before changes had their names and batches
  old.id.clear();
  old.batch.clear();
  entries.push_back(old);
  JournalEntry edges = Plain();
  edges.user = 65535;
  edges.infRecord = 2147483647;
  edges.offset = kMaxSliceOffset;
  edges.oldBytes = {0, 0, 0, 0x00, 0x80};  // -32768
  edges.newBytes = {0, 0, 0, 0xFF, 0x7F};  // 32767
  edges.time.clear();
  entries.push_back(edges);
  JournalEntry zero = Plain();
  zero.offset = 0;
  zero.oldBytes = {};
  entries.push_back(zero);
  for (const JournalEntry& e : entries) EXPECT_TRUE(AgreesWithTheReader(LineOf(e))) << LineOf(e);
}

TEST(JournalScan, LeavesEveryOtherShapeToTheReader) {
  const std::string good = LineOf(Plain());
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  JournalEntry escaped = Plain();
  escaped.name = std::string("O\"B\\N \x8E\x01", 8);
  JournalEntry notUtf8 = Plain();
  notUtf8.infPath = "/srv/b\x84r\xFF/USERS.INF";
  JournalEntry codePage = Plain();
  codePage.name = "\x80\x81\x82";
  JournalEntry refusal = Plain();
  refusal.outcome = "refused";
  refusal.reason = "the balance changed";
  JournalEntry supersession = Plain();
  supersession.outcome = "superseded";
  supersession.supersededBy = std::array<std::uint8_t, kTimeBankRecordSize>{1, 2, 3, 4, 5};
  const std::vector<std::string> others = {
      LineOf(escaped), LineOf(notUtf8), LineOf(codePage), LineOf(refusal), LineOf(supersession),
      with("\"user\":7", "\"user\":007"),             // leading zeros
      with("\"offset\":1182", "\"offset\":-0"),       // a sign
      with("\"old_balance\":-128", "\"old_balance\":-0128"),
      with("\"old\":\"017D0080FF\"", "\"old\":\"017d0080ff\""),  // lower case: the reader takes it
      with("\"via\":\"set\"", "\"via\" : \"set\""),   // blanks
      with("{", "{ "), good + " ", good + "\r",
      with("\"via\":\"set\",", "\"via\":\"set\",\"extra\":1,"),  // a key more
      with("\"time\":", "\"batch\":\"x\",\"time\":"),            // a key twice, another order
      with("\"via\":\"set\"", "\"via\":\"s\\u0065t\""),          // an escape the writer would not write
      with("\"via\":\"set\"", "\"via\":\"set\",\"reverts\":0"),  // out of range
      with("\"user\":7", "\"user\":0"), with("\"user\":7", "\"user\":65536"),
      with("\"offset\":1182", "\"offset\":2147483643"), with("\"inf_record\":9", "\"inf_record\":2147483648"),
      with("\"old_balance\":-128", "\"old_balance\":-127"),  // the bytes' balance is another
      with("\"new_balance\":15", "\"new_balance\":32768"),
      with("\"user\":7", "\"user\":12345678901234567890123"),
  };
  for (const std::string& line : others) {
    const bool taken = AgreesWithTheReader(line);
    if (line == with("\"old\":\"017D0080FF\"", "\"old\":\"017d0080ff\"")) continue;  // either way is right
    EXPECT_FALSE(taken) << line;
  }
}

// Every byte of a good line changed to each of a few telling bytes, and every prefix of
// it: whatever the fast reading takes, the general reader reads as the same entry.
TEST(JournalScan, AgreesWithTheReaderOnEveryByteChangedAndEveryCut) {
  JournalEntry revert = Plain();
  revert.reverts = 12;
  const std::string good = LineOf(revert);
  const char replacements[] = {'"', '\\', '0', '9', '-', 'x', ' ', ',', '}', '\x01', '\x7F', '\xC3', '\x80'};
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (char replacement : replacements) {
      std::string line = good;
      line[at] = replacement;
      AgreesWithTheReader(line);
    }
    AgreesWithTheReader(good.substr(0, at));
  }
}

// Lines read one after another: each taken or left as ScanJournalLine takes or leaves it
// alone, as the same fields, and a field said to be the last line's is that one's.
TEST(JournalScan, ALineAfterAnotherReadsAsItDoesAlone) {
  JournalEntry revert = Plain();
  revert.reverts = 12;
  const std::string good = LineOf(revert);
  std::vector<std::string> lines = {LineOf(Plain()), good};
  const auto variant = [&](auto change) {
    JournalEntry e = revert;
    change(e);
    lines.push_back(LineOf(e));
  };
  variant([](JournalEntry& e) { e.time = "2026-12-24T02:40:44Z"; });
  variant([](JournalEntry& e) { e.infPath = "/elsewhere/USERS.INF"; });
  variant([](JournalEntry& e) { e.user = 65535; });
  variant([](JournalEntry& e) { e.user = 71; });  // the same digits and one more
  variant([](JournalEntry& e) { e.user = 8; });
  variant([](JournalEntry& e) { e.name = "ANN QUINTANILLAS"; });
  variant([](JournalEntry& e) { e.offset = 11820; });
  variant([](JournalEntry& e) { e.newBytes[3] = 0x10; });
  variant([](JournalEntry& e) { e.newBytes = {0x01, 0x7D, 0x00, 0x10, 0x27}; });  // a balance of more digits
  variant([](JournalEntry& e) { e.newBytes = {0x01, 0x7D, 0x00, 0x96, 0x00}; });  // 150 after 15
  variant([](JournalEntry& e) { e.reverts = 0; });
  variant([](JournalEntry& e) { e.reverts = 123; });
  variant([](JournalEntry& e) { e.id = "20261224T024043.000001Z-4711-12"; });
  variant([](JournalEntry& e) { e.id.clear(); });
  variant([](JournalEntry& e) { e.batch = "x"; });
  variant([](JournalEntry& e) { e.batch.clear(); });
  const std::size_t whole = lines.size();  // the lines before are whole, those after cut or changed
  const char replacements[] = {'"', '\\', '0', '9', '-', 'x', ',', '}', '\x80'};
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (char replacement : replacements) {
      std::string line = good;
      line[at] = replacement;
      lines.push_back(line);
    }
    lines.push_back(good.substr(0, at));
  }
  const auto check = [](JournalLineScanner& scanner, const std::string& line, const ScannedJournalLine* last) {
    ScannedJournalLine alone, after;
    const bool taken = ScanJournalLine(line, alone);
    ASSERT_EQ(scanner.Scan(line, after), taken) << line;
    if (!taken) return;
    ExpectSame(EntryOf(after), EntryOf(alone), line);
    // Its texts are views into this line, not into the last one.
    for (const std::string_view text : {after.time, after.operatorName, after.usersPath, after.infPath, after.name,
                                        after.via, after.id, after.batch}) {
      if (!text.empty()) {
        EXPECT_TRUE(text.data() >= line.data() && text.data() + text.size() <= line.data() + line.size()) << line;
      }
    }
    EXPECT_EQ(after.oldBalance, alone.oldBalance) << line;
    EXPECT_EQ(after.newBalance, alone.newBalance) << line;
    const std::uint32_t same = scanner.SameAsLast();
    if (last == nullptr) {
      EXPECT_EQ(same, 0u) << line;
      return;
    }
    const std::pair<std::uint32_t, bool> claims[] = {
        {JournalLineScanner::kSameTime, after.time == last->time},
        {JournalLineScanner::kSameOperator, after.operatorName == last->operatorName},
        {JournalLineScanner::kSameInf, after.infPath == last->infPath},
        {JournalLineScanner::kSameName, after.name == last->name},
        {JournalLineScanner::kSameVia, after.via == last->via},
        {JournalLineScanner::kSameId, after.id == last->id},
        {JournalLineScanner::kSameBatch, after.batch == last->batch},
    };
    for (const auto& [bit, equal] : claims) {
      EXPECT_TRUE((same & bit) == 0 || equal) << "field " << bit << " said to be the last line's: " << line;
    }
  };
  // Every line after each whole line and each whole line after every line: the last
  // one's fields (views into it) are compared while it is still there.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (i >= whole && k >= whole) continue;
      JournalLineScanner scanner;
      ScannedJournalLine last;
      const bool firstTaken = scanner.Scan(lines[i], last);
      check(scanner, lines[k], firstTaken ? &last : nullptr);
    }
  }
  // A long run of lines like a run's, each after the one before, and after a Forget.
  JournalLineScanner scanner;
  std::vector<std::string> run;
  for (int i = 0; i < 300; ++i) {
    JournalEntry e = revert;
    e.newBytes[3] = static_cast<std::uint8_t>(i);
    e.newBytes[4] = static_cast<std::uint8_t>(i * 7);
    e.user = static_cast<std::uint32_t>(1 + i % 3);
    if (i % 10 == 9) e.infPath = "/elsewhere/USERS.INF";
    if (i % 7 == 3) e.id += std::to_string(i);
    run.push_back(LineOf(e));
  }
  ScannedJournalLine last;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (i % 50 == 49) scanner.Forget();
    const bool known = i > 0 && i % 50 != 49;
    check(scanner, run[i], known ? &last : nullptr);
    ASSERT_TRUE(ScanJournalLine(run[i], last));
  }
}

}  // namespace
}  // namespace taltu
