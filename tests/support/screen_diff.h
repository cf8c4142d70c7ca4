// Whole screens compared with readable failures, and screens written out as the operator
// sees them: a golden frame of 25 text lines (box-drawing glyphs as Unicode) and an
// attribute grid of 25 lines of legend letters; ExpectScreen for a frame's text alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/cp437_utf8.h"

namespace taltu {

// Differences between two screens, cell by cell, at most a few listed; empty when equal.
inline std::string ScreenDiff(const ScreenMemory& expected, const ScreenMemory& actual) {
  std::ostringstream out;
  int differing = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellOffset(column, row);
      if (expected[at] == actual[at] && expected[at + 1] == actual[at + 1]) continue;
      if (++differing <= 5) {
        out << "(" << column << "," << row << "): expected " << std::hex << int(expected[at])
            << "/" << int(expected[at + 1]) << " got " << int(actual[at]) << "/"
            << int(actual[at + 1]) << std::dec << "\n";
      }
    }
  }
  if (differing > 5) out << "... " << differing << " cells differ\n";
  return out.str();
}

// The code points of a UTF-8 text (the tests' own literals, so well formed).
inline std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out += ch;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// A line of golden text as the PC's bytes.
inline std::string PcText(std::string_view utf8) {
  std::string bytes;
  for (char32_t ch : DecodeUtf8(utf8)) {
    const auto byte = UnicodeToCp437(ch);
    EXPECT_TRUE(byte.has_value()) << "no PC glyph for U+" << std::hex << std::uint32_t(ch);
    bytes += static_cast<char>(byte.value_or('?'));
  }
  return bytes;
}

// The screen that the golden text and attribute grid describe. Each line holds 80 glyphs;
// each letter of the grid stands for the attribute the legend gives it.
inline ScreenMemory GoldenScreen(const std::vector<std::string_view>& text,
                                 const std::vector<std::string_view>& attributes,
                                 const std::map<char, std::uint8_t>& legend) {
  ScreenMemory screen{};
  EXPECT_EQ(text.size(), static_cast<std::size_t>(kScreenRows));
  EXPECT_EQ(attributes.size(), static_cast<std::size_t>(kScreenRows));
  for (int row = 1; row <= kScreenRows && row <= static_cast<int>(text.size()) &&
                    row <= static_cast<int>(attributes.size());
       ++row) {
    const std::u32string glyphs = DecodeUtf8(text[static_cast<std::size_t>(row - 1)]);
    const std::string_view letters = attributes[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(glyphs.size(), static_cast<std::size_t>(kScreenColumns)) << "text row " << row;
    EXPECT_EQ(letters.size(), static_cast<std::size_t>(kScreenColumns)) << "attribute row " << row;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto i = static_cast<std::size_t>(column - 1);
      const std::size_t at = CellOffset(column, row);
      if (i < glyphs.size()) {
        const auto byte = UnicodeToCp437(glyphs[i]);
        EXPECT_TRUE(byte.has_value()) << "no PC glyph at (" << column << "," << row << ")";
        screen[at] = byte.value_or('?');
      }
      if (i < letters.size()) {
        const auto found = legend.find(letters[i]);
        EXPECT_NE(found, legend.end()) << "letter '" << letters[i] << "' at (" << column << "," << row << ")";
        if (found != legend.end()) screen[at + 1] = found->second;
      }
    }
  }
  return screen;
}

// The screen's text as golden lines, for a failure message to show what was there.
inline std::string ScreenLines(const ScreenMemory& screen) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += '"';
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::uint8_t byte = screen[CellOffset(column, row)];
      if (byte == '"' || byte == '\\') out += '\\';
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
    out += "\",\n";
  }
  return out;
}

// A frame (ScreenFrame's 25 rows of 80 PC bytes joined by '\n') as golden lines.
inline std::string FrameLines(std::string_view frame) {
  std::string out;
  std::size_t start = 0;
  while (start <= frame.size()) {
    const std::size_t end = std::min(frame.find('\n', start), frame.size());
    out += '"';
    for (char c : frame.substr(start, end - start)) {
      if (c == '"' || c == '\\') out += '\\';
      AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
    out += "\",\n";
    start = end + 1;
  }
  return out;
}

// The whole frame's text is the golden one: 25 lines of 80 glyphs. A failure names each
// row that differs and shows the frame as golden lines.
inline void ExpectScreen(std::string_view frame, const std::vector<std::string_view>& golden,
                         std::source_location where = std::source_location::current()) {
  std::string want;
  for (std::size_t r = 0; r < golden.size(); ++r) {
    if (r > 0) want += '\n';
    want += PcText(golden[r]);
  }
  if (golden.size() == static_cast<std::size_t>(kScreenRows) && frame == want) return;
  std::ostringstream message;
  if (golden.size() != static_cast<std::size_t>(kScreenRows)) message << "the golden has " << golden.size() << " lines\n";
  for (std::size_t r = 0; r < golden.size(); ++r) {
    const std::size_t at = r * (kScreenColumns + 1);
    const std::string_view shown = at < frame.size() ? frame.substr(at, kScreenColumns) : std::string_view();
    const std::string expected = PcText(golden[r]);
    if (shown != expected) {
      message << "row " << r + 1 << ": expected " << FrameLines(expected) << "        shown    " << FrameLines(shown);
    }
  }
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message.str() << "The frame:\n"
                                                                     << FrameLines(frame);
}

}  // namespace taltu
