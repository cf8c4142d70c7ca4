/*
 * Builds small configuration texts in memory and checks how they are cut into lines and how
 * numbered lines are then read as a path or a flag. Config makes a numbered text with chosen lines
 * replaced, BoardConfig splits it, and ConfigPlace and ConfigUsersEncrypted look up a line of the
 * result. Failures are told through an error text, which stays empty on success.
 */
#include "userbase/board_config.h"

#include <string>

#include <gtest/gtest.h>

namespace taltu {
namespace {

// A configuration of n lines "LINE k", with the given lines replaced.
std::string Config(std::size_t n, std::initializer_list<std::pair<std::size_t, std::string>> set,
                   const char* end = "\r\n") {
  std::vector<std::string> lines(n);
  for (std::size_t k = 1; k <= n; ++k) lines[k - 1] = "LINE " + std::to_string(k);
  for (const auto& [k, text] : set) lines[k - 1] = text;
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

TEST(BoardConfig, LinesEndAtCrLfOrLfWithoutTheirBlanks) {
  // The blanks around the path go, the empty third line still counts, and the closing 0x1A after
  // the last line end adds no fifth line.
  const BoardConfig config("first\r\n  C:\\PCB\\USERS \t\r\n\r\nlast\n\x1A");
  EXPECT_EQ(config.LineCount(), 4u);
  EXPECT_EQ(config.Line(1), "first");
  EXPECT_EQ(config.Line(2), "C:\\PCB\\USERS");
  EXPECT_EQ(config.Line(3), "");
  EXPECT_EQ(config.Line(4), "last");
  EXPECT_EQ(config.Line(5), std::nullopt);
  EXPECT_EQ(config.Line(0), std::nullopt);
  EXPECT_EQ(BoardConfig("no end").Line(1), "no end");
  EXPECT_EQ(BoardConfig("").LineCount(), 0u);
  EXPECT_EQ(BoardConfig(Config(219, {}, "\n")).Line(219), "LINE 219");
}

TEST(BoardConfig, PlacesAndTheEncryptionFlag) {
  const BoardConfig config(Config(219, {{28, "C:\\PCB\\NDX\\"}, {29, ""}, {219, " -1 "}}));
  EXPECT_EQ(ConfigPlace(config, 28).value, "C:\\PCB\\NDX\\");
  EXPECT_EQ(ConfigPlace(config, 28).error, "");
  EXPECT_EQ(ConfigPlace(config, 29).error, "the line is empty");
  EXPECT_EQ(ConfigPlace(config, 220).error, "the file has 219 lines, no line 220");
  EXPECT_TRUE(ConfigUsersEncrypted(config).set);

  struct Case {
    std::string line219;
    bool set;
    // Marks the cases that give an error text. "-10" begins like the accepted "-1", so a match on
    // the beginning alone would fail here.
    bool refused;
  } cases[] = {{"0", false, false}, {"-1", true, false}, {"1", false, true},
               {"", false, true},   {"Y", false, true},  {"-10", false, true}};
  for (const Case& c : cases) {
    const ConfigFlag flag = ConfigUsersEncrypted(BoardConfig(Config(219, {{219, c.line219}})));
    EXPECT_EQ(flag.set, c.set) << '"' << c.line219 << '"';
    EXPECT_EQ(!flag.error.empty(), c.refused) << '"' << c.line219 << '"';
  }
  EXPECT_EQ(ConfigUsersEncrypted(BoardConfig(Config(218, {}))).error,
            "the file has 218 lines, no line 219");
}

}  // namespace
}  // namespace taltu
