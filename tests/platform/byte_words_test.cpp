// The eight-bytes-at-a-time tests against the same test made byte by byte: every byte
// value in every place of the word, beside neighbours that would carry into it.
#include "platform/byte_words.h"

#include <gtest/gtest.h>

#include <string>

namespace taltu::words {
namespace {

std::uint64_t WordOf(const std::string& bytes) { return Load(bytes.data()); }

// The word of high bits that a byte-by-byte test gives.
template <typename ByteTest>
std::uint64_t Expected(const std::string& bytes, const ByteTest& test) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    if (test(static_cast<std::uint8_t>(bytes[i]))) mask |= std::uint64_t{0x80} << (8 * i);
  }
  return mask;
}

TEST(ByteWords, EachTestMarksExactlyTheBytesItIsAbout) {
  // Neighbours: the extremes, and the values next to each boundary the tests draw.
  const std::string neighbours[] = {std::string(8, '\0'), std::string(8, '\xFF'), std::string(8, ' '),
                                    std::string(8, '\x1F'), std::string(8, '\x7F'), std::string(8, 'z'),
                                    std::string("\x80" "a{`@Z~\x7E", 8)};
  for (const std::string& around : neighbours) {
    for (std::size_t at = 0; at < 8; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string bytes = around;
        bytes[at] = static_cast<char>(b);
        const std::uint64_t w = WordOf(bytes);
        SCOPED_TRACE(::testing::Message() << "byte " << b << " at " << at << " among " << int(around[0] & 0xFF));
        EXPECT_EQ(NotPrintable(w), Expected(bytes, [](std::uint8_t c) { return c < 0x20 || c > 0x7E; }));
        EXPECT_EQ(NonZero(w), Expected(bytes, [](std::uint8_t c) { return c != 0; }));
        EXPECT_EQ(Equal(w, ','), Expected(bytes, [](std::uint8_t c) { return c == ','; }));
        EXPECT_EQ(Padding(w), Expected(bytes, [](std::uint8_t c) { return c == ' ' || c == 0; }));
        if ((w & kHigh) == 0) {
          std::string upper = bytes;
          for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
          EXPECT_EQ(AsciiUpper(w), WordOf(upper));
        }
      }
    }
  }
}

TEST(ByteWords, FieldsTrimmedAndSearchedWordByWord) {
  // Fields of every length up to 33 (whole words, a short tail, shorter than a word),
  // each with one byte of interest at each place and padding after the text.
  for (std::size_t size = 0; size <= 33; ++size) {
    for (std::size_t text = 0; text <= size; ++text) {
      for (std::size_t at = 0; at <= text; ++at) {
        std::string field(size, '\0');
        for (std::size_t i = 0; i < text; ++i) field[i] = static_cast<char>('A' + i % 26);
        for (std::size_t i = text; i < size; ++i) field[i] = (i % 3 == 0) ? ' ' : '\0';
        // A padding byte inside the text is not padding: the text goes on after it.
        if (text >= 3) field[1] = ' ';
        if (at < text) field[at] = ',';
        SCOPED_TRACE(::testing::Message() << "size " << size << ", text " << text << ", comma at " << at);
        EXPECT_EQ(TrimmedLength(field), text);
        const std::string_view kept(field.data(), text);
        EXPECT_EQ(FirstMarked(kept, [](std::uint64_t w) { return Equal(w, ','); }), at);
        // Bytes the test marks past the text's end do not count.
        EXPECT_EQ(FirstMarked(kept, [](std::uint64_t w) { return Padding(w); }), text >= 3 && at != 1 ? 1 : text);
      }
    }
  }
}

}  // namespace
}  // namespace taltu::words
