// A user's slice where the board's own files put it: USERS record n names the USERS.INF
// record, USERS.INF's header gives the record size and its directory TALTU's offset in
// the record. Tests find a slice through this, not through offsets worked out by hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "tests/support/file_bytes.h"
#include "tools/board_builder.h"
#include "userbase/inf_format.h"

namespace taltu::testing {

struct Slice {
  using Bytes5 = std::array<std::uint8_t, kTimeBankRecordSize>;

  std::size_t offset = 0;  // of its first byte in USERS.INF
  Bytes5 bytes{};          // as the USERS.INF bytes it was read from held them

  // The balance, the last 2 bytes.
  std::int16_t Balance() const;
  // The same place in a copy of USERS.INF (one a test changes to compare with the file).
  Bytes5 In(const Bytes& inf) const;
  void Put(Bytes& inf, const Bytes5& value) const;
  void PutBalance(Bytes& inf, std::int16_t minutes) const;
};

// User n's (USERS record n's) slice in these bytes of USERS and USERS.INF. Throws
// std::runtime_error when the files place no slice for the user.
Slice SliceOf(const Bytes& users, const Bytes& inf, std::uint32_t n);
// The same from the board's USERS and USERS.INF in dir, as they are on disk now.
Slice SliceOf(const std::filesystem::path& boardDir, std::uint32_t n);
// The same from the files the board would be written as.
Slice SliceOf(const SampleBoard& board, std::uint32_t n);

}  // namespace taltu::testing
