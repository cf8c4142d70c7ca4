#include "screen/text_field.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "platform/cp437_case.h"
#include "screen/field_output.h"

namespace taltu {

namespace {

inline constexpr std::size_t kCaseTextCapacity = 80;
inline constexpr std::size_t kWorkingCapacity = 255;
// How far a text may grow past the field's width before it is cut back.
inline constexpr int kGrowthAllowance = 10;

bool g_insertMode = false;

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsYesNo(char c) { return c == 'Y' || c == 'N'; }

}  // namespace

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

namespace {

// The text cut to the case texts' capacity, each character mapped.
BoundedString MapCharacters(std::string_view text, char (*map)(char)) {
  std::string changed(BoundedString(kCaseTextCapacity, text).View());
  for (char& c : changed) c = map(c);
  return BoundedString(kCaseTextCapacity, changed);
}

// The character a printable key puts into the text in this mode, or 0 when the mode
// refuses it; atFirstColumn: it would land in the field's first column.
char AcceptedChar(FieldMode mode, char c, bool atFirstColumn) {
  switch (mode) {
    case FieldPlain: return c;
    case FieldYesNo: return IsYesNo(UpperChar(c)) ? UpperChar(c) : 0;
    case FieldUpper: return Cp437Upper(c);
    case FieldLower: return LowerChar(c);
    case FieldNumeric: return (IsDigit(c) || (c == '-' && atFirstColumn)) ? c : 0;
  }
  return 0;
}

}  // namespace

BoundedString UpperText(std::string_view text) { return MapCharacters(text, Cp437Upper); }

BoundedString LowerText(std::string_view text) { return MapCharacters(text, LowerChar); }

bool IsFieldExitKey(KeyCode key) {
  switch (key) {
    case KeyEnter: case KeyEsc: case KeyTab: case KeyShiftTab: case KeyUp: case KeyDown:
    case KeyPgUp: case KeyPgDn: case KeyAltF: case KeyAltP: case KeyAltL:
      return true;
    default:
      return false;
  }
}

void TextField::Init(std::uint8_t x, std::uint8_t y, std::uint8_t width, FieldMode mode,
                     BoundedString& text) {
  X = x;
  Y = y;
  Width = width;
  Mode = mode;
  switch (mode) {
    case FieldYesNo:
      Width = 1;
      // A text that begins with an answer is kept as it is, case and length included.
      if (text.Empty() || !IsYesNo(UpperChar(text[0]))) text = "";
      break;
    case FieldUpper:
      text = UpperText(text);
      break;
    case FieldLower:
      text = LowerText(text);
      break;
    case FieldNumeric: {
      std::string digits;
      for (char c : text.View()) {
        if (IsDigit(c)) digits += c;
      }
      text = digits;
      break;
    }
    case FieldPlain:
      break;
  }
  TextRef = &text;
}

bool InsertModeOn() { return g_insertMode; }

void SetInsertMode(bool on) { g_insertMode = on; }

KeyCode NextKey() {
  const KeyCode key = ConReadKey();
  if (key == KeyIns) g_insertMode = !g_insertMode;
  return key;
}

KeyCode TextField::GetKey() { return NextKey(); }

KeyCode TextField::Edit() {
  ShowCursor();
  NormalCursor();
  BoundedString text(kWorkingCapacity, *TextRef);
  WritePaddedAttr(X, Y, Width, ConAttr, text);

  // Region coordinates, kept wide so that the adjustment steps see true values.
  const int first = X;
  const int width = Width;
  int cursor = first;
  ConMoveTo(static_cast<std::uint8_t>(cursor), Y);
  bool firstKey = true;
  KeyCode key = 0;
  bool finished = false;

  while (!finished) {
    if (InsertModeOn()) {
      InsertCursor();
    } else {
      NormalCursor();
    }
    key = GetKey();
    // 0-based index of the character under the cursor.
    const auto under = [&] { return static_cast<std::size_t>(cursor - first); };
    bool typed = false;

    // Printable: ASCII and the code page's characters above it (é typed is 0x82).
    if (key >= 32 && key <= 255) {
      const char accepted =
          AcceptedChar(Mode, static_cast<char>(key), firstKey || cursor == first);
      // A key the mode refuses leaves the field as it was, first-key state included: a
      // stray key must not empty a value the operator then confirms.
      if (accepted == 0) continue;
      if (firstKey) {
        cursor = first;
        text = "";
      }
      if (!InsertModeOn()) text.Erase(under(), 1);
      text.Insert(under(), std::string_view(&accepted, 1));
      typed = true;
    } else {
      switch (key) {
        case KeyLeft: case KeyCtrlS: --cursor; break;
        case KeyRight: case KeyCtrlD: ++cursor; break;
        case KeyDel: text.Erase(under(), 1); break;
        case KeyBackspace:
          if (cursor != first) {
            text.Erase(under() - 1, 1);
            --cursor;
          }
          break;
        case KeyHome: case KeyCtrlA: cursor = first; break;
        case KeyEnd: case KeyCtrlF: cursor = first + static_cast<int>(text.Length()); break;
        default:
          finished = IsFieldExitKey(key) ||
                     std::find(ExtraExitKeys.begin(), ExtraExitKeys.end(), key) != ExtraExitKeys.end();
          break;
      }
    }

    const int length = static_cast<int>(text.Length());
    if (typed) ++cursor;
    if (cursor < first) cursor = first;
    if (cursor > first + length) cursor = first + length;
    if (cursor >= first + width) cursor = first + width - 1;
    if (length > width + kGrowthAllowance) {
      text.Erase(static_cast<std::size_t>(width + kGrowthAllowance - 1),
                 static_cast<std::size_t>(kGrowthAllowance));
    }

    WritePadded(X, Y, Width, text);
    ConMoveTo(static_cast<std::uint8_t>(cursor), Y);
    firstKey = false;
  }

  HideCursor();
  if (key != KeyEsc) *TextRef = text;
  return key;
}

}  // namespace taltu
