/*
 * Checks how number fields parse, bound, store and show what is typed. A test builds a field over
 * a local variable, queues keys in the scripted backend and calls Edit, which repeats passes of
 * text editing until the number lies within the bounds, beeping after a refused one. The returned
 * key, the variable, the beeps and the keys left then tell how many passes ran and what they did.
 * The insert mode, key queue and recorded sounds outlive a single field and carry over between
 * cases unless reset.
 */
#include "screen/number_field.h"

#include <climits>

#include "screen_fixture.h"

namespace taltu {
namespace {

constexpr std::uint8_t kX = 5;
constexpr std::uint8_t kY = 3;

class NumberFieldTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ConClearRegion();
    ConAttr = 0x0F;
  }
  int Beeps() const { return backend.CountTones(220, 200); }
};

TEST(ReadFieldNumber, ReadsSignAndDigitsOrZero) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  // Leading spaces and one sign are taken, trailing spaces are not. Text that is no number reads
  // as 0, so a caller cannot tell it from a typed 0. The range is symmetric, which is why
  // "-2147483648" reads 0 as well.
  const Case cases[] = {
      {"150", 150},          {"-42", -42},          {"  7", 7},      {"+7", 7},
      {"0050", 50},          {"", 0},               {"-", 0},        {"--5", 0},
      {"12a", 0},            {"1 2", 0},            {"7 ", 0},       {"2147483647", INT32_MAX},
      {"-2147483647", -INT32_MAX}, {"2147483648", 0}, {"-2147483648", 0}, {"99999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFieldNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(NumberFieldTest, WidthIsTheLongerBoundText) {
  struct Case {
    std::int32_t min, max;
    std::uint8_t width;
  };
  // The minus sign counts: -100..5 needs 4 columns for "-100", though the upper bound has a single
  // digit.
  for (const Case c : {Case{-32768, 32767, 6}, Case{0, 100, 3}, Case{-5, 2000000000, 10},
                       Case{-100, 5, 4}}) {
    std::int32_t value = 0;
    LongField field(kX, kY, c.min, c.max, value);
    EXPECT_EQ(field.Width, c.width) << c.min << ".." << c.max;
  }
}

// One beep stands for one refused pass, and key is the exit key of the pass that was accepted.
struct NumberCase {
  const char* name;
  std::int32_t min, max, start;
  bool insert;
  std::vector<KeyCode> keys;
  std::int32_t stored;
  KeyCode key;
  int beeps;
};

TEST_F(NumberFieldTest, PassesUntilTheValueIsWithinBounds) {
  // Esc brings back the held value, which must pass the bounds too: with 500 held and 0..100
  // allowed, two Esc keys give two beeps before 50 is taken. In the last case the eleven digits
  // exceed INT32_MAX and read as 0, which lies within -5..2000000000, so it is stored without a
  // beep.
  const NumberCase cases[] = {
      {"above max, then Esc", -32768, 32767, 100, false, {'4', '0', '0', '0', '0', KeyEnter, KeyEsc},
       100, KeyEsc, 1},
      {"refused exit key is not returned", -32768, 32767, 100, false,
       {'4', '0', '0', '0', '0', KeyPgDn, '7', KeyPgUp}, 7, KeyPgUp, 1},
      // A stray key keeps the value: the field neither empties nor ends the first key.
      {"q then PgDn keeps the value", -32768, 32767, 45, false, {'q', KeyPgDn}, 45, KeyPgDn, 0},
      {"q then digits replace", -32768, 32767, 45, true, {'q', '1', '5', '0', KeyEnter}, 150,
       KeyEnter, 0},
      {"empty text stores 0", -32768, 32767, 5, false, {KeyDel, KeyEnter}, 0, KeyEnter, 0},
      {"leading zeros", -32768, 32767, 100, false, {'0', '0', '5', '0', KeyEnter}, 50, KeyEnter, 0},
      {"Esc at once", -32768, 32767, 100, false, {KeyEsc}, 100, KeyEsc, 0},
      {"Esc after typing", -32768, 32767, 100, false, {'9', KeyEsc}, 100, KeyEsc, 0},
      {"negative", -32768, 32767, 100, false, {'-', '4', '2', KeyEnter}, -42, KeyEnter, 0},
      {"the smallest value survives", -32768, 32767, -32768, false, {KeyEnter}, -32768, KeyEnter, 0},
      {"two minus signs read 0", -32768, 32767, 100, true,
       {'-', KeyLeft, '-', KeyEnd, '5', KeyEnter}, 0, KeyEnter, 0},
      {"below min starts again", 0, 100, 50, false, {'-', '1', KeyEnter, KeyEnter}, 50, KeyEnter, 1},
      {"0 outside bounds", 1, 100, 50, false, {KeyDel, KeyDel, KeyTab, '3', KeyTab}, 3, KeyTab, 1},
      {"start value out of bounds", 0, 100, 500, false, {KeyEsc, KeyEsc, '5', '0', KeyEnter}, 50,
       KeyEnter, 2},
      // Twelve digits are cut to eleven, which always read as 0.
      {"more than 11 characters", -5, 2000000000, 1, true,
       {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', KeyEnter}, 0, KeyEnter, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ": keys " << KeysText(c.keys));
    backend.sounds.clear();
    SetInsertMode(c.insert);
    std::int32_t value = c.start;
    LongField field(kX, kY, c.min, c.max, value);
    FeedKeys(c.keys);
    EXPECT_EQ(field.Edit(), c.key);
    EXPECT_EQ(value, c.stored);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(backend.KeysLeft(), 0u);
    // The field ends showing the stored value in canonical form.
    std::string shown = std::to_string(c.stored);
    // Typed "0050" must therefore end as "50" and four spaces in the six-column field.
    shown.resize(field.Width, ' ');
    EXPECT_EQ(ScreenText(kX, kY, field.Width), shown);
  }
}

TEST_F(NumberFieldTest, EachPassStartsFromTheValueHeldOnEntry) {
  std::vector<std::string> shown;
  // Runs before each key is read, so shown[n] is the field after n keys: shown[5] follows the five
  // nines, shown[6] the refused Enter.
  backend.onKeyWait = [&] { shown.push_back(ScreenText(kX, kY, 6)); };
  std::int32_t value = -42;
  LongField field(kX, kY, -32768, 32767, value);
  FeedKeys({'9', '9', '9', '9', '9', KeyEnter, '1', KeyEnter});
  EXPECT_EQ(field.Edit(), KeyEnter);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0], "-42   ");  // the sign is shown although Init stripped it
  EXPECT_EQ(shown[5], "99999 ");
  EXPECT_EQ(shown[6], "-42   ");  // after the beep, the rejected text is gone
  // The beep came between the passes.
  EXPECT_EQ(Beeps(), 1);
  // The callback refers to a local that ends before the fixture's backend does.
  backend.onKeyWait = nullptr;
}

TEST_F(NumberFieldTest, WordFieldKeepsItsVariableWithinBounds) {
  struct Case {
    std::int16_t start;
    std::vector<KeyCode> keys;
    std::int16_t stored;
    int beeps;
  };
  // The value 40000 would not fit the 16-bit variable; the bounds turn it away before it is
  // stored.
  const Case cases[] = {
      {100, {'1', '5', '0', KeyEnter}, 150, 0},
      {100, {'4', '0', '0', '0', '0', KeyEnter, KeyEsc}, 100, 1},
      {-7, {'9', KeyEsc}, -7, 0},
      {100, {'-', '3', '2', '7', '6', '8', KeyEnter}, -32768, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KeysText(c.keys));
    backend.sounds.clear();
    std::int16_t balance = c.start;
    WordField field(48, 19, -32768, 32767, balance);
    EXPECT_EQ(field.Width, 6);
    FeedKeys(c.keys);
    EXPECT_EQ(field.Edit(), c.keys.back());
    EXPECT_EQ(balance, c.stored);
    EXPECT_EQ(Beeps(), c.beeps);
    field.Done();
  }
}

TEST_F(NumberFieldTest, BoundsThatAcceptNothingEditNothing) {
  std::int32_t value = 5;
  LongField field(kX, kY, 10, 1, value);
  // With min above max no text is created, and Edit returns Esc at once without touching the
  // queue.
  EXPECT_EQ(field.TextRef, nullptr);
  FeedKeys({'7', KeyEnter});
  EXPECT_EQ(field.Edit(), KeyEsc);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(backend.KeysLeft(), 2u);
  EXPECT_EQ(Beeps(), 0);
}

}  // namespace
}  // namespace taltu
