// Board text appended in place, as the reports write it, against the text made whole.
#include <gtest/gtest.h>

#include <string>

#include "app/shell_text.h"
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

}  // namespace
}  // namespace taltu
