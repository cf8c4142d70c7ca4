/*
 * Locates TALTU's entry in USERS.INF, loads a user's data into program-wide variables and writes
 * the time bank back. FindTaltuEntry has to succeed first, because the record arithmetic rests on
 * the header, entry and data start it stores; CheckInfLayout then judges those values. After that
 * LoadUser turns the InfRecordNumber of a USERS record into byte positions, and SaveTimeBank
 * writes to the position the last LoadUser left behind. The decoders and encoders work at fixed
 * byte offsets, so the file layout does not depend on how the structs lie in memory.
 */
#include "userbase/inf_file.h"

#include <algorithm>
#include <limits>

#include "platform/files.h"
#include "platform/process.h"
#include "userbase/board.h"
#include "userbase/le.h"
#include "userbase/slice_check.h"

namespace taltu {

InfHeader InfFileHeader;
AppEntry TaltuEntry;
std::uint16_t TaltuEntryIndex = 0;
std::uint16_t InfDataStart = 0;
UserRecord LoadedUser;
InfUserHead LoadedInfHead;
TimeBankRecord LoadedTimeBank;
std::int32_t TimeBankPos = -1;

void ResetInfState() {
  InfFileHeader = InfHeader{};
  TaltuEntry = AppEntry{};
  InfDataStart = 0;
  LoadedUser = UserRecord{};
  LoadedInfHead = InfUserHead{};
  LoadedTimeBank = TimeBankRecord{};
  // -1 and not 0: SaveTimeBank takes a position from 0 up as writable.
  TimeBankPos = -1;
}

namespace {

namespace header_at {
constexpr std::size_t kAppCount = 10;
constexpr std::size_t kInfRecordSize = 12;
}  // namespace header_at
namespace entry_at {
constexpr std::size_t kNameBytes = 15;
constexpr std::size_t kSliceSize = 17;
constexpr std::size_t kAppDataOffset = 30;
}  // namespace entry_at
namespace leading_at {
constexpr std::size_t kUserHeadSize = 4;
constexpr std::size_t kConferenceInfoSize = 6;
}  // namespace leading_at
namespace head_at {
constexpr std::size_t kMessagesRead = 25;
constexpr std::size_t kMessagesLeft = 29;
}  // namespace head_at
namespace bank_at {
constexpr std::size_t kKept = 2;
constexpr std::size_t kBalanceMinutes = 3;
}  // namespace bank_at

// Each assertion ties the end of a record's last field to the record's size, for example 12 + 4 ==
// 16, so an offset changed without its size stops the build.
static_assert(header_at::kInfRecordSize + 4 == kInfHeaderSize);
static_assert(entry_at::kAppDataOffset + 4 == kAppEntrySize);
static_assert(head_at::kMessagesLeft + 4 == kInfUserHeadSize);
static_assert(bank_at::kBalanceMinutes + 2 == kTimeBankRecordSize);

constexpr std::string_view kTaltuName = "TALTU";

// Set while a UsersRecordOnlyLoads exists and read by LoadUser.
bool g_usersRecordOnly = false;

}  // namespace

InfHeader DecodeInfHeader(std::span<const std::uint8_t, kInfHeaderSize> bytes) {
  InfHeader h;
  // Leading is kept as raw bytes: ConferenceArea takes its two sizes from it, and EncodeInfHeader
  // can put the same bytes back.
  for (std::size_t i = 0; i < h.Leading.size(); ++i) h.Leading[i] = bytes[i];
  h.AppCount = le::ReadU16(bytes.data() + header_at::kAppCount);
  h.InfRecordSize = le::ReadI32(bytes.data() + header_at::kInfRecordSize);
  return h;
}

std::array<std::uint8_t, kInfHeaderSize> EncodeInfHeader(const InfHeader& h) {
  std::array<std::uint8_t, kInfHeaderSize> bytes{};
  for (std::size_t i = 0; i < h.Leading.size(); ++i) bytes[i] = h.Leading[i];
  le::WriteU16(bytes.data() + header_at::kAppCount, h.AppCount);
  le::WriteI32(bytes.data() + header_at::kInfRecordSize, h.InfRecordSize);
  return bytes;
}

AppEntry DecodeAppEntry(std::span<const std::uint8_t, kAppEntrySize> bytes) {
  AppEntry e;
  // Copies all 30 bytes, also those behind the name's zero byte, since DeclaredSliceSize reads
  // bytes 17 and 18 of them.
  for (std::size_t i = 0; i < kAppNameWidth; ++i) e.AppName[i] = bytes[i];
  e.AppDataOffset = le::ReadI32(bytes.data() + entry_at::kAppDataOffset);
  return e;
}

std::array<std::uint8_t, kAppEntrySize> EncodeAppEntry(const AppEntry& e) {
  std::array<std::uint8_t, kAppEntrySize> bytes{};
  for (std::size_t i = 0; i < kAppNameWidth; ++i) bytes[i] = e.AppName[i];
  le::WriteI32(bytes.data() + entry_at::kAppDataOffset, e.AppDataOffset);
  return bytes;
}

InfUserHead DecodeInfUserHead(std::span<const std::uint8_t, kInfUserHeadSize> bytes) {
  InfUserHead h;
  CopyText(bytes.data(), h.InfUserName);
  h.MessagesRead = le::ReadI32(bytes.data() + head_at::kMessagesRead);
  h.MessagesLeft = le::ReadI32(bytes.data() + head_at::kMessagesLeft);
  return h;
}

std::array<std::uint8_t, kInfUserHeadSize> EncodeInfUserHead(const InfUserHead& h) {
  std::array<std::uint8_t, kInfUserHeadSize> bytes{};
  CopyText(h.InfUserName, bytes.data());
  le::WriteI32(bytes.data() + head_at::kMessagesRead, h.MessagesRead);
  le::WriteI32(bytes.data() + head_at::kMessagesLeft, h.MessagesLeft);
  return bytes;
}

TimeBankRecord DecodeTimeBankRecord(std::span<const std::uint8_t, kTimeBankRecordSize> bytes) {
  TimeBankRecord r;
  r.LastVisitDay = le::ReadU16(bytes.data());
  // The day fills bytes 0-1, Kept is byte 2 and the signed balance fills bytes 3-4.
  r.Kept = bytes[bank_at::kKept];
  r.BalanceMinutes = le::ReadI16(bytes.data() + bank_at::kBalanceMinutes);
  return r;
}

std::array<std::uint8_t, kTimeBankRecordSize> EncodeTimeBankRecord(const TimeBankRecord& r) {
  std::array<std::uint8_t, kTimeBankRecordSize> bytes{};
  le::WriteU16(bytes.data(), r.LastVisitDay);
  // SaveTimeBank writes all five bytes at once, so Kept has to be in them or the write would zero
  // it.
  bytes[bank_at::kKept] = r.Kept;
  le::WriteI16(bytes.data() + bank_at::kBalanceMinutes, r.BalanceMinutes);
  return bytes;
}

BoundedString AppNameOf(const AppEntry& entry) { return AsciizToString(entry.AppName); }

AppEntry MakeAppEntry(std::string_view name, std::int32_t dataOffset) {
  AppEntry e;
  // A shorter name leaves the rest of the zero-initialised field as it is; a name of 30 bytes or
  // more fills it with no zero byte behind.
  for (std::size_t i = 0; i < kAppNameWidth && i < name.size(); ++i) {
    e.AppName[i] = static_cast<std::uint8_t>(name[i]);
  }
  e.AppDataOffset = dataOffset;
  return e;
}

std::uint16_t DeclaredSliceSize(const AppEntry& entry) {
  return le::ReadU16(entry.AppName.data() + entry_at::kSliceSize);
}

AppEntry MakeAppEntry(std::string_view name, std::int32_t dataOffset, std::uint16_t sliceSize) {
  // The cut at 15 bytes keeps the name clear of the size at bytes 17-18, which is written
  // afterwards over the zero fill.
  AppEntry e = MakeAppEntry(name.substr(0, std::min(name.size(), entry_at::kNameBytes)), dataOffset);
  le::WriteU16(e.AppName.data() + entry_at::kSliceSize, sliceSize);
  return e;
}

RecordSpan ConferenceArea(const InfHeader& header) {
  // Both sizes are widened to 64 bits, so the sum cannot wrap. A head of 33 and a size of 60 give
  // [33, 93); a size of 0 gives an empty span, which overlaps nothing.
  const std::int64_t head = le::ReadU16(header.Leading.data() + leading_at::kUserHeadSize);
  const std::int64_t size = le::ReadU32(header.Leading.data() + leading_at::kConferenceInfoSize);
  return RecordSpan{head, head + size};
}

bool FindTaltuEntry() {
  std::array<std::uint8_t, kInfHeaderSize> headerBytes;
  ReadBlock(InfFile, headerBytes, kInfHeaderSize);
  InfFileHeader = DecodeInfHeader(headerBytes);
  // Zero has to leave here: the loop below counts from 1 and would not meet an AppCount of 0 at
  // its end test. InfFileHeader is already replaced at this point, also when the result is false.
  if (InfFileHeader.AppCount == 0) return false;

  // Read one entry after the other; the last entry is tested like every other.
  AppEntry entry;
  std::array<std::uint8_t, kAppEntrySize> entryBytes;
  std::uint32_t i = 1;
  for (;; ++i) {
    ReadBlock(InfFile, entryBytes, kAppEntrySize);
    entry = DecodeAppEntry(entryBytes);
    // The first entry with the name wins; a later one of the same name is not reached.
    if (i == InfFileHeader.AppCount || AppNameOf(entry) == kTaltuName) break;
  }
  // The loop also stops at the last entry whatever its name, so the name decides once more.
  if (!(AppNameOf(entry) == kTaltuName)) return false;
  TaltuEntry = entry;
  TaltuEntryIndex = static_cast<std::uint16_t>(i - 1);
  // Wraps for more than 1926 entries; CheckInfLayout refuses such a file.
  InfDataStart = static_cast<std::uint16_t>(InfFileHeader.AppCount * kAppEntrySize + kInfHeaderSize);
  return true;
}

// Works on the globals, so FindTaltuEntry must have returned true before. The sizes and the offset
// are tested first, and the directory is read again only when they hold.
std::optional<InfLayoutProblem> CheckInfLayout() {
  if (auto problem = RecordLayoutProblem(InfFileHeader, TaltuEntry)) return problem;
  return TaltuSliceProblem(InfFileHeader, TaltuEntry, TaltuEntryIndex, ReadAppDirectory());
}

std::optional<InfLayoutProblem> RecordLayoutProblem(const InfHeader& header, const AppEntry& taltu) {
  if (header.AppCount > kMaxAppCount) {
    return InfLayoutProblem{kExitTooManyApps,
                            "USERS.INF lists more than 1926 applications; the file cannot be used."};
  }
  // Every per-user record begins with the 33-byte head; a shorter record would make the
  // head of one user run into the next user's record.
  if (header.InfRecordSize < static_cast<std::int32_t>(kInfUserHeadSize)) {
    return InfLayoutProblem{kExitInfRecordTooShort,
                            "USERS.INF user records are shorter than 33 bytes; the file cannot be used."};
  }
  const std::int64_t offset = taltu.AppDataOffset;
  // The head holds the user's name and message counters: a slice inside it would make a
  // balance change overwrite them.
  if (offset >= 0 && offset < static_cast<std::int64_t>(kInfUserHeadSize)) {
    return InfLayoutProblem{kExitTaltuSliceOutside,
                            "USERS.INF puts the TALTU data inside the 33-byte user head; it cannot be used."};
  }
  // The five bytes must end inside the record: with a size of 100 the last offset accepted is 95,
  // for bytes 95-99. Together with the test above, a record needs at least 38 bytes to hold the
  // head and the slice.
  if (offset < 0 ||
      offset > static_cast<std::int64_t>(header.InfRecordSize) -
                    static_cast<std::int64_t>(kTimeBankRecordSize)) {
    return InfLayoutProblem{kExitTaltuSliceOutside,
                            "USERS.INF puts the TALTU data outside the user record; it cannot be used."};
  }
  return std::nullopt;
}

std::int64_t InfRecordStart(std::int32_t r) {
  // Records count from 1 and follow the directory. With 3 applications the data starts at 3 x 34 +
  // 16 = 118, so record 2 of size 200 starts at 200 + 118 = 318.
  return (static_cast<std::int64_t>(r) - 1) * InfFileHeader.InfRecordSize + InfDataStart;
}

std::int64_t InfBytesLoaded() {
  // Measures up to the end of the slice, the bytes between it and the head included, although
  // these are not read. An offset of 40 gives 45.
  return std::max<std::int64_t>(kInfUserHeadSize,
                                static_cast<std::int64_t>(TaltuEntry.AppDataOffset) + kTimeBankRecordSize);
}

InfUserHead ReadInfUserHead(std::int64_t start, const Site& site) {
  std::array<std::uint8_t, kInfUserHeadSize> bytes;
  // The cast to 32 bits relies on the caller's range check, which LoadUser makes before it calls.
  SeekRecord(InfFile, static_cast<std::int32_t>(start), site);
  ReadBlock(InfFile, bytes, kInfUserHeadSize, site);
  return DecodeInfUserHead(bytes);
}

TimeBankRecord ReadTimeBankRecord(std::int32_t position, const Site& site) {
  std::array<std::uint8_t, kTimeBankRecordSize> bytes;
  SeekRecord(InfFile, position, site);
  ReadBlock(InfFile, bytes, kTimeBankRecordSize, site);
  return DecodeTimeBankRecord(bytes);
}

void LoadUser(std::uint16_t n) {
  // Record numbers count from 1; a 0 (say from a damaged index entry) names no record,
  // just as a number beyond the last one does.
  if (n == 0) RunError(kErrShortRead, "read of USERS record 0: records are counted from 1");
  std::array<std::uint8_t, kUserRecordSize> userBytes;
  // File positions count from 0, so user 1 is at position 0.
  SeekRecord(UsersFile, static_cast<std::int32_t>(n) - 1);
  ReadRecord(UsersFile, userBytes);
  const UserRecord user = DecodeUserRecord(userBytes);

  // Results are gathered in locals that start as the values for a user without a USERS.INF record;
  // when r is below 1 they go into the globals unchanged.
  InfUserHead head;
  TimeBankRecord bank;
  std::int32_t bankPos = -1;
  const std::int32_t r = user.InfRecordNumber;
  if (r >= 1) {
    const std::int64_t start = InfRecordStart(r);
    const std::int64_t bankStart = start + TaltuEntry.AppDataOffset;
    constexpr std::int64_t kLastPosition = std::numeric_limits<std::int32_t>::max();
    // Tested in 64 bits before the casts to 32 bits further down. Record 11000000 of size 200,
    // with data from byte 118, would start at 2199999918, above the limit of 2147483647.
    if (start > kLastPosition || bankStart > kLastPosition) {
      RunError(kErrShortRead, "read of USERS.INF record " + std::to_string(r) + " at byte " +
                                  std::to_string(start) +
                                  ": beyond the 2 GiB that file positions reach");
    }
    // One past the last byte needed, so a file of exactly readEnd bytes still holds the record's
    // part that matters here.
    const std::int64_t readEnd = start + InfBytesLoaded();
    // A scan of the USERS fields alone leaves the rest as for a user without a record.
    if (!g_usersRecordOnly || readEnd > RecordCount(InfFile)) {
      head = ReadInfUserHead(start);
      bankPos = static_cast<std::int32_t>(bankStart);
      bank = ReadTimeBankRecord(bankPos);
    }
  }

  // Assigned together after the last read, so that the head, the time bank and its position belong
  // to the same user.
  LoadedUser = user;
  LoadedInfHead = head;
  LoadedTimeBank = bank;
  TimeBankPos = bankPos;
}

// Remembers the former flag, so these objects can be nested: the end of an inner one leaves the
// outer one in force.
UsersRecordOnlyLoads::UsersRecordOnlyLoads() : kept_(g_usersRecordOnly) { g_usersRecordOnly = true; }
UsersRecordOnlyLoads::~UsersRecordOnlyLoads() { g_usersRecordOnly = kept_; }

bool SaveTimeBank() {
  // Also the case after a load under UsersRecordOnlyLoads that skipped USERS.INF; load the user
  // again before changing the balance.
  if (TimeBankPos < 0) return false;
  const auto bytes = EncodeTimeBankRecord(LoadedTimeBank);
  // The target is the user loaded last, so a LoadUser between changing LoadedTimeBank and this
  // call would replace both the change and the position.
  SeekRecord(InfFile, TimeBankPos);
  WriteBlock(InfFile, bytes, kTimeBankRecordSize);
  return true;
}

}  // namespace taltu
