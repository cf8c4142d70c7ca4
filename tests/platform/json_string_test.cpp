// JSON string literals from board text and from host text: what is escaped and how, and
// the bytes of host text that are not UTF-8 kept as surrogate escapes.
#include "platform/json_string.h"

#include <gtest/gtest.h>

#include <string>

namespace taltu {
namespace {

TEST(JsonString, TextsBecomeJsonStringsOfTheirCharacters) {
  struct Case {
    const char* what;
    std::string text;
    bool fromBoard;  // code page 437; otherwise a host text
    const char* json;
  };
  const Case cases[] = {
      {"plain", "ANNA SMITH", true, "\"ANNA SMITH\""},
      {"quote and backslash", "A\"B\\C", true, "\"A\\\"B\\\\C\""},
      {"control bytes", std::string("A\x01\x1B\n\x00", 5), true, "\"A\\u0001\\u001B\\n\\u0000\""},
      {"code page letters and lines", "\x8E\x94\xC9\xFF", true, "\"\u00C4\u00F6\u2554\u00A0\""},
      {"UTF-8 host text stays", "/srv/b\xC3\xA4r/USERS", false, "\"/srv/b\u00E4r/USERS\""},
      // Bytes that are not UTF-8 kept as Python's surrogateescape reads them back.
      {"a host byte that is not UTF-8", "/srv/b\x84r", false, "\"/srv/b\\uDC84r\""},
      {"a cut-off UTF-8 sequence", "x\xE2\x82", false, "\"x\\uDCE2\\uDC82\""},
      {"an encoded surrogate", "\xED\xB2\x80", false, "\"\\uDCED\\uDCB2\\uDC80\""},
      {"C1 and DEL in valid UTF-8", "\xC2\x9B\x7F", false, "\"\xC2\x9B\x7F\""},
      {"controls in host text, as in board text", "a\tb\r\x1F\"", false, "\"a\\tb\\r\\u001F\\\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fromBoard ? JsonStringFromCp437(c.text) : JsonStringFromHostText(c.text), c.json) << c.what;
  }
}

}  // namespace
}  // namespace taltu
