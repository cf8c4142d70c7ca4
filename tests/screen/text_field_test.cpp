/*
 * Checks the editing rules of text fields, from the keys fed in to the text stored, the cursor and
 * the characters shown. Building a field already adapts the caller's variable to the mode; Edit
 * then works on the field's own text, and an exit key other than Esc copies it to the variable.
 * The first accepted character replaces the old text, while a key that moves the cursor or is
 * ignored ends this first-key state. The insert mode belongs to the toolkit and stays in force
 * from one field to the next.
 */
#include "screen/text_field.h"

#include "screen_fixture.h"

namespace taltu {
namespace {

constexpr std::uint8_t kX = 5;
constexpr std::uint8_t kY = 3;
constexpr KeyCode KeyF1 = ExtendedKey(ScanF1);

// The cast keeps character codes above 127 positive where char is signed, so that they match key
// codes.
std::vector<KeyCode> Typed(std::string_view text) {
  std::vector<KeyCode> keys;
  for (char c : text) keys.push_back(static_cast<std::uint8_t>(c));
  return keys;
}

std::vector<KeyCode> Then(std::vector<KeyCode> keys, std::initializer_list<KeyCode> more) {
  keys.insert(keys.end(), more);
  return keys;
}

class TextFieldTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ConClearRegion();
    ConAttr = 0x0F;
  }
};

// The field starts at column kX = 5, so a cursor just behind "abc" is in column 8. The last column
// is the limit: a width of 5 stops it at 9.
struct EditCase {
  const char* name;
  FieldMode mode;
  std::uint8_t width;
  std::string initial;
  bool insert;
  std::vector<KeyCode> keys;
  std::string stored;  // the caller's variable afterwards
  int cursor;          // region column of the cursor when Edit returns
};

TEST_F(TextFieldTest, EditingRules) {
  // All characters differ, so the result shows their order. In a 25-column field the first 24
  // letters bring the cursor to the last column, where it stays, and each later insertion goes in
  // front of the previous one: Z before Y, then 0 before Z. At 35 characters the text is full; the
  // 36th, the 9, goes in and the text is cut to 34, which drops Z and Y.
  const std::string letters36 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Home ends the first-key state, so in overwrite mode the minus sign takes the place of the 1
  // and "12" becomes "-2"; as the first key it replaces the whole text. Codes 6, 19, 1 and 4 act
  // as End, Left, Home and Right: from "abcd", x before the d gives "abcxd", y at the start
  // "yabcxd", and z one step further right "yazbcxd", with the cursor in column 5 + 3 = 8.
  const EditCase cases[] = {
      // The first printable key replaces the text; cursor keys first keep it.
      {"first digit replaces", FieldNumeric, 6, "12", false, {'7', KeyEnter}, "7", 6},
      {"first digit replaces (ins)", FieldNumeric, 6, "12", true, {'7', KeyEnter}, "7", 6},
      {"End then digit", FieldNumeric, 6, "12", false, {KeyEnd, '7', KeyEnter}, "127", 8},
      {"End then digit (ins)", FieldNumeric, 6, "12", true, {KeyEnd, '7', KeyEnter}, "127", 8},
      // A refused key leaves the character under the cursor, in overwrite mode too.
      {"refused x keeps the digit", FieldNumeric, 6, "120", false, {KeyRight, 'x', KeyEnter},
       "120", 6},
      {"refused x (ins)", FieldNumeric, 6, "120", true, {KeyRight, 'x', KeyEnter}, "120", 6},
      {"minus at first column", FieldNumeric, 6, "12", false, {KeyHome, '-', KeyEnter}, "-2", 6},
      {"minus at first column (ins)", FieldNumeric, 6, "12", true, {KeyHome, '-', KeyEnter},
       "-12", 6},
      {"minus elsewhere", FieldNumeric, 6, "12", false, {KeyEnd, '-', KeyEnter}, "12", 7},
      {"minus elsewhere (ins)", FieldNumeric, 6, "12", true, {KeyEnd, '-', KeyEnter}, "12", 7},
      {"minus as first key", FieldNumeric, 6, "12", true, {'-', KeyEnter}, "-", 6},
      {"two minus signs", FieldNumeric, 6, "", true,
       {'-', KeyLeft, '-', KeyEnd, '5', KeyEnter}, "--5", 8},
      {"numeric refuses 127", FieldNumeric, 6, "12", true, {127, KeyEnter}, "12", 5},
      // Yes/no: one column, answers upper-cased, each inserted at the only column.
      {"y shows Y", FieldYesNo, 9, "", true, {'y', KeyEnter}, "Y", 5},
      {"Y then N (ins)", FieldYesNo, 1, "", true, {'Y', 'N', KeyEnter}, "NY", 5},
      {"Y then N", FieldYesNo, 1, "", false, {'Y', 'N', KeyEnter}, "N", 5},
      {"other key refused", FieldYesNo, 1, "", true, {'x', KeyEnter}, "", 5},
      {"refused key keeps the answer", FieldYesNo, 1, "Y", false, {KeyHome, 'x', KeyEnter}, "Y",
       5},
      {"refused key (ins)", FieldYesNo, 1, "Y", true, {KeyHome, 'x', KeyEnter}, "Y", 5},
      {"yes/no refuses 127", FieldYesNo, 1, "", true, {127, KeyEnter}, "", 5},
      // Deleting.
      {"Backspace at first column", FieldPlain, 10, "abc", true, {KeyBackspace, KeyEnter}, "abc", 5},
      {"Del past the end", FieldPlain, 10, "abc", true, {KeyEnd, KeyDel, KeyEnter}, "abc", 8},
      {"Backspace at the end", FieldPlain, 10, "abc", true, {KeyEnd, KeyBackspace, KeyEnter},
       "ab", 7},
      {"Del at the start", FieldPlain, 10, "abc", true, {KeyDel, KeyEnter}, "bc", 5},
      // Cursor limits.
      {"Right stops after the text", FieldPlain, 10, "ab", true,
       {KeyEnd, KeyRight, KeyRight, KeyEnter}, "ab", 7},
      {"End on a long text", FieldPlain, 5, "abcdefgh", true, {KeyEnd, KeyEnter}, "abcdefgh", 9},
      {"Left stops at the first column", FieldPlain, 5, "ab", true, {KeyLeft, KeyLeft, KeyEnter},
       "ab", 5},
      {"control keys move", FieldPlain, 10, "abcd", true, {6, 19, 'x', 1, 'y', 4, 'z', KeyEnter},
       "yazbcxd", 8},
      {"extended keys move", FieldPlain, 10, "abcd", true,
       {KeyEnd, KeyLeft, 'x', KeyHome, 'y', KeyRight, 'z', KeyEnter}, "yazbcxd", 8},
      // Ignored keys still end the first-key state.
      {"lone zero ends first key", FieldPlain, 10, "abc", true, {0, 'x', KeyEnter}, "xabc", 6},
      {"lone zero ends first key (ovr)", FieldPlain, 10, "abc", false, {0, 'x', KeyEnter}, "xbc", 6},
      {"Alt-Z ends first key", FieldPlain, 10, "abc", true, {ExtendedKey(44), 'x', KeyEnter}, "xabc", 6},
      {"code page characters are printable", FieldPlain, 10, "abc", true, {200, 0x82, KeyEnter}, "\xC8\x82", 7},
      {"F1 ends first key", FieldPlain, 10, "abc", true, {KeyF1, 'x', KeyEnter}, "xabc", 6},
      // The Insert key switches the way of editing for the next keys.
      {"Ins to insert", FieldPlain, 10, "abc", false, {KeyHome, KeyIns, 'x', KeyEnter}, "xabc", 6},
      {"Ins to overwrite", FieldPlain, 10, "abc", true, {KeyHome, KeyIns, 'x', KeyEnter}, "xbc", 6},
      // Filters.
      {"127 is printable", FieldPlain, 10, "", true, {127, KeyEnter}, "\x7f", 6},
      {"upper", FieldUpper, 10, "", true, {'a', 'B', '1', 127, 0xE9, 0x82, 0xA0, KeyEnter}, "AB1\x7f\xE9\x90\xA0", 12},
      {"lower", FieldLower, 10, "", true, {'A', 'b', 'Z', 127, KeyEnter}, "abz\x7f", 9},
      // Growth: the text may reach Width + 10 characters, one more cuts it to Width + 9.
      {"35 characters", FieldPlain, 25, "", true, Then(Typed(letters36.substr(0, 35)), {KeyEnter}),
       "ABCDEFGHIJKLMNOPQRSTUVWX876543210ZY", 29},
      {"36 characters", FieldPlain, 25, "", true, Then(Typed(letters36), {KeyEnter}),
       "ABCDEFGHIJKLMNOPQRSTUVWX9876543210", 29},
      {"full field in overwrite", FieldPlain, 25, "", false, Then(Typed(letters36), {KeyEnter}),
       "ABCDEFGHIJKLMNOPQRSTUVWX9", 29},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ": keys " << KeysText(c.keys));
    // Set for every case, because an Insert key in the previous one may have flipped the shared
    // mode.
    SetInsertMode(c.insert);
    BoundedString variable(255, c.initial);
    TextField field(kX, kY, c.width, c.mode, variable);
    FeedKeys(c.keys);
    EXPECT_EQ(field.Edit(), KeyEnter);
    EXPECT_EQ(variable, c.stored);
    EXPECT_EQ(ConColumn(), c.cursor);
    // Only the first Width characters are visible.
    std::string shown = c.stored.substr(0, field.Width);
    // Uses the field's own width: a yes/no field takes one column even when 9 is asked for, and of
    // "NY" the N alone is shown.
    shown.resize(field.Width, ' ');
    EXPECT_EQ(ScreenText(kX, kY, field.Width), shown);
    EXPECT_EQ(backend.KeysLeft(), 0u);
  }
}

// Every printable key in every mode, first and after a cursor move, in both ways of
// editing: a key the mode refuses changes nothing, not even the first-key state, so the
// next accepted key still replaces the text.
TEST_F(TextFieldTest, RefusedKeysLeaveTheFieldAlone) {
  struct ModeCase {
    FieldMode mode;
    std::string initial;  // as Init leaves it
    std::string refused;  // the printable keys the mode refuses, as the first key
    KeyCode accepted;     // a key the mode takes
    std::string replaced;  // the text after that key as the first accepted one
  };
  std::string allButYesNo, allButDigitsAndMinus;
  for (int c = 32; c <= 255; ++c) {
    const char ch = static_cast<char>(c);
    if (std::string_view("yYnN").find(ch) == std::string_view::npos) allButYesNo += ch;
    // Where char is signed, codes above 127 are negative and fall below '0'; where it is unsigned
    // they lie above '9'. Both ways they count as refused.
    if ((ch < '0' || ch > '9') && ch != '-') allButDigitsAndMinus += ch;
  }
  const ModeCase modes[] = {
      {FieldPlain, "abc", "", 'x', "x"},
      {FieldUpper, "ABC", "", 'x', "X"},
      {FieldLower, "abc", "", 'X', "x"},
      {FieldYesNo, "Y", allButYesNo, 'n', "N"},
      {FieldNumeric, "45", allButDigitsAndMinus, '7', "7"},
  };
  for (const ModeCase& m : modes) {
    for (bool insert : {false, true}) {
      for (int c = 32; c <= 255; ++c) {
        const bool refused = m.refused.find(static_cast<char>(c)) != std::string::npos;
        SCOPED_TRACE(testing::Message() << "mode " << int(m.mode) << (insert ? " ins" : " ovr")
                                        << " key " << c << (refused ? " refused" : " taken"));
        SetInsertMode(insert);
        BoundedString variable(255, m.initial);
        TextField field(kX, kY, 6, m.mode, variable);
        const KeyCode key = static_cast<KeyCode>(c);
        if (!refused) {
          // Accepted keys replace the text as the first key, as before.
          FeedKeys({key, KeyEnter});
          field.Edit();
          // A length of one means that the key replaced the text rather than joining it, in insert
          // mode too.
          EXPECT_EQ(variable.Length(), 1u);
          continue;
        }
        FeedKeys({key, KeyEnter});
        EXPECT_EQ(field.Edit(), KeyEnter);
        EXPECT_EQ(variable, m.initial);
        EXPECT_EQ(ConColumn(), kX);
        std::string shown = m.initial;
        shown.resize(field.Width, ' ');
        EXPECT_EQ(ScreenText(kX, kY, field.Width), shown);

        // The same field is edited again. Two refused keys in a row must leave the first-key state
        // standing, so 7 turns "45" into "7", not into "745" by insertion or "75" by overwriting.
        FeedKeys({key, key, m.accepted, KeyEnter});
        field.Edit();
        EXPECT_EQ(variable, m.replaced);

        // Past the first key, with the cursor on a character: that character stays.
        FeedKeys({KeyHome, key, KeyEnter});
        field.Edit();
        EXPECT_EQ(variable, m.replaced);
        EXPECT_EQ(ConColumn(), kX);
      }
    }
  }
  // A minus sign is refused away from the first column only.
  SetInsertMode(false);
  BoundedString variable(255, "45");
  TextField field(kX, kY, 6, FieldNumeric, variable);
  // The cursor stands on the 5; an accepted minus would overwrite it and give "4-".
  FeedKeys({KeyRight, '-', KeyEnter});
  field.Edit();
  EXPECT_EQ(variable, "45");
  EXPECT_EQ(ConColumn(), kX + 1);
  EXPECT_EQ(backend.KeysLeft(), 0u);
}

// The keys change the field's own text, and Esc leaves out the copy to the variable: x replaces
// "abc", y follows, and the screen keeps "xy".
TEST_F(TextFieldTest, EscKeepsTheCallersTextButShowsTheEditedOne) {
  BoundedString variable(255, "abc");
  TextField field(kX, kY, 10, FieldPlain, variable);
  FeedKeys({'x', 'y', KeyEsc});
  EXPECT_EQ(field.Edit(), KeyEsc);
  EXPECT_EQ(variable, "abc");
  EXPECT_EQ(ScreenText(kX, kY, 10), "xy        ");
}

TEST_F(TextFieldTest, EveryExitKeyEndsAndStores) {
  for (KeyCode exit : {KeyEnter, KeyTab, KeyShiftTab, KeyUp, KeyDown, KeyPgUp, KeyPgDn, KeyAltF,
                       KeyAltP, KeyAltL}) {
    SCOPED_TRACE(KeyName(exit));
    BoundedString variable(255, "old");
    TextField field(kX, kY, 10, FieldPlain, variable);
    FeedKeys({'n', exit, 'z'});
    EXPECT_EQ(field.Edit(), exit);
    EXPECT_EQ(variable, "n");
    EXPECT_EQ(backend.KeysLeft(), 1u);
    // Left in the queue, z would be the first key of the next case and make its text "zn".
    ConReadKey();  // drop the spare key
  }
}

TEST_F(TextFieldTest, StoredTextIsCutAtTheCallersCapacity) {
  // The field holds all eight characters; it is the copy into the five-character variable that is
  // cut.
  BoundedString variable(5, "");
  TextField field(kX, kY, 10, FieldPlain, variable);
  FeedKeys(Then(Typed("abcdefgh"), {KeyEnter}));
  field.Edit();
  EXPECT_EQ(variable, "abcde");
  EXPECT_EQ(ScreenText(kX, kY, 10), "abcdefgh  ");
}

TEST_F(TextFieldTest, InitPreparesTheTextForTheMode) {
  struct Case {
    FieldMode mode;
    std::string before, after;
  };
  // A numeric field keeps just the digits, so the sign goes too: "-12a3" becomes "123". A yes/no
  // text stays whole when it begins with such a letter and is emptied otherwise, even for a
  // leading space. Upper case turns 0x82 into 0x90, but lower case leaves 0x90 as it is.
  const Case cases[] = {
      {FieldNumeric, "-12a3", "123"},    {FieldNumeric, "x", ""},
      {FieldYesNo, "yes", "yes"},        {FieldYesNo, "No way", "No way"},
      {FieldYesNo, " Y", ""},            {FieldYesNo, "x", ""},
      {FieldYesNo, "", ""},              {FieldUpper, "abc-\x82z\xA0", "ABC-\x90Z\xA0"},
      {FieldLower, "ABC-\x90Z", "abc-\x90z"}, {FieldPlain, " a B ", " a B "},
      {FieldUpper, std::string(90, 'q'), std::string(80, 'Q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " text \"" << c.before << "\"");
    BoundedString variable(255, c.before);
    TextField field(kX, kY, 7, c.mode, variable);
    EXPECT_EQ(variable, c.after);
    EXPECT_EQ(field.Width, c.mode == FieldYesNo ? 1 : 7);
  }
  EXPECT_EQ(LowerChar('Q'), 'q');
  // These are the neighbours of A and Z in ASCII, which a range wrong by one would change.
  EXPECT_EQ(LowerChar('@'), '@');
  EXPECT_EQ(LowerChar('['), '[');
}

TEST_F(TextFieldTest, CursorShapeWhileWaitingAndHiddenAfter) {
  std::vector<CursorStyle> shapes;
  // Samples the shape before each key is read: the first Insert key makes the third and fourth
  // samples Insert, and the second one switches back to Normal before Enter.
  backend.onKeyWait = [&] { shapes.push_back(ConCursorStyle()); };
  BoundedString variable(255, "abc");
  TextField field(kX, kY, 10, FieldPlain, variable);
  FeedKeys({'x', KeyIns, 'y', KeyIns, KeyEnter});
  ConSetCursorStyle(CursorStyle::Hidden);
  field.Edit();
  EXPECT_EQ(shapes, (std::vector<CursorStyle>{CursorStyle::Normal, CursorStyle::Normal,
                                               CursorStyle::Insert, CursorStyle::Insert,
                                               CursorStyle::Normal}));
  EXPECT_EQ(ConCursorStyle(), CursorStyle::Hidden);
  backend.onKeyWait = nullptr;
}

TEST_F(TextFieldTest, EveryInsKeyReadFlipsTheInsertModeAndIsDelivered) {
  EXPECT_FALSE(InsertModeOn());
  // The flip happens in NextKey while the key is read, and the key is still handed on, so the
  // caller can react to it.
  FeedKeys({KeyIns, KeyIns, KeyIns});
  EXPECT_EQ(NextKey(), KeyIns);
  EXPECT_TRUE(InsertModeOn());
  EXPECT_EQ(NextKey(), KeyIns);
  EXPECT_FALSE(InsertModeOn());
  EXPECT_EQ(NextKey(), KeyIns);
  EXPECT_TRUE(InsertModeOn());
  ScreenToolkitInit();
  EXPECT_FALSE(InsertModeOn()) << "the toolkit starts in overwrite";
}

TEST_F(TextFieldTest, FirstDrawingUsesTheForegroundOnBlackThenTheAttribute) {
  ConAttr = 0x3E;
  std::vector<std::uint8_t> attrs;
  backend.onKeyWait = [&] { attrs.push_back(ScreenAttr(kX, kY)); };
  BoundedString variable(255, "abc");
  TextField field(kX, kY, 4, FieldPlain, variable);
  FeedKeys({KeyEnd, KeyEnter});
  field.Edit();
  // Before the first key the text stands in 0x8E: the foreground 0x0E of 0x3E on black, with the
  // blink bit 0x80. After the End key it is drawn in 0x3E itself.
  EXPECT_EQ(attrs, (std::vector<std::uint8_t>{0x8E, 0x3E}));
  EXPECT_EQ(ConAttr, 0x3E);
  backend.onKeyWait = nullptr;
}

TEST_F(TextFieldTest, GetKeyGivesWholeKeys) {
  BoundedString variable(255, "");
  TextField field(kX, kY, 4, FieldPlain, variable);
  // The zero must come back as a key of its own and not be joined with the PgDn after it.
  FeedKeys({0, KeyPgDn, 'a', KeyAltF});
  EXPECT_EQ(field.GetKey(), 0);
  EXPECT_EQ(field.GetKey(), KeyPgDn);
  EXPECT_EQ(field.GetKey(), 'a');
  EXPECT_EQ(field.GetKey(), KeyAltF);
}

// Edit takes every key through the virtual GetKey.
class CannedKeysField : public TextField {
 public:
  using TextField::TextField;
  std::vector<KeyCode> keys;
  KeyCode GetKey() override {
    // The list has to end with an exit key: front() on an empty vector is undefined behaviour.
    const KeyCode k = keys.front();
    keys.erase(keys.begin());
    return k;
  }
};

TEST_F(TextFieldTest, EditReadsThroughTheVirtualGetKey) {
  BoundedString variable(255, "abc");
  CannedKeysField field(kX, kY, 10, FieldPlain, variable);
  // Nothing is fed to the backend, so these keys can reach Edit only through the override.
  field.keys = {KeyEnd, 'd', KeyDown};
  EXPECT_EQ(field.Edit(), KeyDown);
  EXPECT_EQ(variable, "abcd");
  EXPECT_EQ(backend.sounds.size(), 0u);
}

}  // namespace
}  // namespace taltu
