/*
 * Replays renderer output on a grid of glyphs and checks the result against the PC screen memory.
 * At each position Consume tries the capability strings first, then CSI sequences, CR and LF, and
 * last printable text, which Print puts at the cursor. Cursor, modes and scroll count carry over
 * between calls, but a sequence or a UTF-8 character must be complete within one call.
 * CompareScreen turns each character byte into its expected glyph through Expected and looks that
 * up in the grid.
 */
#include "tests/support/terminal_model.h"

#include <algorithm>

#include "platform/cp437_utf8.h"

namespace taltu::fuzz {
namespace {

std::string Hex(unsigned value) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "0x";
  s += digits[(value >> 4) & 0xF];
  s += digits[value & 0xF];
  return s;
}

// Decodes one UTF-8 character at b; 0 on an invalid or incomplete form.
std::size_t DecodeUtf8(std::string_view b, char32_t& cp) {
  // Reads b[0] unchecked, so b must not be empty.
  const auto c = static_cast<unsigned char>(b[0]);
  std::size_t length;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    // Lead bytes 0xC0 and 0xC1 are excluded, as they could only begin overlong forms of ASCII.
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (b.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto cont = static_cast<unsigned char>(b[k]);
    if ((cont & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 94 80 goes from 0x02 to 0x94 to 0x2500.
    cp = (cp << 6) | (cont & 0x3F);
  }
  // These pass the byte checks above but are still invalid: E0 80 80, for instance, is an overlong
  // form of 0.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

TerminalModel::TerminalModel(const RenderOptions& options)
    : options_(options), grid_(static_cast<std::size_t>(kScreenColumns * kScreenRows)) {
  const TerminalCaps& caps = options_.caps;
  auto add = [this](const std::string& text, Action action) {
    // An empty string would match everywhere and advance by nothing, so Consume would loop
    // forever.
    if (!text.empty()) literals_.emplace_back(text, action);
  };
  add(caps.lineDrawingSetUp, Action::Shape);
  add(caps.lineDrawingOn, Action::LineDrawingOn);
  add(caps.lineDrawingOff, Action::LineDrawingOff);
  add(caps.cursorHide, Action::Hide);
  add(caps.cursorShow, Action::Show);
  add(caps.cursorBlock, Action::Shape);
  add(caps.cursorUnderline, Action::Shape);
  add(caps.cursorDefault, Action::Shape);
  // Longest first, so that a string which begins another one does not match in its place. The sort
  // is stable, so of two equal strings the one added first decides the action.
  std::stable_sort(literals_.begin(), literals_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Outside UTF-8, a byte is expected in the line-drawing set only if the terminal can switch that
// set on and has a character for it; otherwise its ASCII look-alike is expected. The flag takes
// part in the comparison, so the right character in the wrong set is a difference.
ModelCell TerminalModel::Expected(std::uint8_t byte) const {
  if (options_.utf8) return {Cp437ToUnicode(byte), false};
  const char vt = LineDrawingChar(byte);
  const char sent = vt != 0 ? options_.caps.lineDrawing[static_cast<unsigned char>(vt)] : 0;
  if (!options_.caps.lineDrawingOn.empty() && sent != 0) {
    return {static_cast<char32_t>(static_cast<unsigned char>(sent)), true};
  }
  return {static_cast<char32_t>(static_cast<unsigned char>(AsciiLookAlike(byte))), false};
}

void TerminalModel::LineFeed() {
  if (row < kScreenRows) {
    ++row;
    return;
  }
  // On the last row the cursor stays, the top row is dropped and a blank one is added below.
  grid_.erase(grid_.begin(), grid_.begin() + kScreenColumns);
  grid_.resize(static_cast<std::size_t>(kScreenColumns * kScreenRows));
  ++scrolled;
}

// A glyph in the last column leaves the cursor there and only notes a wrap, which the next glyph
// carries out. Filling the bottom right cell therefore does not scroll by itself.
void TerminalModel::Print(char32_t glyph) {
  if (pendingWrap) {
    pendingWrap = false;
    column = 1;
    LineFeed();
  }
  grid_[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)] = {glyph, inLineDrawing};
  if (column == kScreenColumns) {
    pendingWrap = true;
  } else {
    ++column;
  }
}

std::string TerminalModel::Csi(std::string_view params, char final) {
  auto number = [](std::string_view text, int fallback) {
    if (text.empty()) return fallback;
    int value = 0;
    for (char c : text) {
      // -1 fails the range checks of the callers. Testing value before the multiplication keeps it
      // at 100009 or less, so int cannot overflow.
      if (c < '0' || c > '9' || value > 10000) return -1;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  switch (final) {
    case 'H': {
      const auto semicolon = params.find(';');
      // A missing number means 1: "12;40" is row 12, column 40, and empty params go to the top
      // left.
      const int r = number(params.substr(0, semicolon), 1);
      const int c = semicolon == std::string_view::npos ? 1 : number(params.substr(semicolon + 1), 1);
      if (r < 1 || r > kScreenRows || c < 1 || c > kScreenColumns) {
        return "cursor move outside the screen: " + std::string(params);
      }
      row = r;
      column = c;
      pendingWrap = false;
      return {};
    }
    case 'C':
    case 'D': {
      const int n = number(params, 1);
      if (n < 1) return "bad cursor step: " + std::string(params);
      column = final == 'C' ? std::min(kScreenColumns, column + n) : std::max(1, column - n);
      pendingWrap = false;
      return {};
    }
    case 'J':
      if (params != "2") return "erase other than the whole screen: " + std::string(params);
      std::fill(grid_.begin(), grid_.end(), ModelCell{});
      return {};
    case 'm':
      for (char c : params) {
        if ((c < '0' || c > '9') && c != ';') return "bad SGR: " + std::string(params);
      }
      // Only a lone reset counts; "0;1" leaves styleReset false.
      styleReset = params.empty() || params == "0";
      return {};
    default:
      return std::string("unexpected CSI final '") + final + "' after " + std::string(params);
  }
}

std::string TerminalModel::Consume(std::string_view bytes) {
  std::size_t i = 0;
  auto fail = [&](const std::string& what) { return "at byte " + std::to_string(i) + ": " + what; };
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    bool literal = false;
    // Must come before the CSI branch, which would reject capability strings that hold other
    // characters, such as a '?' after the bracket.
    for (const auto& [text, action] : literals_) {
      if (!rest.starts_with(text)) continue;
      switch (action) {
        case Action::LineDrawingOn: inLineDrawing = true; break;
        case Action::LineDrawingOff: inLineDrawing = false; break;
        case Action::Hide: cursorVisible = false; break;
        case Action::Show: cursorVisible = true; break;
        case Action::Shape: break;
      }
      i += text.size();
      literal = true;
      break;
    }
    if (literal) continue;

    const auto c = static_cast<unsigned char>(rest[0]);
    if (c == 0x1B) {
      if (rest.size() < 2 || rest[1] != '[') return fail("ESC that starts no sequence of the renderer");
      std::size_t j = 2;
      while (j < rest.size() && ((rest[j] >= '0' && rest[j] <= '9') || rest[j] == ';')) ++j;
      if (j == rest.size()) return fail("unfinished CSI");
      if (std::string error = Csi(rest.substr(2, j - 2), rest[j]); !error.empty()) return fail(error);
      i += j + 1;
    } else if (c == '\r') {
      column = 1;
      pendingWrap = false;
      ++i;
    } else if (c == '\n') {
      // As on a terminal in raw mode: down one row, the column kept.
      pendingWrap = false;
      LineFeed();
      ++i;
    } else if (options_.utf8) {
      char32_t cp = 0;
      const std::size_t length = DecodeUtf8(rest, cp);
      if (length == 0) return fail("invalid UTF-8 starting " + Hex(c));
      if (IsControl(cp)) return fail("control character " + Hex(static_cast<unsigned>(cp)) + " in text");
      Print(cp);
      i += length;
    } else {
      if (c < 0x20 || c >= 0x7F) return fail("byte " + Hex(c) + " in text");
      Print(c);
      ++i;
    }
  }
  return {};
}

std::string TerminalModel::CompareScreen(const ScreenMemory& cells) const {
  // After one scroll, memory row 2 is compared with grid row 1 (index 80 - 80 = 0), and memory row
  // 1 is no longer checked.
  for (int r = 1 + scrolled; r <= kScreenRows; ++r) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      const std::size_t i = static_cast<std::size_t>((r - 1) * kScreenColumns + col - 1);
      const std::uint8_t byte = cells[i * 2];
      const ModelCell want = Expected(byte);
      const ModelCell got = grid_[i - static_cast<std::size_t>(scrolled * kScreenColumns)];
      if (!(got == want)) {
        return "cell (" + std::to_string(col) + ", " + std::to_string(r) + ") holding " + Hex(byte) +
               " shows U+" + std::to_string(static_cast<unsigned>(got.glyph)) + (got.lineDrawing ? " (line drawing)" : "") +
               ", expected U+" + std::to_string(static_cast<unsigned>(want.glyph));
      }
    }
  }
  return {};
}

}  // namespace taltu::fuzz
