/*
 * Joins two files into one user: the USERS record gives a USERS.INF record number, the board's
 * layout turns that into byte positions, and the head and time bank are read there. ReadsInf
 * decides whether the second file is needed and checks the positions, so it has to come before
 * ReadInfPart, which narrows them to 32 bits unchecked. Full loads and scans share these helpers,
 * which keeps their reads and failures alike.
 */
#include "userbase/user_loading.h"

#include <array>
#include <limits>
#include <string>

#include "platform/process.h"
#include "userbase/le.h"

namespace taltu {

InfUserHead ReadInfUserHead(const Board& board, std::int64_t start, const Site& site) {
  std::array<std::uint8_t, kInfUserHeadSize> bytes;
  // The cast keeps the value only for a start within 32 bits; the caller must have made sure of
  // that.
  SeekRecord(board.inf, static_cast<std::int32_t>(start), site);
  ReadBlock(board.inf, bytes, kInfUserHeadSize, site);
  return DecodeInfUserHead(bytes);
}

TimeBankRecord ReadTimeBankRecord(const Board& board, std::int32_t position, const Site& site) {
  std::array<std::uint8_t, kTimeBankRecordSize> bytes;
  SeekRecord(board.inf, position, site);
  ReadBlock(board.inf, bytes, kTimeBankRecordSize, site);
  return DecodeTimeBankRecord(bytes);
}

namespace {

void ReadUsersBytes(const Board& board, std::uint16_t n, std::array<std::uint8_t, kUserRecordSize>& bytes) {
  // Record numbers count from 1; a 0 (say from a damaged index entry) names no record,
  // just as a number beyond the last one does.
  if (n == 0) RunError(kErrShortRead, "read of USERS record 0: records are counted from 1");
  // Seeking counts from 0, so user 1 is at record 0.
  SeekRecord(board.users, static_cast<std::int32_t>(n) - 1);
  ReadRecord(board.users, bytes);
}

// Whether the load reads USERS.INF for a user whose record names r (checked first: a
// record beyond what file positions reach is an error either way).
bool ReadsInf(const Board& board, std::int32_t r, LoadPart part) {
  if (r < 1) return false;
  const std::int64_t start = board.layout.RecordStart(r);
  const std::int64_t bankStart = start + board.layout.taltu.AppDataOffset;
  constexpr std::int64_t kLastPosition = std::numeric_limits<std::int32_t>::max();
  // Both sums are made in 64 bits and tested before anything narrows them. The slice needs its own
  // test: a start of 2147483600 fits, but with an offset of 60 the slice begins at 2147483660,
  // past the limit of 2147483647.
  if (start > kLastPosition || bankStart > kLastPosition) {
    RunError(kErrShortRead, "read of USERS.INF record " + std::to_string(r) + " at byte " +
                                std::to_string(start) +
                                ": beyond the 2 GiB that file positions reach");
  }
  // This end is exclusive, so a record ending exactly at the file size counts as inside and a scan
  // skips it. One byte further and the result is true, so that the read is tried. For a whole load
  // the file size is not asked for at all.
  const std::int64_t readEnd = start + board.layout.BytesLoaded();
  // A scan of the USERS fields alone leaves the rest as for a user without a record.
  return part == LoadPart::Whole || readEnd > RecordCount(board.inf);
}

void ReadInfPart(const Board& board, LoadedUser& loaded) {
  const std::int64_t start = board.layout.RecordStart(loaded.record.InfRecordNumber);
  loaded.head = ReadInfUserHead(board, start);
  // Setting bankPos is what makes HasInfRecord true; without this call it stays -1.
  loaded.bankPos = static_cast<std::int32_t>(start + board.layout.taltu.AppDataOffset);
  loaded.bank = ReadTimeBankRecord(board, loaded.bankPos);
}

}  // namespace

LoadedUser LoadUser(const Board& board, std::uint16_t n, LoadPart part) {
  std::array<std::uint8_t, kUserRecordSize> userBytes;
  ReadUsersBytes(board, n, userBytes);
  LoadedUser loaded = UsersRecordOnlyUser(n, userBytes);
  if (ReadsInf(board, loaded.record.InfRecordNumber, part)) ReadInfPart(board, loaded);
  return loaded;
}

std::optional<LoadedUser> ReadUsersRecordOnly(const Board& board, std::uint16_t n,
                                              std::array<std::uint8_t, kUserRecordSize>& bytes) {
  ReadUsersBytes(board, n, bytes);
  return CompleteUsersRecordOnly(board, n, bytes);
}

std::optional<LoadedUser> CompleteUsersRecordOnly(const Board& board, std::uint16_t n,
                                                  const std::array<std::uint8_t, kUserRecordSize>& bytes) {
  // The number is taken straight from the raw bytes, so a scan passing over many users does not
  // pay for decoding each record. On nullopt the caller still holds the bytes and can decode them
  // itself.
  if (!ReadsInf(board, le::ReadI32(bytes.data() + user_offset::kInfRecordNumber), LoadPart::UsersRecordOnly)) {
    return std::nullopt;
  }
  return UsersRecordWithInfPart(board, n, bytes);
}

// No range check is made here: the caller must already know that the record number is at least 1
// and its positions fit in 32 bits.
LoadedUser UsersRecordWithInfPart(const Board& board, std::uint16_t n,
                                  const std::array<std::uint8_t, kUserRecordSize>& bytes) {
  LoadedUser loaded = UsersRecordOnlyUser(n, bytes);
  ReadInfPart(board, loaded);
  return loaded;
}

LoadedUser UsersRecordOnlyUser(std::uint16_t n, const std::array<std::uint8_t, kUserRecordSize>& bytes) {
  LoadedUser loaded;
  loaded.number = n;
  loaded.record = DecodeUserRecord(bytes);
  return loaded;
}

}  // namespace taltu
