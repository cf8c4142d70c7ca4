/*
 * Checks the conversions between BASIC's eight-byte reals and C++ numbers in both directions. One
 * table of bytes and values serves three tests: reading to a 32-bit integer, reading to a wider
 * total, and encoding back to the same bytes. The other tests go beyond the table, to the limits
 * where a value saturates or vanishes to zero and to round trips through the integer conversions.
 */
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "userbase/user_record.h"

namespace taltu {
namespace {

// One real in three forms: its bytes, the value they hold, and the integer that reading it must
// give. The fraction is dropped towards zero, so 1.5 gives 1 and -2.75 gives -2.
struct RealCase {
  BasicDouble bytes;
  double stored;
  std::int32_t result;
};

const RealCase kTable[] = {
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.0, 0},
    {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x00}, 0.0, 0},  // exponent 0 is zero
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81}, 1.0, 1},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x81}, 1.5, 1},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x87}, 100.0, 100},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x82}, -2.75, -2},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 0.5, 0},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90}, 65535.0, 65535},
    {{0x00, 0x00, 0x00, 0xB8, 0xA2, 0x79, 0x6B, 0x9B}, 123456789.75, 123456789},
    {{0x00, 0x00, 0x00, 0xB8, 0xA2, 0x79, 0xEB, 0x9B}, -123456789.75, -123456789},
    {{0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x9F}, 2147483647.0, 2147483647},
    {{0xD0, 0xCC, 0xCC, 0xFF, 0xFF, 0xFF, 0x7F, 0x9F}, 2147483647.9, 2147483647},
};

::testing::AssertionResult SameBytes(const BasicDouble& a, const BasicDouble& b) {
  if (a == b) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  // A mismatch shows both encodings in full; the cast to int keeps a byte from being printed as a
  // character.
  for (auto x : a) failure << std::hex << static_cast<int>(x) << ' ';
  failure << "vs ";
  for (auto x : b) failure << std::hex << static_cast<int>(x) << ' ';
  return failure;
}

TEST(BasicDoubleToLong, GivesTheIntegerPartOfTheTableValues) {
  for (const RealCase& c : kTable) {
    EXPECT_EQ(BasicDoubleToLong(c.bytes), c.result) << "stored " << c.stored;
  }
}

TEST(BasicDoubleToLong, SaturatesMagnitudesOf2To31AndMore) {
  // Both signs clamp to their own end of the range. The last row is the control: one exponent step
  // lower, -2^30 still reads back exactly.
  struct Case {
    BasicDouble bytes;
    std::int32_t result;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x00, 0xA0}, std::numeric_limits<std::int32_t>::max()},  // 2^31
      {{0, 0, 0, 0, 0, 0, 0x80, 0xA0}, std::numeric_limits<std::int32_t>::min()},  // -2^31
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, std::numeric_limits<std::int32_t>::max()},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::numeric_limits<std::int32_t>::min()},
      {{0, 0, 0, 0, 0, 0, 0x80, 0x9F}, -1073741824},  // -2^30, just below the limit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BasicDoubleToLong(c.bytes), c.result) << "exponent " << int{c.bytes[7]};
  }
}

TEST(BasicDoubleToTotal, ShowsUnsigned32BitTotalsAndTheTableAsBefore) {
  // The integer part of every table value lies inside the signed 32-bit range, so the total must
  // equal what BasicDoubleToLong gives.
  for (const RealCase& c : kTable) {
    EXPECT_EQ(BasicDoubleToTotal(c.bytes), c.result) << "stored " << c.stored;
  }
  // Above 2147483647 the two readings part: 3000000000 clamps in BasicDoubleToLong but is kept
  // whole here, up to 4294967295. Below zero the floor stays at -2147483648.
  struct Case {
    BasicDouble bytes;
    std::int64_t total;
  } cases[] = {
      {RealToBasicDouble(2147483648.0), 2147483648},             // 2^31
      {RealToBasicDouble(2147483648.75), 2147483648},
      {RealToBasicDouble(3000000000.0), 3000000000},
      {RealToBasicDouble(4294967295.0), 4294967295},             // 2^32 - 1
      {RealToBasicDouble(4294967295.5), 4294967295},
      {RealToBasicDouble(4294967296.0), 4294967295},             // 2^32: past what the board keeps
      {RealToBasicDouble(1e12), 4294967295},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, 4294967295},  // the largest real
      {RealToBasicDouble(-2147483648.0), -2147483648},           // negative: as before
      {RealToBasicDouble(-3000000000.0), -2147483648},
      {RealToBasicDouble(-1e12), -2147483648},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BasicDoubleToTotal(c.bytes), c.total) << "expected " << c.total;
  }
}

TEST(RealToBasicDouble, EncodesTheTableValuesToTheTableBytes) {
  for (const RealCase& c : kTable) {
    // 0 encodes as all zeros, not as the junk of the exponent-0 row; .9 is not exact.
    if (c.stored == 0.0 || c.stored == 2147483647.9) continue;
    EXPECT_TRUE(SameBytes(RealToBasicDouble(c.stored), c.bytes)) << "value " << c.stored;
  }
  // Zero has more than one byte form on reading but a single one on writing.
  EXPECT_TRUE(SameBytes(RealToBasicDouble(0.0), BasicDouble{}));
}

TEST(LongToBasicDouble, RoundTripsThroughBasicDoubleToLong) {
  const std::int32_t values[] = {0,      1,       -1,         2,          255,
                                 -256,   65535,   65536,      1000000,    -99999,
                                 123456789, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};
  for (std::int32_t v : values) {
    EXPECT_EQ(BasicDoubleToLong(LongToBasicDouble(v)), v);
  }
}

TEST(RealToBasicDouble, ValuesBeyond32BitsReadBackSaturated) {
  EXPECT_EQ(BasicDoubleToLong(RealToBasicDouble(3.5e9)), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(BasicDoubleToLong(RealToBasicDouble(-1e12)), std::numeric_limits<std::int32_t>::min());
  // 1e300 is past the largest real the format holds, so the encoder itself must clamp; 1e-300 on
  // the next line is too small and becomes zero.
  EXPECT_EQ(BasicDoubleToLong(RealToBasicDouble(1e300)), std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(SameBytes(RealToBasicDouble(1e-300), BasicDouble{}));
}

}  // namespace
}  // namespace taltu
