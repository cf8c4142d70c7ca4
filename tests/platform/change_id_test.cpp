// The names of changes: their text, and names taken many at a time going on from the
// count of those taken one by one.
#include "platform/change_id.h"

#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace taltu {
namespace {

std::uint64_t CountOf(const std::string& id) { return std::stoull(id.substr(id.rfind('-') + 1)); }

TEST(ChangeId, TheTimeToTheMicrosecondTheProcessAndTheCount) {
  const std::string pid = std::to_string(::getpid());
  std::string id;
  AppendChangeId(id, {1798080043, 7, 12});
  EXPECT_EQ(id, "20261224T024043.000007Z-" + pid + "-12");
  id.clear();
  AppendChangeId(id, {1798080044, 999999, 13});  // the next second, kept apart
  EXPECT_EQ(id, "20261224T024044.999999Z-" + pid + "-13");

  const std::regex form("[0-9]{8}T[0-9]{6}\\.[0-9]{6}Z-" + pid + "-[0-9]+");
  EXPECT_TRUE(std::regex_match(NewChangeId(), form));
  EXPECT_TRUE(std::regex_match(RunBatchId() + "-1", form));
}

TEST(ChangeId, NamesTakenAtOnceAreCountedLikeTheOthers) {
  const std::uint64_t before = CountOf(NewChangeId());
  const ChangeIdStamp first = NewChangeIdStamps(1000);
  EXPECT_EQ(first.count, before + 1);
  EXPECT_EQ(CountOf(NewChangeId()), before + 1001);
}

}  // namespace
}  // namespace taltu
