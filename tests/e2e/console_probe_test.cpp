// The terminal backend in a real terminal: the console probe run in tmux.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tmux_driver.h"

namespace taltu::e2e {
namespace {

// Splits a capture into rows, so that lines[n] is PC row n + 1. Blank rows inside are kept, and
// text after the last newline counts only if there is some: "a\n\nb\n" gives "a", "" and "b", with
// no empty fourth row.
std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::string line;
  for (char ch : screen) {
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(ch);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The fixture keeps no session of its own: each test holds the one Start gives it, so no two tests
// share a screen or a key count.
class ConsoleProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so the tests need no check of their
    // own.
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // The session comes back even when the program did not start, so callers check Started() before
  // anything else.
  std::unique_ptr<TmuxSession> Start(TmuxSession::Options options = {}) {
    auto s = std::make_unique<TmuxSession>(std::vector<std::string>{CONSOLE_PROBE_PATH}, options);
    return s;
  }
  // Sends keys and waits for the probe to show the count-th key by name.
  static void ExpectKey(TmuxSession& s, int& count, const std::vector<std::string>& keys, const std::string& name) {
    // A failed ASSERT leaves only this helper. A caller that goes on to send more keys has to ask
    // HasFatalFailure() itself.
    ASSERT_TRUE(s.SendKeys(keys));
    // The number tells a repeated key from the one before it, and the newline closes the name:
    // "Key #19: F1\n" is not found in "Key #19: F12\n". The count goes up even if the wait then
    // fails.
    const std::string want = "Key #" + std::to_string(++count) + ": " + name + "\n";
    ASSERT_TRUE(s.WaitForText(want)) << "after sending " << ::testing::PrintToString(keys) << " expected \""
                                     << want << "\"; screen:\n" << s.Capture();
  }
};

TEST_F(ConsoleProbe, ScreenAsDrawn) {
  auto s = Start();
  ASSERT_TRUE(s->Started()) << s->Error();
  // The probe writes "Ready" after it has drawn everything else, so the whole screen is there once
  // this text shows.
  ASSERT_TRUE(s->WaitForText("Ready")) << s->Capture();
  const std::vector<std::string> lines = Lines(s->Capture());
  ASSERT_EQ(lines.size(), 25u) << s->Capture();
  std::string top = "╔", bottom = "╚";
  // The corners stand in columns 1 and 32, which leaves 30 bars, columns 2 to 31.
  for (int i = 0; i < 30; ++i) {
    top += "═";
    bottom += "═";
  }
  EXPECT_EQ(lines[0], top + "╗") << "box drawn, and not scrolled away by the bottom-right cell";
  EXPECT_EQ(lines[1], "║ Console probe                ║");
  EXPECT_EQ(lines[2], bottom + "╝");
  EXPECT_EQ(lines[4], "Colours:     0123456789ABCDEF");
  // Control bytes of the screen are shown as their PC glyphs.
  EXPECT_EQ(lines[7], "Glyphs:      ←¢• ⌂☺♪◙");
  // size() counts bytes. This row is plain ASCII, 79 blanks and the '*', so bytes and columns
  // agree; in a row with box characters they would not.
  EXPECT_EQ(lines[24].size(), 80u);
  EXPECT_EQ(lines[24].back(), '*');

  const std::string coloured = s->Capture(true);
  // PC attributes and SGR codes number the colours differently: PC blue is 1 and red 4, SGR blue
  // is 34 and red 31. So 0x1F on the box must give 44 and 97, 0x1E on its text 93, and the blink
  // bit of 0x8E gives 5.
  for (const char* sgr : {"\x1b[44m", "\x1b[97m", "\x1b[93m", "\x1b[34m", "\x1b[31m", "\x1b[33m", "\x1b[90m",
                          "\x1b[41m", "\x1b[47m", "\x1b[5m"}) {
    // sgr + 1 steps over the ESC, so the message shows "[44m" as text.
    EXPECT_NE(coloured.find(sgr), std::string::npos) << "no " << sgr + 1 << " in\n" << coloured;
  }
}

TEST_F(ConsoleProbe, WithoutUtf8TheLineDrawingSetDrawsTheBox) {
  TmuxSession::Options options;
  // With this locale the probe's codeset test fails, and the backend is made without UTF-8.
  options.locale = "C";
  auto s = Start(options);
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Console probe")) << s->Capture();
  // capture-pane gives line-drawing cells as their VT100 letters, shifted out (SO) with -e.
  const std::vector<std::string> lines = Lines(s->Capture());
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "l" + std::string(30, 'q') + "k") << s->Capture();
  EXPECT_EQ(lines[1], "x Console probe                x") << s->Capture();
  const std::string coded = s->Capture(true);
  // The escape ends at 0e because 'l' is no hex digit: this is SO followed by the corner's letter.
  EXPECT_NE(coded.find("\x0el" + std::string(30, 'q') + "k"), std::string::npos) << coded;
  // One character for each of the probe's eight bytes, in order: 0x1B is '<', 0x9B 'c', 0x00 a
  // blank, 0x0A '#'.
  EXPECT_EQ(lines[7], "Glyphs:      <c. ^@d#") << "ASCII look-alikes, no control bytes";
}

TEST_F(ConsoleProbe, MonochromeTerminalGetsNoColours) {
  TmuxSession::Options options;
  options.term = "vt100";
  auto s = Start(options);
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Console probe")) << s->Capture();
  const std::string coloured = s->Capture(true);
  for (const char* sgr : {"\x1b[44m", "\x1b[97m", "\x1b[34m"}) {
    EXPECT_EQ(coloured.find(sgr), std::string::npos) << "colour " << sgr + 1 << " on a monochrome terminal";
  }
  // The probe's light background is attribute 0x70, on the F10 row, and 7 in the row of
  // backgrounds.
  EXPECT_NE(coloured.find("\x1b[7m"), std::string::npos) << "reverse video for light backgrounds:\n" << coloured;
  EXPECT_NE(coloured.find("\x1b[1m"), std::string::npos) << "bold for bright text:\n" << coloured;
}

TEST_F(ConsoleProbe, EveryKeyOfTheApplication) {
  auto s = Start();
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Ready")) << s->Capture();
  struct Case {
    std::vector<std::string> keys;
    const char* name;
  };
  // F10 and Ctrl-C are not in the table, as they end the probe. "Escape" and "f" sent in one call
  // must read as Alt-F, while the lone "Escape" at the end must read as Esc.
  const Case cases[] = {
      {{"Enter"}, "Enter"},    {{"Tab"}, "Tab"},       {{"BTab"}, "Shift-Tab"}, {{"Up"}, "Up"},
      {{"Down"}, "Down"},      {{"PPage"}, "PgUp"},    {{"NPage"}, "PgDn"},     {{"Home"}, "Home"},
      {{"End"}, "End"},        {{"Left"}, "Left"},     {{"Right"}, "Right"},    {{"DC"}, "Del"},
      {{"BSpace"}, "Backspace"}, {{"M-f"}, "Alt-F"},   {{"M-l"}, "Alt-L"},      {{"M-p"}, "Alt-P"},
      {{"M-F"}, "Alt-F"},      {{"Escape", "f"}, "Alt-F"}, {{"F1"}, "F1"},      {{"F5"}, "F5"},
      {{"F12"}, "F12"},        {{"a"}, "'a'"},         {{"Z"}, "'Z'"},          {{"7"}, "'7'"},
      {{"Space"}, "' '"},      {{"C-a"}, "0x01"},      {{"Escape"}, "Esc"},
  };
  int count = 0;
  for (const Case& c : cases) {
    ExpectKey(*s, count, c.keys, c.name);
    if (HasFatalFailure()) return;  // the count is off from here on
  }
  // Insert is delivered and toggles the insert flag.
  ExpectKey(*s, count, {"IC"}, "Ins");
  EXPECT_TRUE(s->WaitForText("Insert: on")) << s->Capture();
  ExpectKey(*s, count, {"IC"}, "Ins");
  EXPECT_TRUE(s->WaitForText("Insert: off")) << s->Capture();
  // Typed non-ASCII text arrives as its code page 437 byte.
  ASSERT_TRUE(s->SendText("é"));
  // The empty list adds no key: this only counts and awaits the é sent above, whose two UTF-8
  // bytes must make a single key.
  ExpectKey(*s, count, {}, "0x82");
}

TEST_F(ConsoleProbe, LoneEscThenALetterIsTwoKeys) {
  auto s = Start();
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Ready")) << s->Capture();
  int count = 0;
  // ExpectKey returns only once Esc is on the screen, so the letter comes too late to be joined to
  // it as Alt-F.
  ExpectKey(*s, count, {"Escape"}, "Esc");
  ExpectKey(*s, count, {"f"}, "'f'");
}

// Where the report stands after the end: the final screen stays, and as its last row is
// drawn (the bottom-right '*'), the terminal's cursor goes to a new row below it.
void ExpectReportBelowTheScreen(const std::string& screen, const std::string& report, const std::string& lineWith) {
  const std::vector<std::string> lines = Lines(screen);
  // One past the end stands for "no star found", which the ASSERT below then catches before any
  // row is indexed.
  std::size_t star = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() == 80 && lines[i].back() == '*') star = i;
  }
  ASSERT_LT(star + 1, lines.size()) << screen;
  EXPECT_EQ(lines[star + 1], report) << screen;
  // The rows above are the PC screen as it was: 13 rows up is PC row 12.
  ASSERT_GE(star, 13u) << screen;
  EXPECT_EQ(lines[star - 13], lineWith) << screen;
}

TEST_F(ConsoleProbe, CtrlCIsCtrlBreak) {
  auto s = Start();
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Ready")) << s->Capture();
  ASSERT_TRUE(s->SendKeys({"C-c"}));
  // The code comes from the ProgramExit that main catches; the normal way out of the loop would
  // give 0.
  EXPECT_EQ(s->WaitForExit(), 255);
  ASSERT_TRUE(s->WaitForText("probe exit 255")) << s->Capture();
  // The screen stays as it stood: no ^C at the cursor after "Ready".
  ExpectReportBelowTheScreen(s->Capture(), "probe exit 255", "Ready");
}

TEST_F(ConsoleProbe, NormalEndLeavesTheScreenAndTheReportBelowIt) {
  auto s = Start();
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Ready")) << s->Capture();
  ASSERT_TRUE(s->SendKeys({"F10"}));
  EXPECT_EQ(s->WaitForExit(), 0);
  ASSERT_TRUE(s->WaitForText("probe exit 0")) << s->Capture();
  // Row 12 still says "Ready" because F10 leaves the loop before ShowState could count it as a
  // key.
  ExpectReportBelowTheScreen(s->Capture(), "probe exit 0", "Ready");
  EXPECT_NE(s->Capture().find("Probe ends"), std::string::npos);
}

TEST_F(ConsoleProbe, TooSmallTerminalIsRefusedOnStderr) {
  TmuxSession::Options options;
  options.columns = 60;
  options.rows = 20;
  // Kept apart from the pane, the message can be compared whole, without wrapping at 60 columns.
  options.stderrToFile = true;
  auto s = Start(options);
  ASSERT_TRUE(s->Started()) << s->Error();
  EXPECT_EQ(s->WaitForExit(), 1);
  EXPECT_EQ(s->Stderr(), "taltuchk: the screen needs a terminal of at least 80 x 25, but this one is 60 x 20\n");
  const std::string screen = s->Capture();
  EXPECT_EQ(screen.find("Console probe"), std::string::npos) << "nothing drawn:\n" << screen;
}

TEST_F(ConsoleProbe, KillingTheSessionEndsTheProgramPromptly) {
  auto s = Start();
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Ready")) << s->Capture();
  ASSERT_GT(s->Pid(), 0);
  // Seen alive before the kill, the program can't pass the check below merely by never having run.
  ASSERT_TRUE(s->ProgramAlive());
  ASSERT_TRUE(s->KillSession());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (s->ProgramAlive() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(s->ProgramAlive()) << "the program outlived its terminal by a second";
}

TEST_F(ConsoleProbe, ResizeRepaintsTheScreen) {
  auto s = Start();
  ASSERT_TRUE(s->Started()) << s->Error();
  ASSERT_TRUE(s->WaitForText("Ready")) << s->Capture();
  ASSERT_TRUE(s->Resize(100, 30));
  int count = 0;
  // The key is answered after the resize, which also shows that input still works in the new size.
  ExpectKey(*s, count, {"Down"}, "Down");
  const std::vector<std::string> lines = Lines(s->Capture());
  ASSERT_GE(lines.size(), 25u) << s->Capture();
  EXPECT_EQ(lines[1], "║ Console probe                ║") << s->Capture();
  // The '*' stays in column 80 of the 100: the PC screen is repainted, not stretched.
  EXPECT_EQ(lines[24].size(), 80u) << s->Capture();
}

}  // namespace
}  // namespace taltu::e2e
