/*
 * Checks which layouts of the per-user record are refused because of TALTU's five bytes. The first
 * test passes hand-made headers and directories straight to TaltuSliceProblem and compares the
 * exact wording of each refusal. The second goes through real files: it writes a board, opens it,
 * finds TALTU and then checks the layout, in that order, because CheckLayout uses the layout that
 * FindTaltu stored.
 */
#include "userbase/inf_layout.h"

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"
#include "tests/support/typical_board.h"
#include "tests/userbase/userbase_fixture.h"
#include "userbase/le.h"

namespace taltu {
namespace {

// Sets just the two numbers that place the conference data: it starts at head and ends at head +
// size - 1. With a head of 33, size 7 ends at 39, right before TALTU, and size 8 ends at 40, on
// its first byte.
InfHeader HeaderWithConference(std::uint16_t head, std::uint32_t size) {
  InfHeader header;
  le::WriteU16(header.Leading.data() + 4, head);
  le::WriteU32(header.Leading.data() + 6, size);
  return header;
}

// TALTU at 40-44, second in the directory; only the bytes of others that touch those
// five are refused.
TEST(SliceCheck, TaltusFiveBytesMayBelongToNothingElse) {
  const struct {
    const char* what;
    std::uint16_t taltuSize;
    std::uint32_t conferenceSize;  // after a head of 33
    // An entry's last byte is offset + size - 1, so PREV at 30 with 11 bytes reaches 40. EMPTY
    // starts at 42, inside TALTU's bytes, but occupies none.
    AppEntry other;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"neighbours on both sides", 5, 7, MakeAppEntry("NEXT", 45, 10), nullptr},
      {"a larger declared slice", 300, 7, MakeAppEntry("NEXT", 345, 10), nullptr},
      {"an entry that declares no slice", 5, 0, MakeAppEntry("EMPTY", 42, 0), nullptr},
      {"size 0", 0, 7, MakeAppEntry("NEXT", 45, 10),
       "USERS.INF entry 2, TALTU, declares 0 bytes of data; the time bank needs 5."},
      {"size 1", 1, 7, MakeAppEntry("NEXT", 45, 10),
       "USERS.INF entry 2, TALTU, declares 1 byte of data; the time bank needs 5."},
      {"the first byte shared", 5, 0, MakeAppEntry("PREV", 30, 11),
       "USERS.INF entry 2, TALTU (40-44), overlaps entry 1, PREV (30-40)."},
      {"inside another slice", 5, 0, MakeAppEntry("BIG", 0, 128),
       "USERS.INF entry 2, TALTU (40-44), overlaps entry 1, BIG (0-127)."},
      {"a second TALTU entry", 5, 0, MakeAppEntry("TALTU", 40, 5),
       "USERS.INF entry 2, TALTU (40-44), overlaps entry 1, TALTU (40-44)."},
      {"a name of control bytes", 5, 0, MakeAppEntry("\x1b[2J", 44, 1),
       "USERS.INF entry 2, TALTU (40-44), overlaps entry 1, ?[2J (44-44)."},
      {"the conference data's last byte", 5, 8, MakeAppEntry("NEXT", 45, 10),
       "USERS.INF entry 2, TALTU (40-44), overlaps the conference data (33-40)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AppEntry taltu = MakeAppEntry("TALTU", 40, c.taltuSize);
    const std::vector<AppEntry> directory = {c.other, taltu};
    // The 1 is TALTU's index counted from zero, while the messages count entries from 1 and say
    // "entry 2".
    const auto problem = TaltuSliceProblem(HeaderWithConference(33, c.conferenceSize), taltu, 1, directory);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(problem.has_value()) << problem->message;
    } else {
      ASSERT_TRUE(problem.has_value());
      EXPECT_EQ(problem->exitCode, kExitTaltuSliceOutside);
      EXPECT_EQ(problem->message, c.refusal);
    }
  }
}

class SliceCheckFile : public testing::BoardFilesTest {
 protected:
  testing::TempDir dir_{"taltu-ub"};
};

// The whole directory is read, past TALTU, as far as the file holds it.
TEST_F(SliceCheckFile, TheDirectoryIsReadAsFarAsTheFileHoldsIt) {
  SampleBoard board = testing::TypicalBoard(2);
  // TALTU is entry 2, so a search that stops there finds it without meeting this one.
  board.apps[2] = MakeAppEntry("BLTNS", 44, 10);  // after TALTU, overlapping its last byte
  WriteBoard(dir_.Path(), board);
  OpenFiles(dir_.Path());
  ASSERT_TRUE(FindTaltu());
  EXPECT_EQ(ReadAppDirectory(board_.inf, board_.layout.header).size(), 3u);
  const auto problem = CheckLayout();
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->message, "USERS.INF entry 2, TALTU (40-44), overlaps entry 3, BLTNS (44-53).");
  // Closed before USERS.INF is rewritten, so that the second half opens the shortened file afresh.
  CloseFiles();

  // Cut inside the third entry: two entries are there to check, and nothing clashes.
  testing::Bytes inf = testing::ReadAll(dir_ / "USERS.INF");
  // Two whole entries and 20 bytes of the third stay, and the header's bytes are left as they
  // were.
  inf.resize(kInfHeaderSize + 2 * kAppEntrySize + 20);
  testing::WriteFile(dir_ / "USERS.INF", inf);
  OpenFiles(dir_.Path());
  ASSERT_TRUE(FindTaltu());
  EXPECT_EQ(ReadAppDirectory(board_.inf, board_.layout.header).size(), 2u);
  EXPECT_FALSE(CheckLayout().has_value());
}

}  // namespace
}  // namespace taltu
