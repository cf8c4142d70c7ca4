// Shared set-up of the screen toolkit tests: a scripted console, the toolkit started,
// and helpers that compare whole screens with readable failures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "screen/cells.h"
#include "screen/windows.h"
#include "tests/support/exit_code.h"
#include "tests/support/screen_diff.h"
#include "tests/support/screen_frame.h"
#include "tests/support/scripted_backend.h"

namespace taltu {

// The console state that windows save and restore. The region's corners are written as
// one number each: row - 1 in the high byte, column - 1 in the low byte.
struct ConsoleState {
  std::uint8_t column, row;
  std::uint16_t regionMin, regionMax;
  std::uint8_t attr;
  bool operator==(const ConsoleState&) const = default;
};

inline ConsoleState CurrentConsoleState() {
  const Region r = ConRegion();
  const auto corner = [](int column, int row) {
    return static_cast<std::uint16_t>(((row - 1) << 8) | (column - 1));
  };
  return {ConColumn(), ConRow(), corner(r.left, r.top), corner(r.right, r.bottom), ConAttr};
}

inline std::ostream& operator<<(std::ostream& os, const ConsoleState& s) {
  return os << "cursor (" << int(s.column) << "," << int(s.row) << ") region " << std::hex
            << s.regionMin << "-" << s.regionMax << " attr " << int(s.attr) << std::dec;
}

inline ScreenMemory ScreenSnapshot() { return ConScreenPeek(); }

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConInit(backend);
    ScreenToolkitInit();
  }
  void TearDown() override { TheWindowStack().Clear(); }

  // Every cell distinct enough to catch a misplaced copy: characters and attributes
  // vary with column and row (no attribute 7, so shadow cells stand out).
  static void FillPattern() {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const auto c = static_cast<std::uint8_t>('A' + (column + row) % 26);
        auto attr = static_cast<std::uint8_t>(0x10 + (column * 3 + row) % 0x60);
        if (attr == kShadowAttr) attr = 0x1E;
        PutCell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), c, attr);
      }
    }
  }

  void FeedKeys(const std::vector<KeyCode>& keys) {
    for (KeyCode k : keys) backend.Feed({k});
  }

  ScriptedBackend backend;
};

inline std::string KeysText(const std::vector<KeyCode>& keys) {
  std::string text;
  for (KeyCode k : keys) text += KeyName(k) + " ";
  return text;
}

}  // namespace taltu
