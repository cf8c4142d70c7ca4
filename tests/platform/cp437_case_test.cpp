// Letters compared regardless of case: the whole upper-case mapping of the code page,
// and the comparisons every search makes with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437_case.h"

namespace taltu {
namespace {

TEST(Cp437Case, EachSmallLetterWithACapitalInTheCodePageMapsToItAndNothingElseChanges) {
  std::map<int, int> expected = {
      {0x81, 0x9A},  // ü Ü
      {0x82, 0x90},  // é É
      {0x84, 0x8E},  // ä Ä
      {0x86, 0x8F},  // å Å
      {0x87, 0x80},  // ç Ç
      {0x91, 0x92},  // æ Æ
      {0x94, 0x99},  // ö Ö
      {0xA4, 0xA5},  // ñ Ñ
      {0xE5, 0xE4},  // σ Σ
      {0xED, 0xE8},  // φ Φ
  };
  for (int c = 'a'; c <= 'z'; ++c) expected[c] = c - 'a' + 'A';
  for (int b = 0; b < 256; ++b) {
    const auto found = expected.find(b);
    const int want = found == expected.end() ? b : found->second;
    EXPECT_EQ(static_cast<unsigned char>(Cp437Upper(static_cast<char>(b))), want) << std::hex << b;
  }
}

TEST(Cp437Case, ComparisonsIgnoreCaseOfLettersOnly) {
  EXPECT_EQ(Cp437UpperText("m\x81nchen \xA0z"), "M\x9ANCHEN \xA0Z");
  EXPECT_TRUE(ContainsIgnoringCase("Lake Z\x81rich", "E Z\x9AR"));
  EXPECT_TRUE(ContainsIgnoringCase("anything", ""));
  EXPECT_FALSE(ContainsIgnoringCase("Caf\x82", "CAFE"));
  EXPECT_FALSE(ContainsIgnoringCase("ab", "abc"));
  EXPECT_TRUE(StartsWithIgnoringCase("John Doe", "JOHN D"));
  EXPECT_FALSE(StartsWithIgnoringCase("John Doe", "OHN"));
  EXPECT_FALSE(StartsWithIgnoringCase("Jo", "JOHN"));
  EXPECT_TRUE(EqualIgnoringCase("Jos\x82", "JOS\x90"));
  EXPECT_FALSE(EqualIgnoringCase("Jos\x82", "JOSE"));
  EXPECT_FALSE(EqualIgnoringCase("Jo", "Jo "));
  // Brackets and the like are not letters: [ is not {.
  EXPECT_FALSE(EqualIgnoringCase("[", "{"));
}


// The scan's search agrees with ContainsIgnoringCase on every field and text made of a
// few bytes (letters in both cases, é and É, a blank), wherever in the field's words the
// match starts or ends.
TEST(Cp437Case, TheScansSearchFindsWhatContainsIgnoringCaseFinds) {
  const std::string alphabet = "aAb \x82\x90";
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const auto randomText = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
    return text;
  };
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string field = randomText(next() % 32);
    const std::string text = randomText(next() % 5);
    const CaseFoldedSearch search(text);
    ASSERT_EQ(search.In(field), ContainsIgnoringCase(field, text)) << "field \"" << field << "\", text \"" << text << "\"";
    found += search.In(field) ? 1 : 0;
  }
  EXPECT_GT(found, 1000);  // both outcomes well covered
  EXPECT_LT(found, 19000);
  // A match in the last byte, past the field's last whole word; a text longer than any run.
  EXPECT_TRUE(CaseFoldedSearch("a").In(std::string(30, ' ') + "A"));
  EXPECT_FALSE(CaseFoldedSearch("ab").In(std::string(30, 'a')));
}

// The search of a record's fields agrees with ContainsIgnoringCase on each field, for
// fields anywhere in records of any size (side by side, at the record's end, shorter
// than the text, empty), so that no match runs over a field's end into the next; and
// FirstIn gives the first of several records that holds the text.
TEST(Cp437Case, TheSearchOfARecordsFieldsFindsWhatContainsIgnoringCaseFindsInEach) {
  const std::string alphabet = "aAb \x82\x90";
  std::uint32_t seed = 54321;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const auto randomText = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
    return text;
  };
  int found = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::size_t recordSize = 8 + next() % 72;
    std::vector<FieldPlace> fields;
    for (std::size_t at = next() % 4; at < recordSize && fields.size() < 4;) {
      const std::size_t width = std::min<std::size_t>(next() % 20, recordSize - at);
      fields.push_back({at, width});
      at += width + (next() % 3 == 0 ? next() % 6 : 0);  // side by side, or a gap
    }
    const std::string text = randomText(next() % 5);
    const RecordFieldsSearch search(text, fields, recordSize);
    std::vector<std::uint8_t> records;
    std::size_t firstHolding = 3;
    for (std::size_t n = 0; n < 3; ++n) {
      const std::string record = randomText(recordSize);
      records.insert(records.end(), record.begin(), record.end());
      bool holds = false;
      for (const FieldPlace& f : fields) holds = holds || ContainsIgnoringCase(record.substr(f.offset, f.width), text);
      ASSERT_EQ(search.In(records.data() + n * recordSize), holds)
          << "record \"" << record << "\", text \"" << text << "\", round " << round;
      if (holds && firstHolding == 3) firstHolding = n;
      found += holds ? 1 : 0;
    }
    ASSERT_EQ(search.FirstIn(records.data(), 3), firstHolding) << "round " << round;
  }
  EXPECT_GT(found, 1000);  // both outcomes well covered
  EXPECT_LT(found, 14000);
}

}  // namespace
}  // namespace taltu
