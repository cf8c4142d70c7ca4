// The USERS file: one 400-byte record per user, and the 8-byte real counters in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "userbase/fixed_text.h"

namespace taltu {

inline constexpr std::size_t kUserRecordSize = 400;

// The double-precision Microsoft Binary Format real: bytes 0-5 the low mantissa bits,
// byte 6 the sign (bit 7) and the top mantissa bits, byte 7 the exponent (0 means zero).
using BasicDouble = std::array<std::uint8_t, 8>;

// The stored value truncated toward zero; magnitudes of 2^31 and more saturate to
// 2147483647 or -2147483648.
std::int32_t BasicDoubleToLong(const BasicDouble& value);

// A byte total as the board keeps it in these reals: an unsigned 32-bit count. Below
// 2^31 in magnitude (negative values included) the same as BasicDoubleToLong; from 2^31
// up the whole number up to 4294967295, and 4294967295 beyond it. Negative magnitudes
// of 2^31 and more stay -2147483648.
std::int64_t BasicDoubleToTotal(const BasicDouble& value);
inline constexpr std::int64_t kMaxByteTotal = 4294967295;

// Exact encodings for writing sample data. A double holds fewer mantissa bits than the
// format, so every finite double within its exponent range is stored exactly; magnitudes
// below 2^-128 become zero and those of 2^127 and more the largest stored value.
BasicDouble RealToBasicDouble(double value);
BasicDouble LongToBasicDouble(std::int32_t value);

// Field offsets inside the record.
namespace user_offset {
inline constexpr std::size_t kUserName = 0;
inline constexpr std::size_t kCity = 25;
inline constexpr std::size_t kPassword = 49;
inline constexpr std::size_t kBusDataPhone = 61;
inline constexpr std::size_t kHomeVoicePhone = 74;
inline constexpr std::size_t kLastDateOn = 87;
inline constexpr std::size_t kLastTimeOn = 93;
inline constexpr std::size_t kExpertMode = 98;
inline constexpr std::size_t kProtocol = 99;
inline constexpr std::size_t kLastDirListDate = 101;
inline constexpr std::size_t kSecurityLevel = 107;
inline constexpr std::size_t kTimesOn = 108;
inline constexpr std::size_t kPageLength = 110;
inline constexpr std::size_t kUploadCount = 111;
inline constexpr std::size_t kDownloadCount = 113;
inline constexpr std::size_t kDailyDownload = 115;
inline constexpr std::size_t kComment1 = 123;
inline constexpr std::size_t kComment2 = 153;
inline constexpr std::size_t kRegExpireDate = 185;
inline constexpr std::size_t kExpiredSecurity = 191;
inline constexpr std::size_t kTotalDownload = 208;
inline constexpr std::size_t kTotalUpload = 216;
inline constexpr std::size_t kInfRecordNumber = 385;
}  // namespace user_offset

static_assert(user_offset::kTotalUpload + 8 == 224);
static_assert(user_offset::kInfRecordNumber + 4 <= kUserRecordSize);

// One USERS record, decoded. Text fields keep their full stored width (blank padding
// included); dates are YYMMDD texts. Raw holds the record's 400 bytes as read, the
// unused bytes included.
struct UserRecord {
  FixedText<25> UserName{};
  FixedText<24> City{};
  FixedText<12> Password{};
  FixedText<13> BusDataPhone{};
  FixedText<13> HomeVoicePhone{};
  FixedText<6> LastDateOn{};
  FixedText<5> LastTimeOn{};
  char ExpertMode = 0;  // "Y" is yes, any other byte no (see IsYesFlag)
  char Protocol = 0;
  FixedText<6> LastDirListDate{};
  std::uint8_t SecurityLevel = 0;
  std::uint16_t TimesOn = 0;
  std::uint8_t PageLength = 0;
  std::uint16_t UploadCount = 0;
  std::uint16_t DownloadCount = 0;
  BasicDouble DailyDownload{};
  FixedText<30> Comment1{};
  FixedText<30> Comment2{};
  FixedText<6> RegExpireDate{};
  std::uint8_t ExpiredSecurity = 0;
  BasicDouble TotalDownload{};
  BasicDouble TotalUpload{};
  std::int32_t InfRecordNumber = 0;  // 1-based record in USERS.INF; below 1: none

  std::array<std::uint8_t, kUserRecordSize> Raw{};
};

// Only an upper-case Y means yes.
inline bool IsYesFlag(char flag) { return flag == 'Y'; }

UserRecord DecodeUserRecord(std::span<const std::uint8_t, kUserRecordSize> bytes);
// The fields written over Raw, so unused bytes go back as they were.
std::array<std::uint8_t, kUserRecordSize> EncodeUserRecord(const UserRecord& record);

// The six text fields that a text search looks through, in search order, each with its
// full stored width: name, city, business/data phone, home/voice phone, comments 1 and 2.
std::array<std::string_view, 6> SearchableTexts(const UserRecord& record);
// The same fields straight from a record's bytes, for a scan that decodes none.
std::array<std::string_view, 6> SearchableTexts(std::span<const std::uint8_t, kUserRecordSize> bytes);

}  // namespace taltu
