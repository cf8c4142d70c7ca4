// The board of the typical run, the one the tests of every layer start from: three
// applications with TALTU second and its slice at 40, per-user records of 128 bytes, so
// The data start is 16 + 3 x 34 = 118. Each record holds the 33-byte head, 7 bytes of
// conference data, TALTU's 5 bytes at 40, QMAIL's 30 at 60 and BLTNS's 38 at 90.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/board_builder.h"
#include "userbase/inf_format.h"

namespace taltu::testing {

inline constexpr std::int32_t kTypicalInfRecordSize = 128;
inline constexpr std::int32_t kTypicalTaltuOffset = 40;
inline constexpr std::uint32_t kTypicalConferenceInfoSize = 7;

// The application directory of the typical board, in file order.
std::vector<AppEntry> TypicalApps();

// The typical board as a sample board of this many users: user 1 has USERS.INF record
// 10 (its head at 1270, its time bank at 1310). Every user's INF record differs from
// its USERS record number, and every byte of USERS.INF holds a known pattern.
SampleBoard TypicalBoard(std::uint32_t users = 12);

}  // namespace taltu::testing
