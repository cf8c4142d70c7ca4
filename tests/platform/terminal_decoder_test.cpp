// The key decoder on byte sequences: what terminals send, split anywhere, and the timing
// that tells a lone Esc from the start of a sequence.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "tests/platform/printable_bytes.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_caps.h"

namespace taltu {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kNow{0};
constexpr milliseconds kLater = KeyDecoder::kEscDelay;

std::string Name(const KeyInput& k) {
  switch (k.kind) {
    case KeyInput::Kind::Break: return "Break";
    case KeyInput::Kind::Hangup: return "Hangup";
    case KeyInput::Kind::Key: return KeyName(k.key);
  }
  return "?";
}

// Everything the bytes give, the held-back rest settled by the delay.
std::string Decode(KeyDecoder& decoder, std::string_view bytes, bool byteByByte = false) {
  std::string keys;
  auto drain = [&](milliseconds since) {
    while (auto k = decoder.Next(since)) keys += (keys.empty() ? "" : " ") + Name(*k);
  };
  if (byteByByte) {
    for (char ch : bytes) {
      decoder.Feed(std::string_view(&ch, 1));
      drain(kNow);
    }
  } else {
    decoder.Feed(bytes);
    drain(kNow);
  }
  drain(kLater);
  return keys;
}

std::string Decode(std::string_view bytes, bool utf8 = true, bool byteByByte = false) {
  KeyDecoder decoder(utf8);
  return Decode(decoder, bytes, byteByByte);
}

struct Case {
  const char* bytes;
  const char* keys;
};

const Case kCommonForms[] = {
    // Ordinary keys.
    {"a", "'a'"}, {"Z", "'Z'"}, {" ", "' '"}, {"\r", "Enter"}, {"\n", "Enter"}, {"\t", "Tab"},
    {"\x7f", "Backspace"}, {"\x08", "Backspace"}, {"\x03", "Break"}, {"\x01", "0x01"},
    {"\x13", "0x13"}, {std::string_view("\0", 1).data(), ""},
    // Cursor keys, CSI and SS3 alike, with and without modifiers.
    {"\x1b[A", "Up"}, {"\x1b[B", "Down"}, {"\x1b[C", "Right"}, {"\x1b[D", "Left"},
    {"\x1bOA", "Up"}, {"\x1bOB", "Down"}, {"\x1bOC", "Right"}, {"\x1bOD", "Left"},
    {"\x1b[1;5A", "Up"}, {"\x1b[1;2D", "Left"}, {"\x1bO5C", "Right"},
    {"\x1b[H", "Home"}, {"\x1b[F", "End"}, {"\x1bOH", "Home"}, {"\x1bOF", "End"},
    {"\x1b[1~", "Home"}, {"\x1b[4~", "End"}, {"\x1b[7~", "Home"}, {"\x1b[8~", "End"},
    {"\x1bOw", "End"},  // PuTTY with its rxvt Home and End (Home is ESC [ H)
    {"\x1b[2~", "Ins"}, {"\x1b[3~", "Del"}, {"\x1b[5~", "PgUp"}, {"\x1b[6~", "PgDn"},
    {"\x1b[5;5~", "PgUp"}, {"\x1b[3;2~", "Del"}, {"\x1b[6^", "PgDn"}, {"\x1b[2$", "Ins"},
    {"\x1b[Z", "Shift-Tab"}, {"\x1b[1;2Z", "Shift-Tab"},
    // Ctrl on Home and End (xterm, tmux, rxvt, old xterm) is a key of its own; Shift or
    // Alt alone is not, and Ctrl on other keys is dropped.
    {"\x1b[1;5H", "Ctrl-Home"}, {"\x1b[1;5F", "Ctrl-End"}, {"\x1b[1;5~", "Ctrl-Home"},
    {"\x1b[4;5~", "Ctrl-End"}, {"\x1b[7;5~", "Ctrl-Home"}, {"\x1b[8;5~", "Ctrl-End"},
    {"\x1b[7^", "Ctrl-Home"}, {"\x1b[8^", "Ctrl-End"}, {"\x1bO5H", "Ctrl-Home"},
    {"\x1bO5F", "Ctrl-End"}, {"\x1b[1;6H", "Ctrl-Home"}, {"\x1b[1;7F", "Ctrl-End"},
    {"\x1b[1;2H", "Home"}, {"\x1b[1;3F", "End"}, {"\x1b[4;2~", "End"}, {"\x1b[1;5D", "Left"},
    // Function keys: xterm, VT220, PuTTY, Linux console.
    {"\x1bOP", "F1"}, {"\x1bOQ", "F2"}, {"\x1bOR", "F3"}, {"\x1bOS", "F4"}, {"\x1b[1;2P", "F1"},
    {"\x1b[11~", "F1"}, {"\x1b[15~", "F5"}, {"\x1b[17~", "F6"}, {"\x1b[21~", "F10"},
    {"\x1b[23~", "F11"}, {"\x1b[24~", "F12"}, {"\x1b[[A", "F1"}, {"\x1b[[E", "F5"},
    // Alt+letter, either case, and 8-bit meta.
    {"\x1b" "f", "Alt-F"}, {"\x1b" "F", "Alt-F"}, {"\x1bl", "Alt-L"}, {"\x1bp", "Alt-P"},
    {"\x1bz", "Alt-Z"}, {"\xe6", "Alt-F"}, {"\xcc", "Alt-L"},
    // Lone Esc, Esc twice, and Alt with a cursor key.
    {"\x1b", "Esc"}, {"\x1b\x1b", "Esc Esc"}, {"\x1b\x1b[A", "Up"}, {"\x1bO", "Alt-O"},
    // UTF-8 to code page 437; no code page byte below 0x80 from UTF-8.
    {"\xc3\xa9", "0x82"}, {"\xe2\x95\x94", "0xC9"}, {"\xc2\xa0", "0xFF"}, {"\xce\xb2", "0xE1"},
    {"\xe2\x86\x90", ""}, {"\xe2\x98\xba", ""}, {"\xe4\xb8\xad", ""}, {"\xf0\x9f\x98\x80", ""},
    // Without a PC key: dropped whole, the keys around them kept.
    {"a\x1b[200~b", "'a' 'b'"}, {"\x1b[<0;10;5M" "x", "'x'"}, {"\x1b[I", ""}, {"\x1b" "1", ""},
    {"\x1b[99~q", "'q'"}, {"\x1b[1;5E", ""}, {"\x1b\r", ""},
    // Several keys in one read.
    {"ab\x1b[Bc\r", "'a' 'b' Down 'c' Enter"}, {"\x1b[A\x1b[A", "Up Up"},
};

TEST(TerminalKeyDecoder, CommonFormsInOneReadAndByteByByte) {
  for (const Case& c : kCommonForms) {
    const std::string bytes = c.bytes[0] == '\0' ? std::string(1, '\0') : std::string(c.bytes);
    EXPECT_EQ(Decode(bytes), c.keys) << "bytes " << Printable(bytes);
    EXPECT_EQ(Decode(bytes, true, true), c.keys) << "bytes one by one " << Printable(bytes);
  }
}

TEST(TerminalKeyDecoder, WithoutUtf8HighBytesAreMetaAndC1Introducers) {
  const Case cases[] = {
      {"\xe6", "Alt-F"}, {"\xc6", "Alt-F"}, {"\xe9", "Alt-I"}, {"\xb1", ""},
      {"\x9b" "A", "Up"}, {"\x9b" "6~", "PgDn"}, {"\x8fP", "F1"}, {"\xc3\xa9", "Alt-C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, false), c.keys) << "bytes " << Printable(c.bytes);
    EXPECT_EQ(Decode(c.bytes, false, true), c.keys) << "bytes one by one " << Printable(c.bytes);
  }
}

TEST(TerminalKeyDecoder, UnfinishedCharacterOrInvalidUtf8FallsBackToMeta) {
  // A UTF-8 lead byte whose character never comes is an 8-bit meta key.
  EXPECT_EQ(Decode("\xe6"), "Alt-F");
  EXPECT_EQ(Decode("\xe6" "x"), "Alt-F 'x'");
  EXPECT_EQ(Decode("\xc3" "a"), "Alt-C 'a'");
  // Overlong and surrogate forms are not characters.
  EXPECT_EQ(Decode("\xe0\x80\xaf"), "");
  EXPECT_EQ(Decode("\xed\xa0\x80"), "Alt-M");
}

TEST(TerminalKeyDecoder, LoneEscWaitsForTheDelayOnly) {
  KeyDecoder decoder(true);
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.Next(kNow));
  EXPECT_FALSE(decoder.Next(kLater - milliseconds(1)));
  EXPECT_TRUE(decoder.Waiting());
  auto key = decoder.Next(kLater);
  ASSERT_TRUE(key);
  EXPECT_EQ(Name(*key), "Esc");
  EXPECT_FALSE(decoder.Waiting());

  // A letter within the delay makes Alt+letter; after it, Esc and then the letter.
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.Next(milliseconds(10)));
  decoder.Feed("f");
  key = decoder.Next(kNow);
  ASSERT_TRUE(key);
  EXPECT_EQ(Name(*key), "Alt-F");

  decoder.Feed("\x1b");
  key = decoder.Next(kLater);
  ASSERT_TRUE(key);
  EXPECT_EQ(Name(*key), "Esc");
  decoder.Feed("f");
  key = decoder.Next(kNow);
  ASSERT_TRUE(key);
  EXPECT_EQ(Name(*key), "'f'");

  // A sequence cut short by the delay is dropped, and what follows decodes normally.
  EXPECT_EQ(Decode(decoder, "\x1b[1;"), "");
  EXPECT_EQ(Decode(decoder, "x"), "'x'");
  // A runaway sequence does not hold the keyboard forever.
  decoder.Feed("\x1b[" + std::string(40, '1'));
  EXPECT_FALSE(decoder.Next(kNow));
  EXPECT_FALSE(decoder.Waiting());
}

TEST(TerminalKeyDecoder, TerminalTypeSequencesComeFirst) {
  // The Linux console sends ESC Tab for Shift-Tab.
  KeyDecoder decoder(true, {{"\x1b\t", KeyShiftTab}, {"\x1b[G", KeyHome}});
  EXPECT_EQ(Decode(decoder, "\x1b\t"), "Shift-Tab");
  EXPECT_EQ(Decode(decoder, "\x1b[G"), "Home");
  EXPECT_EQ(Decode(decoder, "\x1b[A"), "Up");
  EXPECT_EQ(Decode(decoder, "\x1b"), "Esc");
}

// Replies a terminal sends on its own (colour queries, version and capability reports,
// mouse reports): never typing, however the reads split them.
TEST(TerminalKeyDecoder, TerminalRepliesAndMouseReportsAreDroppedWhole) {
  const std::string replies[] = {
      "\x1b]11;rgb:0000/0000/0000\x1b\\",   // OSC colour reply, ST
      "\x1b]10;rgb:ffff/ffff/ffff\x07",     // OSC, BEL
      "\x1b]52;c;SGVsbG8gMTIzNDU=\x07",     // OSC clipboard
      "\x1bP1$r0m\x1b\\",                    // DCS (DECRQSS reply)
      "\x1bP>|xterm(379)\x1b\\",             // DCS (version)
      "\x1bP1+r436f=323536\x1b\\",           // DCS (capability reply)
      "\x1b_Gi=1;OK\x1b\\",                  // APC
      "\x1b^private 12\x1b\\",               // PM
      "\x1bX1 start of string\x1b\\",        // SOS
      "\x1b[M !!",                          // X10 mouse: press at 1,1
      "\x1b[M#\xff\xfe",                    // X10 mouse: release, far coordinates
      "\x1b[<0;10;5M",                      // SGR mouse press
      "\x1b[<35;120;40m",                   // SGR mouse release
  };
  for (const std::string& reply : replies) {
    for (const char* after : {"7", "\x1b[6~", "\r"}) {
      const std::string expected = Decode(after);
      const std::string bytes = reply + after;
      EXPECT_EQ(Decode(bytes), expected) << "bytes " << Printable(bytes);
      EXPECT_EQ(Decode(bytes, true, true), expected) << "bytes one by one " << Printable(bytes);
      EXPECT_EQ(Decode(bytes, false, true), Decode(after, false)) << "8-bit, one by one " << Printable(bytes);
    }
    // A control string, once begun, is dropped even across a pause in the middle.
    if (reply[1] == '[') continue;
    for (std::size_t cut = 3; cut + 2 <= reply.size(); ++cut) {
      KeyDecoder decoder(true);
      const std::string first = Decode(decoder, reply.substr(0, cut));
      EXPECT_EQ(first + Decode(decoder, reply.substr(cut) + "5"), "'5'")
          << "cut at " << cut << " of " << Printable(reply);
    }
  }
}

TEST(TerminalKeyDecoder, StringIntroducersTypedAloneAndBrokenStrings) {
  const Case cases[] = {
      // Alt-P and Alt-X stay keys: alone, or followed by something that is not a parameter.
      {"\x1bP", "Alt-P"}, {"\x1bPa", "Alt-P 'a'"}, {"\x1bX", "Alt-X"}, {"\x1bP\x1b[6~", "Alt-P PgDn"},
      // Alt-] and the others alone have no PC code and start nothing.
      {"\x1b]", ""}, {"\x1b_", ""}, {"\x1b^", ""},
      // A string broken off by another sequence: the sequence counts.
      {"\x1b]11;rgb:00\x1b[6~", "PgDn"}, {"\x1b]11;rgb\x1b", "Esc"},
      // CAN and SUB cancel a string.
      {"\x1b]11;x\x18" "7", "'7'"}, {"\x1bP1$\x1a" "7", "'7'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << "bytes " << Printable(c.bytes);
    EXPECT_EQ(Decode(c.bytes, true, true), c.keys) << "bytes one by one " << Printable(c.bytes);
  }
  // Without UTF-8: the 8-bit introducers and ST.
  EXPECT_EQ(Decode("\x9d" "11;rgb:0/0/0\x9c" "7", false), "'7'");
  EXPECT_EQ(Decode("\x90" "1$r0m\x9c" "7", false, true), "'7'");
}

TEST(TerminalCaps, ReadFromTerminfo) {
  const TerminalCaps xterm = LoadTerminalCaps("xterm-256color");
  ASSERT_TRUE(xterm.known) << "terminfo entry xterm-256color missing on this machine";
  EXPECT_TRUE(xterm.colour);
  EXPECT_EQ(Printable(xterm.cursorBlock), "\\e[1 q");
  EXPECT_EQ(Printable(xterm.cursorUnderline), "\\e[3 q");
  // The end puts back the user's configured shape (DECSCUSR 0), not the entry's Se,
  // which would leave a steady block in place of the user's bar or underline.
  EXPECT_EQ(Printable(xterm.cursorDefault), "\\e[0 q");
  EXPECT_EQ(Printable(LoadTerminalCaps("tmux-256color").cursorDefault), "\\e[0 q");
  EXPECT_EQ(Printable(xterm.lineDrawingOn), "\\e(0");
  EXPECT_EQ(xterm.lineDrawing['q'], 'q');
  bool hasHome = false;
  for (const KeySequence& k : xterm.keys) hasHome |= (k.bytes == "\x1bOH" && k.key == KeyHome);
  EXPECT_TRUE(hasHome);

  const TerminalCaps screen = LoadTerminalCaps("screen-256color");
  EXPECT_TRUE(screen.known);
  EXPECT_EQ(screen.cursorBlock, "") << "screen has no cursor shapes";

  const TerminalCaps vt100 = LoadTerminalCaps("vt100");
  EXPECT_TRUE(vt100.known);
  EXPECT_FALSE(vt100.colour);
  EXPECT_EQ(Printable(vt100.lineDrawingOn), "\\xe") << "padding removed";

  const TerminalCaps linux = LoadTerminalCaps("linux");
  bool hasBacktab = false;
  for (const KeySequence& k : linux.keys) hasBacktab |= (k.bytes == "\x1b\t" && k.key == KeyShiftTab);
  EXPECT_TRUE(hasBacktab);

  for (const char* term : {"no-such-terminal-type", "", static_cast<const char*>(nullptr)}) {
    const TerminalCaps unknown = LoadTerminalCaps(term);
    EXPECT_FALSE(unknown.known);
    EXPECT_TRUE(unknown.colour);
    EXPECT_EQ(unknown.cursorBlock, "");
  }
  EXPECT_EQ(StripPadding("\x1b(0$<2>x$<5/>"), "\x1b(0x");
}

}  // namespace
}  // namespace taltu
