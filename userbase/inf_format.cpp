/*
 * Translates USERS.INF's records between their bytes and structs, and picks out the values that
 * lie inside raw byte fields: an application's name, its declared slice size and the extent of the
 * conference information. The functions work on their arguments alone, with no file access and no
 * shared state. Each decoder and its encoder use the same offset constants, so a field moved there
 * moves for both directions.
 */
#include "userbase/inf_format.h"

#include <algorithm>

#include "userbase/le.h"

namespace taltu {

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

// These assertions require the last field of each record to end exactly at the record's size, such
// as 30 + 4 == 34 for a directory entry.
static_assert(header_at::kInfRecordSize + 4 == kInfHeaderSize);
static_assert(entry_at::kAppDataOffset + 4 == kAppEntrySize);
static_assert(head_at::kMessagesLeft + 4 == kInfUserHeadSize);
static_assert(bank_at::kBalanceMinutes + 2 == kTimeBankRecordSize);
// TimeBankBalance in the header has its own constant for this offset; changing the one here stops
// the build until both are looked at.
static_assert(bank_at::kBalanceMinutes == 3);  // TimeBankBalance

}  // namespace

InfHeader DecodeInfHeader(std::span<const std::uint8_t, kInfHeaderSize> bytes) {
  InfHeader h;
  // The ten bytes stay undecoded, so that ConferenceArea can read its sizes from them and an
  // encoded header carries them on.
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
  // The bytes behind the name are taken along, as they hold the declared slice size.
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
  // The name takes bytes 0-24, directly followed by the two 32-bit counters at 25 and 29.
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
  r.Kept = bytes[bank_at::kKept];
  // The balance is signed, so a negative one survives decoding and encoding.
  r.BalanceMinutes = le::ReadI16(bytes.data() + bank_at::kBalanceMinutes);
  return r;
}

std::array<std::uint8_t, kTimeBankRecordSize> EncodeTimeBankRecord(const TimeBankRecord& r) {
  std::array<std::uint8_t, kTimeBankRecordSize> bytes{};
  le::WriteU16(bytes.data(), r.LastVisitDay);
  // Carried through unchanged, because the encoded record replaces all five bytes.
  bytes[bank_at::kKept] = r.Kept;
  le::WriteI16(bytes.data() + bank_at::kBalanceMinutes, r.BalanceMinutes);
  return bytes;
}

BoundedString AppNameOf(const AppEntry& entry) { return AsciizToString(entry.AppName); }

AppEntry MakeAppEntry(std::string_view name, std::int32_t dataOffset) {
  AppEntry e;
  // Stops at the end of the name or of the field, whichever comes first; the bytes not reached
  // stay zero.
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
  // Without the cut a name of 18 bytes or more would have its bytes 17 and 18 overwritten by the
  // size.
  AppEntry e = MakeAppEntry(name.substr(0, std::min(name.size(), entry_at::kNameBytes)), dataOffset);
  le::WriteU16(e.AppName.data() + entry_at::kSliceSize, sliceSize);
  return e;
}

RecordSpan ConferenceArea(const InfHeader& header) {
  const std::int64_t head = le::ReadU16(header.Leading.data() + leading_at::kUserHeadSize);
  const std::int64_t size = le::ReadU32(header.Leading.data() + leading_at::kConferenceInfoSize);
  // The end is exclusive: a head of 33 bytes and 12 bytes of information give [33, 45), so a slice
  // at offset 45 does not touch it.
  return RecordSpan{head, head + size};
}

}  // namespace taltu
