// USERS.INF's records: the header, the entries of the directory of installed
// applications, and the parts of a per-user record this program reads (the user head)
// and writes (the Taltu door's 5-byte time-bank slice), each decoded from and encoded to
// its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text.h"
#include "userbase/le.h"
#include "userbase/fixed_text.h"

namespace taltu {

inline constexpr std::size_t kInfHeaderSize = 16;
inline constexpr std::size_t kAppEntrySize = 34;
inline constexpr std::size_t kInfUserHeadSize = 33;
inline constexpr std::size_t kTimeBankRecordSize = 5;
inline constexpr std::size_t kAppNameWidth = 30;
// The data start is 16-bit; the directory is limited to 1926 entries (1926 x 34 + 16 =
// 65500).
inline constexpr std::uint16_t kMaxAppCount = 1926;
static_assert(kMaxAppCount * kAppEntrySize + kInfHeaderSize <= 0xFFFF);

struct InfHeader {
  std::array<std::uint8_t, 10> Leading{};  // not used by this program
  std::uint16_t AppCount = 0;
  std::int32_t InfRecordSize = 0;
};

struct AppEntry {
  std::array<std::uint8_t, kAppNameWidth> AppName{};  // name before the first zero byte
  std::int32_t AppDataOffset = 0;
};

struct InfUserHead {
  FixedText<25> InfUserName{};
  std::int32_t MessagesRead = 0;
  std::int32_t MessagesLeft = 0;
};

struct TimeBankRecord {
  std::uint16_t LastVisitDay = 0;  // a DayNumber
  std::uint8_t Kept = 0;           // not ours: written back as it was read
  std::int16_t BalanceMinutes = 0;
};

InfHeader DecodeInfHeader(std::span<const std::uint8_t, kInfHeaderSize> bytes);
std::array<std::uint8_t, kInfHeaderSize> EncodeInfHeader(const InfHeader& header);
AppEntry DecodeAppEntry(std::span<const std::uint8_t, kAppEntrySize> bytes);
std::array<std::uint8_t, kAppEntrySize> EncodeAppEntry(const AppEntry& entry);
InfUserHead DecodeInfUserHead(std::span<const std::uint8_t, kInfUserHeadSize> bytes);
std::array<std::uint8_t, kInfUserHeadSize> EncodeInfUserHead(const InfUserHead& head);
TimeBankRecord DecodeTimeBankRecord(std::span<const std::uint8_t, kTimeBankRecordSize> bytes);
// Its balance alone, as DecodeTimeBankRecord reads it: for readers of many records
// (a long journal's every line).
inline std::int16_t TimeBankBalance(std::span<const std::uint8_t, kTimeBankRecordSize> bytes) {
  constexpr std::size_t kBalanceAt = 3;
  return le::ReadI16(bytes.data() + kBalanceAt);
}
std::array<std::uint8_t, kTimeBankRecordSize> EncodeTimeBankRecord(const TimeBankRecord& record);

// The name bytes before the first zero byte.
BoundedString AppNameOf(const AppEntry& entry);
// An entry whose name field holds name, zero-filled behind it (cut at 30 bytes).
AppEntry MakeAppEntry(std::string_view name, std::int32_t dataOffset);

// The board's user manager fills the entry's first 30 bytes as the name in 15 bytes,
// the application's version, the size of its slice in every per-user record (16-bit at
// byte 17), the size of its record per conference and its door keyword.
std::uint16_t DeclaredSliceSize(const AppEntry& entry);
// An entry named name (cut at 15 bytes) that declares a slice of sliceSize bytes.
AppEntry MakeAppEntry(std::string_view name, std::int32_t dataOffset, std::uint16_t sliceSize);

// Bytes [begin, end) of every per-user record.
struct RecordSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool Overlaps(const RecordSpan& other) const {
    return begin < end && other.begin < other.end && begin < other.end && other.begin < end;
  }
};
// The conference information of every per-user record: it follows the user head, whose
// size the header's leading bytes give (16-bit at 4), and is as long as they say
// (32-bit at 6). Empty when they give no size.
RecordSpan ConferenceArea(const InfHeader& header);

}  // namespace taltu
