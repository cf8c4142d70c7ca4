#include "platform/terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace taltu {
namespace {

// tigetstr gives (char*)-1 for a name that is not a string capability.
const char* StringCap(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

struct NamedKey {
  const char* cap;
  KeyCode key;
};

constexpr NamedKey kTerminfoKeys[] = {
    {"kcuu1", KeyUp},   {"kcud1", KeyDown},   {"kcub1", KeyLeft}, {"kcuf1", KeyRight},
    {"khome", KeyHome}, {"kend", KeyEnd},     {"kpp", KeyPgUp},   {"knp", KeyPgDn},
    {"kich1", KeyIns},  {"kdch1", KeyDel},    {"kcbt", KeyShiftTab},
    {"kf1", ExtendedKey(ScanF1 + 0)}, {"kf2", ExtendedKey(ScanF1 + 1)},
    {"kf3", ExtendedKey(ScanF1 + 2)}, {"kf4", ExtendedKey(ScanF1 + 3)},
    {"kf5", ExtendedKey(ScanF1 + 4)}, {"kf6", ExtendedKey(ScanF1 + 5)},
    {"kf7", ExtendedKey(ScanF1 + 6)}, {"kf8", ExtendedKey(ScanF1 + 7)},
    {"kf9", ExtendedKey(ScanF1 + 8)}, {"kf10", ExtendedKey(ScanF1 + 9)},
    {"kf11", ExtendedKey(ScanF11)},   {"kf12", ExtendedKey(ScanF12)},
};

}  // namespace

std::string StripPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

TerminalCaps LoadTerminalCaps(const char* term) {
  TerminalCaps caps;
  if (term == nullptr || *term == '\0') return caps;
  int status = 0;
  // A private entry: whatever terminal ncurses had current is put back afterwards.
  TERMINAL* previous = cur_term;
  if (setupterm(term, -1, &status) != OK || status != 1) {
    set_curterm(previous);
    return caps;
  }
  caps.known = true;
  caps.colour = tigetnum("colors") >= 8;

  const char* acsc = StringCap("acsc");
  const char* smacs = StringCap("smacs");
  const char* rmacs = StringCap("rmacs");
  if (acsc != nullptr && smacs != nullptr && rmacs != nullptr) {
    caps.lineDrawingOn = StripPadding(smacs);
    caps.lineDrawingOff = StripPadding(rmacs);
    if (const char* enacs = StringCap("enacs")) caps.lineDrawingSetUp = StripPadding(enacs);
    for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
      const auto vt = static_cast<unsigned char>(p[0]);
      const auto sent = static_cast<unsigned char>(p[1]);
      // Only printable ASCII may be sent for a cell.
      if (vt < 128 && sent > 0x20 && sent < 0x7F) caps.lineDrawing[vt] = static_cast<char>(sent);
    }
  }
  if (const char* civis = StringCap("civis")) caps.cursorHide = StripPadding(civis);
  if (const char* cnorm = StringCap("cnorm")) caps.cursorShow = StripPadding(cnorm);
  if (const char* ss = StringCap("Ss")) {
    // DECSCUSR 1: blinking block, 3: blinking underline, as the PC's cursor blinks.
    caps.cursorBlock = StripPadding(tiparm(ss, 1));
    caps.cursorUnderline = StripPadding(tiparm(ss, 3));
    // Back to the user's own shape: DECSCUSR 0 gives the configured shape in most
    // terminals and in tmux, where the Se of xterm-like entries forces a steady block.
    // xterm itself takes 0 as a blinking block, and its cnorm, always sent after this,
    // stops the blinking: its default steady block again.
    const std::string reset = StripPadding(tiparm(ss, 0));
    const char* se = StringCap("Se");
    caps.cursorDefault = reset == "\x1b[0 q" || se == nullptr ? reset : StripPadding(se);
  }
  for (const NamedKey& named : kTerminfoKeys) {
    const char* seq = StringCap(named.cap);
    if (seq != nullptr && seq[0] == '\x1b' && seq[1] != '\0') {
      caps.keys.push_back({seq, named.key});
    }
  }
  del_curterm(cur_term);
  set_curterm(previous);
  return caps;
}

}  // namespace taltu
