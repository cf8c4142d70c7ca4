/*
 * Turns a key code into a name by trying the most particular form first: the named keys, then Alt
 * with a letter and the function keys, then printable characters, with a bare number for what is
 * left.
 */
#include "platform/keys.h"

#include <cstdio>

namespace taltu {

std::string KeyName(KeyCode key) {
  switch (key) {
    case KeyBackspace: return "Backspace";
    case KeyTab: return "Tab";
    case KeyEnter: return "Enter";
    case KeyEsc: return "Esc";
    case KeyShiftTab: return "Shift-Tab";
    case KeyHome: return "Home";
    case KeyUp: return "Up";
    case KeyPgUp: return "PgUp";
    case KeyLeft: return "Left";
    case KeyRight: return "Right";
    case KeyEnd: return "End";
    case KeyDown: return "Down";
    case KeyPgDn: return "PgDn";
    case KeyCtrlHome: return "Ctrl-Home";
    case KeyCtrlEnd: return "Ctrl-End";
    case KeyIns: return "Ins";
    case KeyDel: return "Del";
    default: break;
  }
  char text[16];
  if (key >= 256) {
    const unsigned scan = key - 256u;
    for (int i = 0; i < 26; ++i) {
      // Key 289 is scan 33, found at index 5, and 'A' + 5 makes it Alt-F.
      if (kAltLetterScan[i] == scan) {
        std::snprintf(text, sizeof text, "Alt-%c", 'A' + i);
        return text;
      }
    }
    if (scan >= ScanF1 && scan < ScanF1 + 10) {
      // Key 317 is scan 61, and 61 - 59 + 1 makes it F3.
      std::snprintf(text, sizeof text, "F%u", scan - ScanF1 + 1);
      return text;
    }
    if (scan == ScanF11) return "F11";
    if (scan == ScanF12) return "F12";
    std::snprintf(text, sizeof text, "Ext-%u", scan);
    return text;
  }
  // Space to tilde are shown as themselves; 127 falls to the hexadecimal form, 0x7F.
  if (key >= 32 && key < 127) {
    std::snprintf(text, sizeof text, "'%c'", static_cast<char>(key));
  } else {
    std::snprintf(text, sizeof text, "0x%02X", key);
  }
  return text;
}

}  // namespace taltu
