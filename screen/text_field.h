// One-line input fields: a field shows its caller's text in a slot of fixed width at a
// position of the active region, lets the operator edit it, and returns the key that
// ended the editing. The exit keys include every command key of the program, so a field
// doubles as command input.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/keys.h"
#include "platform/text.h"

namespace taltu {

// How typed characters are filtered and the initial text prepared.
enum FieldMode : std::uint8_t {
  FieldPlain = 0,
  FieldYesNo = 1,    // one column; only Y or N, upper-cased
  FieldUpper = 2,    // letters upper-cased (Cp437Upper)
  FieldLower = 3,    // A..Z lower-cased
  FieldNumeric = 4,  // digits; a minus sign only at the first column
};

// Letters upper-cased (Cp437Upper), cut to 80 characters; other characters pass unchanged.
BoundedString UpperText(std::string_view text);
// A..Z lower-cased, cut to 80 characters.
BoundedString LowerText(std::string_view text);
char LowerChar(char c);

// True for the keys that end an editing (Enter, Esc, Tab, Shift-Tab, Up, Down, PgUp,
// PgDn, Alt-F, Alt-P, Alt-L).
bool IsFieldExitKey(KeyCode key);

// The field editors' insert state: off when the toolkit starts (ScreenToolkitInit),
// flipped by every Ins key the program reads, kept from one field to the next.
bool InsertModeOn();
void SetInsertMode(bool on);
// Waits for the next key, as the program reads every key of its own: an Ins flips the
// insert state, also one that only ends a "press any key" wait.
KeyCode NextKey();

class TextField {
 public:
  // A field not yet set up; Init must run before Edit.
  TextField() = default;
  TextField(std::uint8_t x, std::uint8_t y, std::uint8_t width, FieldMode mode,
            BoundedString& text) {
    Init(x, y, width, mode, text);
  }
  // The field refers to its caller's variable (and a number field to its own text).
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;
  virtual ~TextField() = default;

  // Stores the position, width and mode and prepares the caller's text in place for
  // the mode. A yes/no field is one column wide whatever width is passed. text must
  // outlive the field.
  void Init(std::uint8_t x, std::uint8_t y, std::uint8_t width, FieldMode mode,
            BoundedString& text);
  // Nothing beyond ending the object.
  virtual void Done() {}
  // The next key, waiting for it (NextKey).
  virtual KeyCode GetKey();
  // Edits until an exit key and returns it. The first printable key the mode accepts
  // replaces the text; a printable key the mode refuses changes nothing, and the next
  // accepted key still replaces. Unless the exit key is Esc, the edited text is
  // stored into the caller's variable (cut at its capacity). The caller sets the
  // attribute first; every drawing uses the attribute current at that moment.
  virtual KeyCode Edit();

  std::uint8_t X = 0;
  std::uint8_t Y = 0;
  std::uint8_t Width = 0;
  FieldMode Mode = FieldPlain;
  BoundedString* TextRef = nullptr;  // the caller's variable; none until Init
  // More keys that end this field beside the usual exit keys.
  std::vector<KeyCode> ExtraExitKeys;
};

}  // namespace taltu
