/*
 * Finds a user's time bank bytes inside USERS.INF and reads or changes them in memory. The
 * overloads for a directory and for a SampleBoard only fetch the two files' bytes; the one taking
 * bytes does the checks and the arithmetic. The Slice it returns remembers its offset, so In, Put
 * and PutBalance can reach the same place in another copy of USERS.INF.
 */
#include "tests/support/board_slice.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "userbase/user_record.h"

namespace taltu::testing {

namespace {

// Being noreturn, it may end SliceOf without a return statement after it.
[[noreturn]] void NoSlice(std::uint32_t n, const std::string& why) {
  throw std::runtime_error("no slice for USERS record " + std::to_string(n) + ": " + why);
}

}  // namespace

std::int16_t Slice::Balance() const { return DecodeTimeBankRecord(bytes).BalanceMinutes; }

Slice::Bytes5 Slice::In(const Bytes& inf) const {
  if (offset + kTimeBankRecordSize > inf.size()) throw std::runtime_error("USERS.INF ends before the slice");
  Bytes5 value{};
  std::copy_n(inf.begin() + static_cast<std::ptrdiff_t>(offset), value.size(), value.begin());
  return value;
}

void Slice::Put(Bytes& inf, const Bytes5& value) const {
  if (offset + kTimeBankRecordSize > inf.size()) throw std::runtime_error("USERS.INF ends before the slice");
  std::copy(value.begin(), value.end(), inf.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Replaces only the last two bytes, low byte first, and keeps the rest as found in inf. A balance
// of -2 is 0xFFFE and is stored as FE FF.
void Slice::PutBalance(Bytes& inf, std::int16_t minutes) const {
  Bytes5 value = In(inf);
  const auto bits = static_cast<std::uint16_t>(minutes);
  value[3] = static_cast<std::uint8_t>(bits & 0xFF);
  value[4] = static_cast<std::uint8_t>(bits >> 8);
  Put(inf, value);
}

Slice SliceOf(const Bytes& users, const Bytes& inf, std::uint32_t n) {
  // Record numbers count from 1. Zero must be refused before n - 1 is computed, since the unsigned
  // subtraction would wrap.
  if (n < 1 || std::size_t{n} * kUserRecordSize > users.size()) NoSlice(n, "past the end of USERS");
  const UserRecord user = DecodeUserRecord(
      std::span<const std::uint8_t, kUserRecordSize>(users.data() + (n - 1) * kUserRecordSize, kUserRecordSize));
  if (user.InfRecordNumber < 1) NoSlice(n, "no USERS.INF record");
  if (inf.size() < kInfHeaderSize) NoSlice(n, "USERS.INF has no header");
  const InfHeader header = DecodeInfHeader(std::span<const std::uint8_t, kInfHeaderSize>(inf.data(), kInfHeaderSize));
  const std::size_t dataStart = kInfHeaderSize + std::size_t{header.AppCount} * kAppEntrySize;
  if (dataStart > inf.size()) NoSlice(n, "USERS.INF ends inside its directory");
  for (std::size_t e = 0; e < header.AppCount; ++e) {
    const AppEntry entry = DecodeAppEntry(
        std::span<const std::uint8_t, kAppEntrySize>(inf.data() + kInfHeaderSize + e * kAppEntrySize, kAppEntrySize));
    if (AppNameOf(entry) != "TALTU") continue;
    Slice slice;
    // InfRecordNumber counts from 1 too. Number 3 with records of 100 bytes and an entry offset of
    // 20 gives dataStart + 220.
    slice.offset = dataStart + static_cast<std::size_t>(user.InfRecordNumber - 1) *
                                   static_cast<std::size_t>(header.InfRecordSize) +
                   static_cast<std::size_t>(entry.AppDataOffset);
    // In throws when the slice would run past the end of inf, so no such slice is returned.
    slice.bytes = slice.In(inf);
    return slice;
  }
  NoSlice(n, "USERS.INF has no TALTU entry");
}

Slice SliceOf(const std::filesystem::path& boardDir, std::uint32_t n) {
  return SliceOf(ReadAll(boardDir / "USERS"), ReadAll(boardDir / "USERS.INF"), n);
}

Slice SliceOf(const SampleBoard& board, std::uint32_t n) {
  // A file the board lacks stays empty here, and SliceOf then throws.
  Bytes users, inf;
  for (BoardFile& file : EncodeBoard(board)) {
    if (file.name == "USERS") users = std::move(file.bytes);
    if (file.name == "USERS.INF") inf = std::move(file.bytes);
  }
  return SliceOf(users, inf, n);
}

}  // namespace taltu::testing
