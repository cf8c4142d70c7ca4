// Board text appended in place, as the reports write it, against the text made whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "app/csv_cell.h"
#include "app/put_text.h"
#include "app/shell_text.h"
#include "platform/cp437_utf8.h"
#include "platform/json_string.h"

namespace taltu {
namespace {

TEST(ShellTextTest, AppendedBoardTextIsTheWholeTextForEveryByte) {
  // Each byte alone, between plain letters, and as the field's padding.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    for (const std::string& bytes : {std::string(1, byte), "A" + std::string(1, byte) + "Z",
                                    "A" + std::string(1, byte) + std::string(3, ' ') + std::string(2, '\0')}) {
      const std::string whole = BoardTextUtf8(bytes);
      std::string appended = "<";
      EXPECT_EQ(AppendBoardTextUtf8(appended, bytes), Utf8Length(whole)) << b;
      EXPECT_EQ(appended, "<" + whole) << b;
      EXPECT_EQ(BoardTextLength(bytes), Utf8Length(whole)) << b;
      std::string json = "<";
      AppendBoardTextJson(json, bytes);
      EXPECT_EQ(json, "<" + JsonStringFromHostText(whole)) << b;
    }
  }
}

// Board text written in place, by its fast way for printable ASCII and byte by byte for
// the rest, against the glyphs made one by one: every byte value in each place of a
// name's and a city's field (first, last, at either side of an eight-byte word), with
// the field's padding after it or not.
TEST(ShellTextTest, TextWrittenInPlaceIsEveryBytesGlyph) {
  const auto glyphs = [](std::string_view bytes) {
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.remove_suffix(1);
    std::string utf8;
    for (char c : bytes) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte >= 0x20 && byte < 0x7F) utf8 += c;
      else AppendUtf8(utf8, Cp437ToUnicode(byte));
    }
    return std::make_pair(utf8, bytes.size());
  };
  for (const std::size_t size : {std::size_t{24}, std::size_t{25}}) {
    const std::size_t places[] = {0, 1, 7, 8, 15, 16, 23, size - 1};
    for (const std::size_t at : places) {
      for (const std::size_t padFrom : {size, at + 1}) {
        for (int b = 0; b < 256; ++b) {
          for (const bool comma : {false, true}) {
            std::string field(size, ' ');
            for (std::size_t i = 0; i < padFrom; ++i) field[i] = static_cast<char>('a' + i % 26);
            // A comma before or after the byte as well: a city's CSV cell is quoted.
            if (comma) field[at == 3 ? 2 : 3] = ',';
            field[at] = static_cast<char>(b);
            SCOPED_TRACE(::testing::Message() << "byte " << b << " at " << at << " of " << size
                                              << (comma ? ", a comma" : ""));
            const auto [utf8, characters] = glyphs(field);
            std::string room(kBoardTextRoom * size + 2, '\0');

            // The functions, and their forms written in line.
            std::size_t length = 99;
            char* end = PutBoardTextUtf8(room.data(), field, length);
            EXPECT_EQ(std::string(room.data(), end), utf8);
            EXPECT_EQ(length, characters);
            length = 99;
            end = PutBoardTextUtf8Inline(room.data(), field, length);
            EXPECT_EQ(std::string(room.data(), end), utf8);
            EXPECT_EQ(length, characters);
            EXPECT_EQ(BoardTextLength(field), characters);

            end = PutBoardTextJson(room.data(), field);
            EXPECT_EQ(std::string(room.data(), end), JsonStringFromHostText(utf8));
            end = PutBoardTextJsonInline(room.data(), field);
            EXPECT_EQ(std::string(room.data(), end), JsonStringFromHostText(utf8));

            std::string csvRoom(CsvBoardTextRoom(size), '\0');
            std::string cell;
            AppendCsvText(cell, utf8);
            end = PutCsvBoardText(csvRoom.data(), field);
            EXPECT_EQ(std::string(csvRoom.data(), end), cell);
            end = PutCsvBoardTextInline(csvRoom.data(), field);
            EXPECT_EQ(std::string(csvRoom.data(), end), cell);

            // The forms for a field whose padding is gone, read as four words: bytes
            // after it that every test marks must change nothing.
            std::string held(field.substr(0, characters));
            held.append(40, '"');
            for (std::size_t i = characters; i < held.size(); i += 3) held[i] = i % 2 ? ',' : '\x80';
            const std::string_view trimmed(held.data(), characters);
            length = 99;
            end = PutShortBoardTextUtf8(room.data(), trimmed, length);
            EXPECT_EQ(std::string(room.data(), end), utf8);
            EXPECT_EQ(length, characters);
            end = PutShortBoardTextJson(room.data(), trimmed);
            EXPECT_EQ(std::string(room.data(), end), JsonStringFromHostText(utf8));
            end = PutShortCsvBoardText(csvRoom.data(), trimmed);
            EXPECT_EQ(std::string(csvRoom.data(), end), cell);
          }
        }
      }
    }
  }
}

TEST(ShellTextTest, NumbersWrittenInPlaceAreTheirDecimals) {
  for (const std::int64_t n : {std::int64_t{0}, std::int64_t{7}, std::int64_t{-7}, std::int64_t{9}, std::int64_t{10},
                               std::int64_t{99}, std::int64_t{100}, std::int64_t{-32768}, std::int64_t{65535},
                               std::int64_t{1000000}, std::int64_t{2147483647}, std::int64_t{-2147483648},
                               std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    char room[32];
    const std::string text(room, PutNumber(room, n));
    EXPECT_EQ(text, std::to_string(n));
    EXPECT_EQ(NumberLength(n), text.size()) << n;
  }
  for (std::uint64_t power = 1, digits = 1; digits <= 19; power *= 10, ++digits) {
    EXPECT_EQ(DigitCount(power), digits);
    EXPECT_EQ(DigitCount(power - 1), power == 1 ? 1 : digits - 1);
  }
  EXPECT_EQ(DigitCount(std::numeric_limits<std::uint64_t>::max()), 20u);
}

}  // namespace
}  // namespace taltu
