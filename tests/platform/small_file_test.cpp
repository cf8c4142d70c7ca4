/*
 * Checks that ReadSmallFile delivers a file's bytes unchanged up to a size limit, and otherwise
 * returns false with an exact reason and an empty text.
 */
#include "platform/small_file.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace taltu {
namespace {

TEST(ReadSmallFile, WholeFileOrTheReason) {
  const testing::TempDir temp("taltu-small");
  const std::string& dir = temp.Path();
  // The length is given because the text holds a zero byte, which would end it early; the 8 bytes
  // also fix the limits 8 and 7 below.
  std::ofstream(dir + "/PCBOARD.DAT", std::ios::binary) << std::string("a\r\nb\0c\r\n", 8);
  std::string text;
  std::string why;
  ASSERT_TRUE(ReadSmallFile(dir + "/pcboard.dat", 100, text, why)) << "matched in any case";
  EXPECT_EQ(text, std::string("a\r\nb\0c\r\n", 8));
  EXPECT_TRUE(ReadSmallFile(dir + "\\PCBOARD.DAT", 8, text, why)) << "exactly the limit";

  struct Case {
    std::string path;
    std::size_t limit;
    std::string why;
  } cases[] = {
      {dir + "/MISSING", 100, "No such file or directory"},
      {dir, 100, "is a directory"},
      {dir + "/PCBOARD.DAT", 7, "larger than 7 bytes"},
      {"/dev/null", 100, "is not a regular file"},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that the check for an empty text proves the failed call cleared it.
    text = "stale";
    EXPECT_FALSE(ReadSmallFile(c.path, c.limit, text, why)) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
    EXPECT_EQ(text, "") << c.path;
  }
}

}  // namespace
}  // namespace taltu
