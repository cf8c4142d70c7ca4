/*
 * Converts USERS records between their 400 stored bytes and UserRecord, and the 8-byte reals in
 * them to and from ordinary numbers. Decoding leaves the reals as stored bytes; they become
 * numbers only when BasicDoubleToLong or BasicDoubleToTotal is called. DecodeUserRecord and
 * EncodeUserRecord use the same offsets and have to be changed together, with Raw carrying
 * whatever no field covers. The functions share no state.
 */
#include "userbase/user_record.h"

#include <cmath>

#include "userbase/le.h"

namespace taltu {

std::int32_t BasicDoubleToLong(const BasicDouble& value) {
  const unsigned exponent = value[7];
  const bool negative = (value[6] & 0x80) != 0;
  // Exponent 128 covers 0.5 up to 1, which truncates to 0. Returning here also keeps the shift
  // below under 32, where it would be undefined.
  if (exponent <= 128) return 0;  // below 1 in magnitude, zero included
  // Exponent 160 starts at 2^31, one more than the largest positive result; exactly -2^31 still
  // comes out right as INT32_MIN.
  if (exponent >= 160) return negative ? INT32_MIN : INT32_MAX;
  // The top 32 bits of 1.mantissa; the lower bytes hold only fraction bits here.
  const std::uint32_t top = 0x80000000u | (static_cast<std::uint32_t>(value[6] & 0x7F) << 24) |
                            (static_cast<std::uint32_t>(value[5]) << 16) |
                            (static_cast<std::uint32_t>(value[4]) << 8) | value[3];
  // The shift is 1 to 31, so the magnitude fits and can be negated. For 10, which is 1.25 x 2^3,
  // the exponent is 132 and byte 6 is 0x20: top is 0xA0000000, and shifted right by 28 it gives
  // 10.
  const auto magnitude = static_cast<std::int32_t>(top >> (160 - exponent));
  return negative ? -magnitude : magnitude;
}

std::int64_t BasicDoubleToTotal(const BasicDouble& value) {
  const unsigned exponent = value[7];
  const bool negative = (value[6] & 0x80) != 0;
  // Past this line the value is positive and at least 2^31, the range where BasicDoubleToLong
  // would saturate.
  if (exponent < 160 || negative) return BasicDoubleToLong(value);
  // An exponent above 160 means 2^32 or more, beyond an unsigned 32-bit count. At 160 itself,
  // bytes 6 to 3 of 32 D0 5E 00 (hex) give 3000000000 below.
  if (exponent > 160) return kMaxByteTotal;
  // Exactly 32 integer bits: the top 32 bits of 1.mantissa are the whole number.
  return (std::int64_t{1} << 31) | (std::int64_t{value[6] & 0x7F} << 24) |
         (std::int64_t{value[5]} << 16) | (std::int64_t{value[4]} << 8) | value[3];
}

BasicDouble RealToBasicDouble(double value) {
  BasicDouble out{};
  // Negative zero compares equal to 0.0 too, so it loses its sign and is stored as eight zero
  // bytes, like NaN.
  if (value == 0.0 || std::isnan(value)) return out;
  const bool negative = std::signbit(value);
  int binaryExponent = 0;
  const double fraction = std::frexp(std::fabs(value), &binaryExponent);  // [0.5, 1)
  // frexp's fraction starts at 0.5 while the format counts from 1.m, hence 128 here and 129 in the
  // formula below. For 10, frexp gives 0.625 and 4, so the exponent is 132.
  const int exponent = binaryExponent + 128;
  std::uint64_t mantissa = 0;
  // An exponent byte of 0 means zero, so smaller magnitudes have no other encoding.
  if (exponent < 1) return out;
  // Infinity is tested by itself because frexp specifies no exponent for it.
  if (exponent > 255 || std::isinf(value)) {
    out.fill(0xFF);
    out[6] = static_cast<std::uint8_t>(negative ? 0xFF : 0x7F);
    return out;
  }
  // 1.m x 2^(e-129): the 55 bits of m, exact since a double carries only 52.
  mantissa = static_cast<std::uint64_t>(std::ldexp(fraction * 2.0 - 1.0, 55));
  for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  // The leading 1 is implied and not stored; the sign takes its bit. For 10 the mantissa is 0.25 x
  // 2^55, so this byte becomes 0x20.
  out[6] = static_cast<std::uint8_t>(((mantissa >> 48) & 0x7F) | (negative ? 0x80 : 0));
  out[7] = static_cast<std::uint8_t>(exponent);
  return out;
}

// A double holds every 32-bit integer exactly, so nothing is rounded on the way.
BasicDouble LongToBasicDouble(std::int32_t value) { return RealToBasicDouble(value); }

namespace {

// The bytes are copied without conversion, so a counter that nobody changes is written back bit
// for bit.
BasicDouble ReadReal(const std::uint8_t* p) {
  BasicDouble out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = p[i];
  return out;
}

void WriteReal(std::uint8_t* p, const BasicDouble& value) {
  for (std::size_t i = 0; i < value.size(); ++i) p[i] = value[i];
}

}  // namespace

UserRecord DecodeUserRecord(std::span<const std::uint8_t, kUserRecordSize> bytes) {
  namespace at = user_offset;
  const std::uint8_t* p = bytes.data();
  UserRecord r;
  CopyText(p + at::kUserName, r.UserName);
  CopyText(p + at::kCity, r.City);
  CopyText(p + at::kPassword, r.Password);
  CopyText(p + at::kBusDataPhone, r.BusDataPhone);
  CopyText(p + at::kHomeVoicePhone, r.HomeVoicePhone);
  CopyText(p + at::kLastDateOn, r.LastDateOn);
  CopyText(p + at::kLastTimeOn, r.LastTimeOn);
  r.ExpertMode = static_cast<char>(p[at::kExpertMode]);
  r.Protocol = static_cast<char>(p[at::kProtocol]);
  CopyText(p + at::kLastDirListDate, r.LastDirListDate);
  r.SecurityLevel = p[at::kSecurityLevel];
  r.TimesOn = le::ReadU16(p + at::kTimesOn);
  r.PageLength = p[at::kPageLength];
  r.UploadCount = le::ReadU16(p + at::kUploadCount);
  r.DownloadCount = le::ReadU16(p + at::kDownloadCount);
  r.DailyDownload = ReadReal(p + at::kDailyDownload);
  CopyText(p + at::kComment1, r.Comment1);
  CopyText(p + at::kComment2, r.Comment2);
  CopyText(p + at::kRegExpireDate, r.RegExpireDate);
  r.ExpiredSecurity = p[at::kExpiredSecurity];
  r.TotalDownload = ReadReal(p + at::kTotalDownload);
  r.TotalUpload = ReadReal(p + at::kTotalUpload);
  // Taken as stored, without a check: it may be below 1 or point past the end of USERS.INF, which
  // is for the loading code to sort out.
  r.InfRecordNumber = le::ReadI32(p + at::kInfRecordNumber);
  // Some bytes belong to no field, such as byte 100 between Protocol and LastDirListDate. This
  // copy is the only place they are kept.
  for (std::size_t i = 0; i < kUserRecordSize; ++i) r.Raw[i] = p[i];
  return r;
}

std::array<std::uint8_t, kUserRecordSize> EncodeUserRecord(const UserRecord& r) {
  namespace at = user_offset;
  // The fields are laid over this copy and win: a change made in Raw to a byte that a field covers
  // is lost. A record that was never decoded has zeros in the gaps.
  std::array<std::uint8_t, kUserRecordSize> bytes = r.Raw;
  std::uint8_t* p = bytes.data();
  CopyText(r.UserName, p + at::kUserName);
  CopyText(r.City, p + at::kCity);
  CopyText(r.Password, p + at::kPassword);
  CopyText(r.BusDataPhone, p + at::kBusDataPhone);
  CopyText(r.HomeVoicePhone, p + at::kHomeVoicePhone);
  CopyText(r.LastDateOn, p + at::kLastDateOn);
  CopyText(r.LastTimeOn, p + at::kLastTimeOn);
  p[at::kExpertMode] = static_cast<std::uint8_t>(r.ExpertMode);
  p[at::kProtocol] = static_cast<std::uint8_t>(r.Protocol);
  CopyText(r.LastDirListDate, p + at::kLastDirListDate);
  p[at::kSecurityLevel] = r.SecurityLevel;
  le::WriteU16(p + at::kTimesOn, r.TimesOn);
  p[at::kPageLength] = r.PageLength;
  le::WriteU16(p + at::kUploadCount, r.UploadCount);
  le::WriteU16(p + at::kDownloadCount, r.DownloadCount);
  WriteReal(p + at::kDailyDownload, r.DailyDownload);
  CopyText(r.Comment1, p + at::kComment1);
  CopyText(r.Comment2, p + at::kComment2);
  CopyText(r.RegExpireDate, p + at::kRegExpireDate);
  p[at::kExpiredSecurity] = r.ExpiredSecurity;
  WriteReal(p + at::kTotalDownload, r.TotalDownload);
  WriteReal(p + at::kTotalUpload, r.TotalUpload);
  le::WriteI32(p + at::kInfRecordNumber, r.InfRecordNumber);
  return bytes;
}

// Both overloads must list the same fields in the same order, or a search would differ between
// decoded and raw records.
std::array<std::string_view, 6> SearchableTexts(const UserRecord& r) {
  return {TextView(r.UserName),     TextView(r.City),     TextView(r.BusDataPhone),
          TextView(r.HomeVoicePhone), TextView(r.Comment1), TextView(r.Comment2)};
}

// The views point into bytes, so they are valid only while that buffer lives and change when the
// next record is read into it.
std::array<std::string_view, 6> SearchableTexts(std::span<const std::uint8_t, kUserRecordSize> bytes) {
  const char* p = reinterpret_cast<const char*>(bytes.data());
  namespace at = user_offset;
  // The widths come from the UserRecord members, so they follow a change there, but the offsets do
  // not.
  return {std::string_view(p + at::kUserName, sizeof(UserRecord::UserName)),
          std::string_view(p + at::kCity, sizeof(UserRecord::City)),
          std::string_view(p + at::kBusDataPhone, sizeof(UserRecord::BusDataPhone)),
          std::string_view(p + at::kHomeVoicePhone, sizeof(UserRecord::HomeVoicePhone)),
          std::string_view(p + at::kComment1, sizeof(UserRecord::Comment1)),
          std::string_view(p + at::kComment2, sizeof(UserRecord::Comment2))};
}

}  // namespace taltu
