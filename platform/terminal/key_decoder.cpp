#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <utility>

#include "platform/cp437_utf8.h"

namespace taltu {
namespace {

constexpr KeyCode FunctionKey(int n) {  // n = 1..12
  return n <= 10 ? ExtendedKey(static_cast<std::uint8_t>(ScanF1 + n - 1))
                 : ExtendedKey(n == 11 ? ScanF11 : ScanF12);
}

KeyInput Key(KeyCode code) { return {KeyInput::Kind::Key, code}; }

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

KeyInput AltLetter(unsigned char c) {
  const int index = (c >= 'a' ? c - 'a' : c - 'A');
  return Key(ExtendedKey(kAltLetterScan[index]));
}

// Longest run of a CSI sequence we wait for; anything longer is noise.
constexpr std::size_t kMaxSequence = 32;

// The "ESC [ n ~" family (VT220, xterm, Linux console, PuTTY, rxvt).
std::optional<KeyCode> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return KeyHome;
    case 2: return KeyIns;
    case 3: return KeyDel;
    case 4: case 8: return KeyEnd;
    case 5: return KeyPgUp;
    case 6: return KeyPgDn;
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(n - 11);
    case 23: case 24: return FunctionKey(n - 12);
    default: return std::nullopt;
  }
}

// Final letters shared by CSI and SS3 forms.
std::optional<KeyCode> LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return KeyRight;
    case 'D': return KeyLeft;
    case 'H': return KeyHome;
    case 'F': return KeyEnd;
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    default: return std::nullopt;
  }
}

// Ctrl-Home and Ctrl-End are keys of their own; Ctrl on any other key is dropped.
KeyCode WithCtrl(KeyCode key, bool ctrl) {
  if (!ctrl) return key;
  if (key == KeyHome) return KeyCtrlHome;
  if (key == KeyEnd) return KeyCtrlEnd;
  return key;
}

// The digits up to the next separator as a number; 0 for none or any other byte.
int ModifierParameter(std::string_view text) {
  int value = 0;
  for (char ch : text) {
    if (ch == ';' || ch == ':') break;
    if (ch < '0' || ch > '9' || value > 999) return 0;
    value = value * 10 + (ch - '0');
  }
  return value;
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, std::vector<KeySequence> terminalKeys)
    : utf8_(utf8), terminalKeys_(std::move(terminalKeys)) {}

void KeyDecoder::Feed(std::string_view bytes) { pending_.append(bytes); }

std::optional<KeyInput> KeyDecoder::Next(std::chrono::milliseconds sinceLastByte) {
  // Every byte held arrived no later than the last one, so all are equally old.
  const bool settle = sinceLastByte >= kEscDelay;
  while (!pending_.empty()) {
    if (inString_) {
      if (!SkipString(settle)) return std::nullopt;
      continue;
    }
    if (runaway_) {
      const auto c = static_cast<unsigned char>(pending_[0]);
      if (c >= 0x20 && c <= 0x3F) {
        pending_.erase(0, 1);
        continue;
      }
      runaway_ = false;
      if (c >= 0x40 && c <= 0x7E) {
        pending_.erase(0, 1);
        continue;
      }
    }
    Step step = ParseOne(pending_, settle);
    if (step.used == 0) return std::nullopt;
    pending_.erase(0, step.used);
    runaway_ = step.runaway;
    inString_ = step.string;
    if (step.key) return step.key;
  }
  // A terminal sends a sequence in one burst: after a pause, what comes is new.
  if (settle) runaway_ = false;
  return std::nullopt;
}

bool KeyDecoder::SkipString(bool settle) {
  std::size_t i = 0;
  while (i < pending_.size()) {
    const auto c = static_cast<unsigned char>(pending_[i]);
    // BEL and ST end the string; CAN and SUB cancel it.
    if (c == 0x07 || c == 0x18 || c == 0x1A || (!utf8_ && c == 0x9C)) {
      inString_ = false;
      pending_.erase(0, i + 1);
      return true;
    }
    if (c == 0x1B) {
      if (i + 1 == pending_.size() && !settle) {
        pending_.erase(0, i);
        return false;
      }
      inString_ = false;
      const bool terminator = i + 1 < pending_.size() && pending_[i + 1] == '\\';
      // Any other ESC starts a new sequence: a key after a broken reply still counts.
      pending_.erase(0, terminator ? i + 2 : i);
      return true;
    }
    ++i;
  }
  pending_.clear();
  return true;
}

KeyDecoder::Step KeyDecoder::ParseOne(std::string_view b, bool settle) const {
  const auto c = static_cast<unsigned char>(b[0]);
  if (c == 0x1B) return ParseEscape(b, settle);
  if (c >= 0x80) return ParseHighByte(b, settle);
  switch (c) {
    case 0x00: return {1, std::nullopt};  // Ctrl-Space: 0 would read as an extended key
    case 0x03: return {1, KeyInput{KeyInput::Kind::Break, 0}};
    case 0x08: case 0x7F: return {1, Key(KeyBackspace)};
    case 0x0A: case 0x0D: return {1, Key(KeyEnter)};
    default: return {1, Key(c)};
  }
}

// Pre: b[0] is ESC.
KeyDecoder::Step KeyDecoder::ParseEscape(std::string_view b, bool settle) const {
  // The terminal type's own sequences first, longest match.
  std::size_t matched = 0;
  KeyCode matchedKey = 0;
  bool longerPossible = false;
  for (const KeySequence& seq : terminalKeys_) {
    if (b.substr(0, seq.bytes.size()) == seq.bytes) {
      if (seq.bytes.size() > matched) {
        matched = seq.bytes.size();
        matchedKey = seq.key;
      }
    } else if (seq.bytes.size() > b.size() && seq.bytes.compare(0, b.size(), b) == 0) {
      longerPossible = true;
    }
  }
  if (longerPossible && !settle) return {};
  if (matched != 0) return {matched, Key(matchedKey)};

  if (b.size() == 1) return settle ? Step{1, Key(KeyEsc)} : Step{};
  const auto d = static_cast<unsigned char>(b[1]);
  if (d == '[') return ParseCsi(b, 2, settle);
  if (d == 'O') {
    if (b.size() == 2) return settle ? Step{2, AltLetter('O')} : Step{};
    return ParseSs3(b, 2, settle);
  }
  // OSC, PM and APC: a terminal sends what follows in the same burst, so an introducer
  // left alone is a typed Alt key with no PC code.
  if (d == ']' || d == '^' || d == '_') {
    if (b.size() == 2) return settle ? Step{2, std::nullopt} : Step{};
    return {2, std::nullopt, false, true};
  }
  // DCS and SOS share their introducers with Alt-P and Alt-X: replies go on with a
  // parameter byte, a typed key does not.
  if (d == 'P' || d == 'X') {
    if (b.size() == 2) return settle ? Step{2, AltLetter(d)} : Step{};
    const auto e = static_cast<unsigned char>(b[2]);
    if (e >= 0x20 && e <= 0x3F) return {2, std::nullopt, false, true};
    return {2, AltLetter(d)};
  }
  if (IsLetter(d)) return {2, AltLetter(d)};
  if (d == 0x1B) {
    // ESC ESC [ ... is Alt with a cursor key (rxvt); Alt has no code there, so the key
    // stands. A doubled ESC on its own is the Esc key, then whatever follows.
    if (b.size() == 2) return settle ? Step{1, Key(KeyEsc)} : Step{};
    const auto e = static_cast<unsigned char>(b[2]);
    if (e == '[' || e == 'O') {
      Step inner = ParseEscape(b.substr(1), settle);
      if (inner.used == 0) return {};
      ++inner.used;
      return inner;
    }
    return {1, Key(KeyEsc)};
  }
  // Alt with a digit, punctuation or a control key: no PC code here.
  return {2, std::nullopt};
}

// Pre: b[0..start) is the introducer (ESC [ or 0x9B).
KeyDecoder::Step KeyDecoder::ParseCsi(std::string_view b, std::size_t start, bool settle) const {
  if (b.size() == start) return settle ? Step{start, std::nullopt} : Step{};
  // An X10 mouse report: CSI M and three bytes of any value.
  if (b[start] == 'M') {
    const std::size_t whole = start + 4;
    if (b.size() >= whole) return {whole, std::nullopt};
    return settle ? Step{b.size(), std::nullopt} : Step{};
  }
  // Linux console function keys: ESC [ [ A .. ESC [ [ E.
  if (b[start] == '[') {
    if (b.size() == start + 1) return settle ? Step{b.size(), std::nullopt} : Step{};
    const auto f = static_cast<unsigned char>(b[start + 1]);
    if (f >= 'A' && f <= 'E') return {start + 2, Key(FunctionKey(f - 'A' + 1))};
    return {start + 2, std::nullopt};
  }
  // The length limit holds however the bytes were split into reads.
  const std::size_t end = std::min(b.size(), kMaxSequence);
  std::size_t j = start;
  while (j < end && b[j] >= 0x30 && b[j] <= 0x3F) ++j;
  const std::size_t paramsEnd = j;
  // rxvt ends the "n ~" family with '$' (Shift) or '^' (Ctrl) instead of '~'.
  while (j < end && b[j] >= 0x20 && b[j] <= 0x2F && b[j] != '$') ++j;
  if (j == end) {
    if (j >= kMaxSequence) return {j, std::nullopt, true};
    if (settle) return {j, std::nullopt};
    return {};
  }
  const auto final = static_cast<unsigned char>(b[j]);
  if (!(final >= 0x40 && final <= 0x7E) && final != '$') {
    // Broken off by something else: drop what came so far, keep the new byte.
    return {j, std::nullopt};
  }
  const std::size_t used = j + 1;
  std::string_view params = b.substr(start, paramsEnd - start);
  if (paramsEnd != j) return {used, std::nullopt};  // intermediates: not a key
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) {
    return {used, std::nullopt};  // private sequences (mouse, reports)
  }
  // The first parameter is the key, the second its modifiers; of those the PC key set
  // keeps only Ctrl on Home and End.
  int first = 0;
  bool hasFirst = false;
  std::size_t k = 0;
  for (; k < params.size() && params[k] != ';' && params[k] != ':'; ++k) {
    const char ch = params[k];
    if (ch < '0' || ch > '9') return {used, std::nullopt};
    first = first * 10 + (ch - '0');
    hasFirst = true;
    if (first > 9999) return {used, std::nullopt};
  }
  // rxvt's '^' is Ctrl; xterm's modifier is 1 + a bit mask in which 4 is Ctrl.
  bool ctrl = final == '^';
  if (k < params.size() && params[k] == ';') {
    const int modifiers = ModifierParameter(params.substr(k + 1));
    ctrl = ctrl || (modifiers > 1 && ((modifiers - 1) & 4) != 0);
  }
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (!hasFirst) return {used, std::nullopt};
    if (auto key = TildeKey(first)) return {used, Key(WithCtrl(*key, ctrl))};
    return {used, std::nullopt};
  }
  if (final == 'Z') return {used, Key(KeyShiftTab)};
  if (hasFirst && first != 1) return {used, std::nullopt};
  if (auto key = LetterKey(final)) return {used, Key(WithCtrl(*key, ctrl))};
  return {used, std::nullopt};
}

// Pre: b[0..start) is the introducer (ESC O or 0x8F) and b has a byte after it.
KeyDecoder::Step KeyDecoder::ParseSs3(std::string_view b, std::size_t start, bool settle) const {
  const std::size_t end = std::min(b.size(), kMaxSequence);
  std::size_t j = start;
  // Old xterms put a modifier digit here (ESC O 5 A).
  while (j < end && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
  const int modifiers = ModifierParameter(b.substr(start, j - start));
  const bool ctrl = modifiers > 1 && ((modifiers - 1) & 4) != 0;
  if (j == end) {
    if (j >= kMaxSequence) return {j, std::nullopt, true};
    if (settle) return {j, std::nullopt};
    return {};
  }
  const auto final = static_cast<unsigned char>(b[j]);
  const std::size_t used = j + 1;
  if (auto key = LetterKey(final)) return {used, Key(WithCtrl(*key, ctrl))};
  // PuTTY's rxvt Home and End setting sends this for End; only keypad 7 in application
  // mode, which is never asked for, would send it otherwise.
  if (final == 'w') return {used, Key(KeyEnd)};
  // The keypad in application mode.
  if (final == 'M') return {used, Key(KeyEnter)};
  if (final >= 'p' && final <= 'y') return {used, Key(static_cast<KeyCode>('0' + (final - 'p')))};
  switch (final) {
    case 'j': return {used, Key('*')};
    case 'k': return {used, Key('+')};
    case 'l': return {used, Key(',')};
    case 'm': return {used, Key('-')};
    case 'n': return {used, Key('.')};
    case 'o': return {used, Key('/')};
    case 'X': return {used, Key('=')};
    default: break;
  }
  if (final < 0x20 || final == 0x7F) return {j, std::nullopt};  // broken off
  return {used, std::nullopt};
}

// Pre: b[0] >= 0x80.
KeyDecoder::Step KeyDecoder::ParseHighByte(std::string_view b, bool settle) const {
  const auto c = static_cast<unsigned char>(b[0]);
  auto meta = [c]() -> Step {
    const auto plain = static_cast<unsigned char>(c & 0x7F);
    if (IsLetter(plain)) return {1, AltLetter(plain)};
    return {1, std::nullopt};
  };
  if (!utf8_) {
    if (c == 0x9B) return ParseCsi(b, 1, settle);
    // 8-bit DCS, SOS, OSC, PM and APC.
    if (c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F) {
      if (b.size() == 1) return settle ? Step{1, std::nullopt} : Step{};
      return {1, std::nullopt, false, true};
    }
    if (c == 0x8F) {
      if (b.size() == 1) return settle ? Step{1, std::nullopt} : Step{};
      return ParseSs3(b, 1, settle);
    }
    return meta();
  }
  const Utf8Char decoded = DecodeUtf8Char(b);
  if (decoded.status == Utf8Char::Status::Invalid) return meta();  // an 8-bit meta key
  if (decoded.status == Utf8Char::Status::Incomplete) return settle ? meta() : Step{};
  const std::size_t length = decoded.length;
  const char32_t cp = decoded.ch;
  // Only characters beyond ASCII: a typed arrow glyph must not act as Esc or Ctrl-key.
  auto byte = UnicodeToCp437(cp);
  if (byte && *byte >= 0x80) return {length, Key(*byte)};
  return {length, std::nullopt};
}

}  // namespace taltu
