#include "userbase/journal_line.h"

#include <gtest/gtest.h>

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
  e.oldBytes = {0x01, 0x7D, 0x00, 0x80, 0xFF};  // balance -128
  e.newBytes = {0x01, 0x7D, 0x00, 0x0F, 0x00};
  e.via = "set";
  EXPECT_EQ(FormatJournalLine(e),
            "{\"time\":\"2026-12-24T02:40:43Z\",\"operator\":\"sysop\",\"users\":\"/b/USERS\","
            "\"inf\":\"/b/USERS.INF\",\"user\":7,\"name\":\"BEN\",\"inf_record\":9,\"offset\":1182,"
            "\"old\":\"017D0080FF\",\"new\":\"017D000F00\",\"old_balance\":-128,\"new_balance\":15,"
            "\"via\":\"set\"}\n");
}

}  // namespace
}  // namespace taltu
