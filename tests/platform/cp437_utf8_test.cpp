// The code page and UTF-8: every glyph there and back, and the decoder on the sequences
// that must be refused, including prefixes judged before their last byte arrives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437_utf8.h"
#include "tests/platform/printable_bytes.h"

namespace taltu {
namespace {

using Status = Utf8Char::Status;

TEST(Cp437Utf8, EveryGlyphGoesToUtf8AndBackToItsByte) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(byte));
    const Utf8Char decoded = DecodeUtf8Char(utf8);
    ASSERT_EQ(decoded.status, Status::Complete) << b;
    EXPECT_EQ(decoded.length, utf8.size()) << b;
    EXPECT_EQ(decoded.ch, Cp437ToUnicode(byte)) << b;
    // 0x00 shows a blank, which is typed as 0x20.
    const auto back = UnicodeToCp437(decoded.ch);
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b == 0 ? 0x20 : b) << b;
  }
}

TEST(Cp437Utf8, DecoderTakesShortestFormsAndRefusesTheRest) {
  struct Case {
    std::string_view bytes;
    Status status;
    std::size_t length;  // when complete
    char32_t ch;         // when complete
  };
  const Case cases[] = {
      {"A", Status::Complete, 1, U'A'},
      {"\x7F", Status::Complete, 1, 0x7F},
      {"\xC3\xA9x", Status::Complete, 2, U'é'},          // only the first character
      {"\xE2\x95\x94", Status::Complete, 3, U'╔'},
      {"\xF0\x9F\x98\x80", Status::Complete, 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", Status::Complete, 4, 0x10FFFF},
      {"\xEF\xBF\xBF", Status::Complete, 3, 0xFFFF},
      {"", Status::Incomplete, 0, 0},
      {"\xC3", Status::Incomplete, 0, 0},
      {"\xE2\x95", Status::Incomplete, 0, 0},
      {"\xF0\x9F\x98", Status::Incomplete, 0, 0},
      {"\x80", Status::Invalid, 0, 0},                   // a continuation byte first
      {"\xBF\x80", Status::Invalid, 0, 0},
      {"\xC0\x80", Status::Invalid, 0, 0},               // overlong NUL
      {"\xC1\xBF", Status::Invalid, 0, 0},
      {"\xE0\x80", Status::Invalid, 0, 0},               // overlong, told at its second byte
      {"\xE0\x9F\xBF", Status::Invalid, 0, 0},
      {"\xF0\x8F\xBF\xBF", Status::Invalid, 0, 0},
      {"\xED\xA0", Status::Invalid, 0, 0},               // a surrogate
      {"\xED\xBF\xBF", Status::Invalid, 0, 0},
      {"\xF4\x90", Status::Invalid, 0, 0},               // past U+10FFFF
      {"\xF5\x80\x80\x80", Status::Invalid, 0, 0},
      {"\xFF", Status::Invalid, 0, 0},
      {"\xC3(", Status::Invalid, 0, 0},                  // cut short by ASCII
      {"\xE2\x95\xC3", Status::Invalid, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.bytes));
    const Utf8Char decoded = DecodeUtf8Char(c.bytes);
    EXPECT_EQ(decoded.status, c.status);
    if (c.status == Status::Complete) {
      EXPECT_EQ(decoded.length, c.length);
      EXPECT_EQ(static_cast<std::uint32_t>(decoded.ch), static_cast<std::uint32_t>(c.ch));
    }
  }
}

}  // namespace
}  // namespace taltu
