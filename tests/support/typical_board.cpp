/*
 * Turns a generated sample board into the typical one by swapping in its application directory and
 * record layout, filling every USERS.INF byte with a pattern and then writing each user's head and
 * time bank over it.
 */
#include "tests/support/typical_board.h"

#include "userbase/fixed_text.h"
#include "userbase/le.h"

namespace taltu::testing {

std::vector<AppEntry> TypicalApps() {
  return {MakeAppEntry("QMAIL", 60, 30), MakeAppEntry("TALTU", kTypicalTaltuOffset, 5),
          MakeAppEntry("BLTNS", 90, 38)};
}

SampleBoard TypicalBoard(std::uint32_t users) {
  SampleBoard board = MakeSampleBoard({users, 7});
  board.apps = TypicalApps();
  board.header.AppCount = static_cast<std::uint16_t>(board.apps.size());
  board.header.InfRecordSize = kTypicalInfRecordSize;
  le::WriteU32(board.header.Leading.data() + 6, kTypicalConferenceInfoSize);
  const std::uint32_t records = users + 9;
  board.infRecords.assign(records * kTypicalInfRecordSize, 0);
  for (std::size_t i = 0; i < board.infRecords.size(); ++i) {
    board.infRecords[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  for (std::uint32_t n = 1; n <= users; ++n) {
    // Nine spare records go before the users' own: with 12 users there are 21 records, and user 1
    // gets 10, user 12 gets 21.
    board.users[n - 1].InfRecordNumber = static_cast<std::int32_t>(((n + 8) % records) + 1);
    InfUserHead head;
    SetText(head.InfUserName, TextView(board.users[n - 1].UserName));
    head.MessagesRead = static_cast<std::int32_t>(100 * n);
    head.MessagesLeft = static_cast<std::int32_t>(n);
    SetInfHead(board, static_cast<std::uint16_t>(n), head);
    // Read back first, so that bank.Kept, which is not set below, retains the pattern's bytes.
    TimeBankRecord bank = TimeBankOf(board, static_cast<std::uint16_t>(n));
    bank.BalanceMinutes = static_cast<std::int16_t>(10 * n);
    bank.LastVisitDay = static_cast<std::uint16_t>(32000 + n);
    SetTimeBank(board, static_cast<std::uint16_t>(n), bank);
  }
  return board;
}

}  // namespace taltu::testing
