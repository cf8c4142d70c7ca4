// Key values. The console gives every key whole, as one code: the character code of an
// ordinary key, 256 + the PC scan code of an extended key (so each key has one number).
#pragma once

#include <cstdint>
#include <string>

namespace taltu {

using KeyCode = std::uint16_t;

// Control keys that move the cursor in a text field: Ctrl-S left, Ctrl-D right,
// Ctrl-A to the start, Ctrl-F to the end.
inline constexpr KeyCode KeyCtrlA = 1;
inline constexpr KeyCode KeyCtrlD = 4;
inline constexpr KeyCode KeyCtrlF = 6;
inline constexpr KeyCode KeyCtrlS = 19;
// Ctrl-Z, the terminal's suspend key: never given to the program as a key.
inline constexpr KeyCode KeyCtrlZ = 26;
inline constexpr KeyCode KeyBackspace = 8;
inline constexpr KeyCode KeyTab = 9;
inline constexpr KeyCode KeyEnter = 13;
inline constexpr KeyCode KeyEsc = 27;
inline constexpr KeyCode KeyShiftTab = 271;
inline constexpr KeyCode KeyAltP = 281;
inline constexpr KeyCode KeyAltF = 289;
inline constexpr KeyCode KeyAltL = 294;
inline constexpr KeyCode KeyF3 = 317;
inline constexpr KeyCode KeyHome = 327;
inline constexpr KeyCode KeyUp = 328;
inline constexpr KeyCode KeyPgUp = 329;
inline constexpr KeyCode KeyLeft = 331;
inline constexpr KeyCode KeyRight = 333;
inline constexpr KeyCode KeyEnd = 335;
inline constexpr KeyCode KeyDown = 336;
inline constexpr KeyCode KeyPgDn = 337;
inline constexpr KeyCode KeyIns = 338;
inline constexpr KeyCode KeyDel = 339;
inline constexpr KeyCode KeyCtrlEnd = 373;
inline constexpr KeyCode KeyCtrlHome = 375;

// Extended key from its scan code.
constexpr KeyCode ExtendedKey(std::uint8_t scan) { return static_cast<KeyCode>(256 + scan); }

// Scan codes of the keys the terminal decoder delivers beyond the named ones.
inline constexpr std::uint8_t ScanF1 = 59;   // F1..F10: 59..68
inline constexpr std::uint8_t ScanF11 = 133;
inline constexpr std::uint8_t ScanF12 = 134;
// Alt+letter scan codes, indexed by letter - 'A'.
inline constexpr std::uint8_t kAltLetterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Readable name for test output and diagnostics ("PgDn", "'a'", "Alt-F", "0x01").
std::string KeyName(KeyCode key);

}  // namespace taltu
