// A small program over the platform layer alone, for end-to-end tests of the terminal:
// it draws a screen with box characters, colours and awkward glyphs, then shows every
// key it reads by name ("Key #3: Up") until F10 (normal end), Ctrl-C or a hang-up.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/terminal/terminal_backend.h"

namespace {

using namespace taltu;

void Put(ScreenMemory& screen, int column, int row, std::uint8_t ch, std::uint8_t attr) {
  const std::size_t i = CellOffset(column, row);
  screen[i] = ch;
  screen[i + 1] = attr;
}

void PutText(ScreenMemory& screen, int column, int row, std::string_view text, std::uint8_t attr) {
  for (char ch : text) Put(screen, column++, row, static_cast<std::uint8_t>(ch), attr);
}

void DrawProbeScreen() {
  ConSetFore(7);
  ConSetBack(0);
  ConClearRegion();
  ScreenMemory& screen = ConScreen();
  // A double-line box in white on blue.
  Put(screen, 1, 1, 0xC9, 0x1F);
  Put(screen, 32, 1, 0xBB, 0x1F);
  Put(screen, 1, 3, 0xC8, 0x1F);
  Put(screen, 32, 3, 0xBC, 0x1F);
  for (int c = 2; c < 32; ++c) {
    Put(screen, c, 1, 0xCD, 0x1F);
    Put(screen, c, 3, 0xCD, 0x1F);
    Put(screen, c, 2, ' ', 0x1F);
  }
  Put(screen, 1, 2, 0xBA, 0x1F);
  Put(screen, 32, 2, 0xBA, 0x1F);
  PutText(screen, 3, 2, "Console probe", 0x1E);
  PutText(screen, 1, 5, "Colours:", 0x07);
  for (int i = 0; i < 16; ++i) Put(screen, 14 + i, 5, static_cast<std::uint8_t>("0123456789ABCDEF"[i]), static_cast<std::uint8_t>(i));
  PutText(screen, 1, 6, "Backgrounds:", 0x07);
  for (int i = 0; i < 8; ++i) Put(screen, 14 + i, 6, static_cast<std::uint8_t>('0' + i), static_cast<std::uint8_t>(i << 4 | 0x0F));
  PutText(screen, 1, 7, "Blink:", 0x07);
  PutText(screen, 14, 7, "blinking", 0x8E);
  // Bytes that would be control characters if sent as they are.
  PutText(screen, 1, 8, "Glyphs:", 0x07);
  const std::uint8_t glyphs[] = {0x1B, 0x9B, 0x07, 0x00, 0x7F, 0x01, 0x0D, 0x0A};
  for (std::size_t i = 0; i < sizeof glyphs; ++i) Put(screen, 14 + static_cast<int>(i), 8, glyphs[i], 0x07);
  PutText(screen, 1, 24, " F10 ends the probe ", 0x70);
  // The bottom-right cell: drawing it must not scroll the screen.
  Put(screen, 80, 25, '*', 0x07);
}

void ShowState(int count, KeyCode key, bool insert) {
  ConMoveTo(1, 10);
  ConWrite(std::string("Insert: ") + (insert ? "on " : "off"));
  ConMoveTo(1, 12);
  std::string line = count == 0 ? std::string("Ready") : "Key #" + std::to_string(count) + ": " + KeyName(key);
  line.resize(40, ' ');
  ConWrite(line);
  // The cursor shows the insert state, as the editor does.
  ConSetCursorStyle(insert ? CursorStyle::Insert : CursorStyle::Normal);
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  const auto backend = MakeTerminalBackend(0, 1, std::getenv("TERM"), LocaleIsUtf8());
  int code = 0;
  std::string out, err;
  try {
    ConInit(*backend);
    DrawProbeScreen();
    int count = 0;
    bool insert = false;  // flipped by Ins, as in the field editor
    ShowState(count, 0, insert);
    for (;;) {
      const KeyCode key = ConReadKey();
      if (key == ExtendedKey(ScanF1 + 9)) break;  // F10
      if (key == KeyIns) insert = !insert;
      ShowState(++count, key, insert);
    }
    ConMoveTo(1, 14);
    ConWriteLine("Probe ends");
  } catch (const ProgramExit& e) {
    code = e.code;
    out = e.stdoutReport;
    err = e.stderrReport;
  }
  ConFinish();
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  std::printf("probe exit %d\n", code);
  return code;
}
