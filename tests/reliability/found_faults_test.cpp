// Faults that the fuzzers found, each with the case that showed it. (The inputs
// themselves are also replayed from tests/fuzz/regress/.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/keys.h"
#include "platform/terminal/key_decoder.h"

namespace taltu {
namespace {

using std::chrono::milliseconds;

std::string Keys(KeyDecoder& decoder) {
  std::string names;
  while (auto key = decoder.Next(milliseconds(0))) names += KeyName(key->key) + " ";
  while (auto key = decoder.Next(KeyDecoder::kEscDelay)) names += KeyName(key->key) + " ";
  return names;
}

std::string InOneRead(bool utf8, const std::string& bytes) {
  KeyDecoder decoder(utf8);
  decoder.Feed(bytes);
  return Keys(decoder);
}

std::string ByteByByte(bool utf8, const std::string& bytes) {
  KeyDecoder decoder(utf8);
  std::string names;
  for (char c : bytes) {
    decoder.Feed(std::string(1, c));
    while (auto key = decoder.Next(milliseconds(0))) names += KeyName(key->key) + " ";
  }
  return names + Keys(decoder);
}

// A sequence longer than the decoder waits for used to give other keys depending on
// how the terminal's bytes were split into reads: cut at the limit byte by byte, but
// decoded whole (as Home, say) in one read. Now it is dropped whole either way, its
// final byte included, and what follows is typed.
TEST(FoundFaults, RunawaySequenceIsDroppedWholeHoweverTheReadsSplitIt) {
  struct Case {
    bool utf8;
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {true, "\x1b[" + std::string(40, '0') + "1~a", "'a' "},
      {true, "\x1bO" + std::string(40, '5') + "Ab", "'b' "},
      {true, "\x1b\x1b[" + std::string(40, '1') + ";5Hc", "'c' "},
      {false, "\x9b" + std::string(40, '6') + "~d", "'d' "},
      // Within the limit nothing changes.
      {true, "\x1b[1;5A", "Up "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(InOneRead(c.utf8, c.bytes), c.keys);
    EXPECT_EQ(ByteByByte(c.utf8, c.bytes), c.keys);
  }
  // The fuzzer's input: SS3 and a long run of digits, broken off by a high byte.
  const std::string found = std::string("\x1b" "9\x1bO/\x1bO") + std::string(38, '9') + "/\xa5O!";
  EXPECT_EQ(InOneRead(true, found), ByteByByte(true, found));
}

}  // namespace
}  // namespace taltu
