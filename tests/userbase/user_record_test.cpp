/*
 * Pins the byte layout of a USERS record by decoding and encoding one handmade sample. SampleBytes
 * gives the fields telling values, the first test reads them back through DecodeUserRecord, and
 * the second sends them through EncodeUserRecord, unchanged and then with a few fields altered.
 * The last test checks which texts a search may see.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "userbase/user_record.h"

namespace taltu {
namespace {

using Record = std::array<std::uint8_t, kUserRecordSize>;

// Copies the characters alone, with no terminator and no padding, so a text must be spelled out to
// its field's full width and must fit between at and the end of the record.
void Put(Record& r, std::size_t at, std::string_view text) {
  std::memcpy(r.data() + at, text.data(), text.size());
}

// A record with every field set to a value that gives its own offset and width away.
Record SampleBytes() {
  Record r;
  r.fill(0xEE);  // unused bytes too
  Put(r, 0, "JOHN SMITH               ");
  Put(r, 25, "DENVER, CO              ");
  Put(r, 49, "SECRET      ");
  Put(r, 61, "303-555-1212 ");
  Put(r, 74, "303-555-3434 ");
  Put(r, 87, "991231");
  Put(r, 93, "23:59");
  // Lower case on purpose: the flag must decode as the byte stands, and IsYesFlag must not take it
  // for a yes.
  Put(r, 98, "y");
  Put(r, 99, "Z");
  Put(r, 101, "870102");
  r[107] = 110;
  // Both bytes 0xFF give 65535, which a signed 16-bit field would show as -1.
  r[108] = 0xFF, r[109] = 0xFF;
  r[110] = 24;
  // Low byte first: 0x34, 0x12 reads as 0x1234.
  r[111] = 0x34, r[112] = 0x12;
  r[113] = 0x01, r[114] = 0x80;
  // Microsoft binary format: the last byte is the exponent plus 128, the one before it holds the
  // sign and the top mantissa bits after an implied 1. 0x87 means 2^7, and 0x48 with the implied
  // bit is 0xC8, or 200/256, so the value is 0.78125 * 128 = 100.
  const std::uint8_t hundred[8] = {0, 0, 0, 0, 0, 0, 0x48, 0x87};
  std::memcpy(r.data() + 115, hundred, 8);
  Put(r, 123, "FIRST COMMENT, FULL WIDTH 30 C");
  Put(r, 153, "second comment                ");
  Put(r, 185, "000000");
  r[191] = 10;
  // The top bit of 0xB0 is the sign, and 0xB0/256 * 2^2 is 2.75. The value is -2.75, which must
  // become -2 as a long: cut towards zero, not rounded to -3.
  const std::uint8_t minus[8] = {0, 0, 0, 0, 0, 0, 0xB0, 0x82};
  std::memcpy(r.data() + 208, minus, 8);
  const std::uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0x00, 0x81};
  std::memcpy(r.data() + 216, one, 8);
  r[385] = 0x0A, r[386] = 0x00, r[387] = 0x01, r[388] = 0x80;
  return r;
}

TEST(UserRecord, DecodesEveryFieldAtItsOffset) {
  const Record bytes = SampleBytes();
  const UserRecord u = DecodeUserRecord(bytes);
  EXPECT_EQ(TextView(u.UserName), "JOHN SMITH               ");
  EXPECT_EQ(TextView(u.City), "DENVER, CO              ");
  EXPECT_EQ(TextView(u.Password), "SECRET      ");
  EXPECT_EQ(TextView(u.BusDataPhone), "303-555-1212 ");
  EXPECT_EQ(TextView(u.HomeVoicePhone), "303-555-3434 ");
  EXPECT_EQ(TextView(u.LastDateOn), "991231");
  EXPECT_EQ(TextView(u.LastTimeOn), "23:59");
  EXPECT_EQ(u.ExpertMode, 'y');
  EXPECT_FALSE(IsYesFlag(u.ExpertMode));
  EXPECT_EQ(u.Protocol, 'Z');
  EXPECT_EQ(TextView(u.LastDirListDate), "870102");
  EXPECT_EQ(u.SecurityLevel, 110);
  EXPECT_EQ(u.TimesOn, 65535);
  EXPECT_EQ(u.PageLength, 24);
  EXPECT_EQ(u.UploadCount, 0x1234);
  EXPECT_EQ(u.DownloadCount, 0x8001);
  EXPECT_EQ(BasicDoubleToLong(u.DailyDownload), 100);
  EXPECT_EQ(TextView(u.Comment1), "FIRST COMMENT, FULL WIDTH 30 C");
  EXPECT_EQ(TextView(u.Comment2), "second comment                ");
  EXPECT_EQ(TextView(u.RegExpireDate), "000000");
  EXPECT_EQ(u.ExpiredSecurity, 10);
  EXPECT_EQ(BasicDoubleToLong(u.TotalDownload), -2);
  EXPECT_EQ(BasicDoubleToLong(u.TotalUpload), 1);
  EXPECT_EQ(u.InfRecordNumber, static_cast<std::int32_t>(0x8001000Au));
  // Raw holds the record whole, with the 0xEE bytes that belong to no field.
  EXPECT_EQ(u.Raw, bytes);
}

TEST(UserRecord, EncodeGivesBackTheBytesDecoded) {
  const Record bytes = SampleBytes();
  EXPECT_EQ(EncodeUserRecord(DecodeUserRecord(bytes)), bytes);

  // Fields changed after decoding land at their offsets; all else stays as read.
  UserRecord u = DecodeUserRecord(bytes);
  // The shorter text must be padded with blanks to 24 bytes, or the tail of "DENVER, CO" would
  // show through.
  SetText(u.City, "BOULDER");
  u.InfRecordNumber = -1;
  u.TimesOn = 7;
  Record expected = bytes;
  Put(expected, 25, "BOULDER                 ");
  expected[385] = expected[386] = expected[387] = expected[388] = 0xFF;
  expected[108] = 7, expected[109] = 0;
  // Raw still holds the old bytes at this point, so the fields have to win over it.
  EXPECT_EQ(EncodeUserRecord(u), expected);
}

TEST(UserRecord, SearchableTextsAreTheSixFieldsAtFullWidthWithoutThePassword) {
  const UserRecord u = DecodeUserRecord(SampleBytes());
  const auto texts = SearchableTexts(u);
  EXPECT_EQ(texts[0], "JOHN SMITH               ");
  EXPECT_EQ(texts[1], "DENVER, CO              ");
  EXPECT_EQ(texts[2], "303-555-1212 ");
  EXPECT_EQ(texts[3], "303-555-3434 ");
  EXPECT_EQ(texts[4], "FIRST COMMENT, FULL WIDTH 30 C");
  EXPECT_EQ(texts[5], "second comment                ");
  // The password must not turn up in any text, not even as part of a neighbouring field.
  for (auto t : texts) EXPECT_EQ(t.find("SECRET"), std::string_view::npos);
}

}  // namespace
}  // namespace taltu
