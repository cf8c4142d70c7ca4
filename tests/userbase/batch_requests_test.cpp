/*
 * Checks that the compact stores behind a batch save lose nothing. Requests go in whole, are kept
 * partly per change and partly in entries shared by changes planned alike, and must come out equal
 * field by field. Outcomes are written by index, some with a text of their own, and must read back
 * the same, including a slot that was never set.
 */
#include "userbase/batch_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taltu {
namespace {

// Derives the per-user fields from the user number, so that a value taken from another request
// shows: user 2 gets USERS.INF record 1002, slice position 1112 and 6 reverts. The layout fields
// are constant but for taltuOffset, so only that and via can split the shared entries.
SaveRequest RequestOf(std::uint16_t user, const char* name, const char* infName, std::int32_t taltuOffset,
                      std::string via) {
  SaveRequest r;
  r.user = user;
  r.usersName = MakeText<25>(name);
  r.infRecord = user + 1000;
  r.infName = MakeText<25>(infName);
  r.slicePosition = 512 + 300 * static_cast<std::int64_t>(user);
  r.shownBytes = {1, 2, 3, static_cast<std::uint8_t>(user), 0xFF};
  r.newBytes = {1, 2, 3, 0x80, static_cast<std::uint8_t>(user)};
  r.appCount = 3;
  r.infRecordSize = 300;
  r.taltuIndex = 1;
  r.taltuOffset = taltuOffset;
  r.usersIdentity = {7, 8};
  r.infIdentity = {7, 9};
  r.via = std::move(via);
  r.reverts = user * 3u;
  return r;
}

// Field by field, so that a failure names the field that was lost. A field added to SaveRequest
// needs a line here and a value in RequestOf, or its loss goes unseen.
void ExpectSame(const SaveRequest& a, const SaveRequest& b) {
  EXPECT_EQ(a.user, b.user);
  EXPECT_EQ(a.usersName, b.usersName);
  EXPECT_EQ(a.infRecord, b.infRecord);
  EXPECT_EQ(a.infName, b.infName);
  EXPECT_EQ(a.slicePosition, b.slicePosition);
  EXPECT_EQ(a.shownBytes, b.shownBytes);
  EXPECT_EQ(a.appCount, b.appCount);
  EXPECT_EQ(a.infRecordSize, b.infRecordSize);
  EXPECT_EQ(a.taltuIndex, b.taltuIndex);
  EXPECT_EQ(a.taltuOffset, b.taltuOffset);
  EXPECT_EQ(a.usersIdentity, b.usersIdentity);
  EXPECT_EQ(a.infIdentity, b.infIdentity);
  EXPECT_EQ(a.newBytes, b.newBytes);
  EXPECT_EQ(a.via, b.via);
  EXPECT_EQ(a.reverts, b.reverts);
}

// What a run keeps once per change and once for the run gives every request back as it
// was added: names that differ, layouts and vias that change part-way and come back.
TEST(BatchRequests, GiveEachRequestBackWhole) {
  const std::vector<SaveRequest> added = {
      RequestOf(1, "ANNA ALDER", "ANNA ALDER", 40, "all"),
      RequestOf(2, "BERT BIRCH", "SOMEONE ELSE", 40, "all"),
      RequestOf(3, "CARL CEDAR", "CARL CEDAR", 44, "all"),
      RequestOf(4, "DORA DOGWOOD", "DORA DOGWOOD", 40, "revert"),
      RequestOf(5, "EMIL ELM", "emil elm", 40, "all"),
      RequestOf(6, "FAYE FIR", "FAYE FIR", 40, "all"),
  };
  BatchRequests requests;
  requests.Reserve(added.size());
  for (const SaveRequest& r : added) requests.Add(r);
  ASSERT_EQ(requests.Size(), added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSame(requests.Request(i), added[i]);
    EXPECT_EQ(requests.InfName(i), added[i].infName);
    EXPECT_EQ(requests.Shared(i).taltuOffset, added[i].taltuOffset);
    EXPECT_EQ(requests.Shared(i).via, added[i].via);
  }
  // The changes planned alike share their entry.
  EXPECT_EQ(&requests.Shared(0), &requests.Shared(5));
  // Request 2 has its slice at 44 and not at 40, so it must not share.
  EXPECT_NE(&requests.Shared(0), &requests.Shared(2));
}

TEST(BatchOutcomes, GiveEachOutcomeBackWithTheRunsTexts) {
  SaveOutcome changed;
  changed.result = SaveResult::Changed;
  changed.change = ChangeKind::Slice;
  changed.balanceOnDisk = -32768;
  SaveOutcome journalFailed;
  journalFailed.result = SaveResult::JournalFailed;
  journalFailed.journalReason = "No space left on device (writing \"/b/TALTUCHK.LOG\")";
  SaveOutcome superseded;
  superseded.result = SaveResult::Superseded;
  superseded.change = ChangeKind::Slice;
  // A balance of 0 must come back as 0, not as no balance.
  superseded.balanceOnDisk = 0;
  const std::vector<SaveOutcome> set = {SaveOutcome{}, changed, journalFailed, superseded};

  // One slot more than is set, for the check at the end.
  BatchOutcomes outcomes(set.size() + 1);
  for (std::size_t i = 0; i < set.size(); ++i) outcomes.Set(i, set[i]);
  // Touches only the failure text: slot 3 must keep the result and balance already set.
  outcomes.SetFollowUpFailure(3, "the journal is locked");
  for (std::size_t i = 0; i < set.size(); ++i) {
    SCOPED_TRACE(i);
    const SaveOutcome got = outcomes[i];
    EXPECT_EQ(got.result, set[i].result);
    EXPECT_EQ(got.change, set[i].change);
    EXPECT_EQ(got.balanceOnDisk, set[i].balanceOnDisk);
    EXPECT_EQ(got.journalReason, set[i].journalReason);
    EXPECT_EQ(got.followUpFailure, i == 3 ? "the journal is locked" : "");
  }
  // Not set: written, as a fresh outcome.
  EXPECT_EQ(outcomes[set.size()].result, SaveResult::Written);
  EXPECT_FALSE(outcomes[set.size()].balanceOnDisk);
}

}  // namespace
}  // namespace taltu
