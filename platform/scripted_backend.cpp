/*
 * A console backend without a terminal: ReadKey serves a queue filled by the Feed functions, and
 * the output calls record what they were asked to do. Present and Finish ignore the screen they
 * are given; the Screen helpers read cells from ConScreenPeek instead. ExitCodeOf lets a caller
 * run code that ends the program and look at the result.
 */
#include "platform/scripted_backend.h"

#include "platform/process.h"

namespace taltu {

std::ostream& operator<<(std::ostream& os, const SoundEvent& e) {
  switch (e.kind) {
    case SoundEvent::Kind::ToneOn: return os << "ToneOn(" << e.value << ")";
    case SoundEvent::Kind::ToneOff: return os << "ToneOff";
    case SoundEvent::Kind::Pause: return os << "Pause(" << e.value << ")";
  }
  return os;
}

void ScriptedBackend::Feed(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) keys_.push_back({KeyInput::Kind::Key, k});
}

void ScriptedBackend::FeedText(std::string_view text) {
  // The cast keeps characters above 127 from becoming negative before they turn into key codes.
  for (char c : text) keys_.push_back({KeyInput::Kind::Key, static_cast<std::uint8_t>(c)});
}

void ScriptedBackend::FeedBreak() { keys_.push_back({KeyInput::Kind::Break, 0}); }

int ScriptedBackend::CountTones(std::uint16_t hertz, std::uint16_t milliseconds) const {
  int count = 0;
  // Adding to i, rather than subtracting from the size, keeps a list of fewer than two events from
  // wrapping around.
  for (std::size_t i = 0; i + 2 < sounds.size(); ++i) {
    // The three events must be adjacent: ToneOn(440), Pause(100), ToneOff is one tone of 440 and
    // 100, but a second Pause before the ToneOff makes it none.
    if (sounds[i] == SoundEvent{SoundEvent::Kind::ToneOn, hertz} &&
        sounds[i + 1] == SoundEvent{SoundEvent::Kind::Pause, milliseconds} &&
        sounds[i + 2].kind == SoundEvent::Kind::ToneOff) {
      ++count;
    }
  }
  return count;
}

bool ScriptedBackend::WriteLineModeText(std::string_view text) {
  lineOutput += text;
  return true;
}

void ScriptedBackend::EnterScreenMode() {
  if (refuseScreenMode) {
    // Thrown before screenMode is set, so a refused entry leaves the flag as it was.
    throw ProgramExit{1, "", "taltuchk: needs a terminal of at least 80 x 25 (scripted refusal)\n"};
  }
  screenMode = true;
}

void ScriptedBackend::Present(const ScreenMemory&, int column, int row, std::uint16_t cursorShape) {
  ++presents;
  presentedColumn = column;
  presentedRow = row;
  presentedShape = cursorShape;
}

KeyInput ScriptedBackend::ReadKey() {
  // Runs before the queue is looked at, so the hook can still feed the key being waited for.
  if (onKeyWait) onKeyWait();
  // A script that has run out reads as a hang-up instead of blocking.
  if (keys_.empty()) return {KeyInput::Kind::Hangup, 0};
  KeyInput k = keys_.front();
  keys_.pop_front();
  return k;
}

void ScriptedBackend::ToneOn(std::uint16_t hertz) { sounds.push_back({SoundEvent::Kind::ToneOn, hertz}); }
void ScriptedBackend::ToneOff() { sounds.push_back({SoundEvent::Kind::ToneOff, 0}); }
void ScriptedBackend::Pause(std::uint16_t milliseconds) {
  sounds.push_back({SoundEvent::Kind::Pause, milliseconds});
}

void ScriptedBackend::Finish(const ScreenMemory&) { finished = true; }

namespace {
const ScreenMemory& Screen() { return ConScreenPeek(); }
}  // namespace

std::uint8_t ScreenChar(int column, int row) {
  return Screen()[CellOffset(column, row)];
}

std::uint8_t ScreenAttr(int column, int row) {
  // The attribute is the byte right after the cell's character.
  return Screen()[CellOffset(column, row) + 1];
}

std::string ScreenText(int column, int row, int length) {
  std::string text;
  // Columns count from 1 and the text is cut at the right edge: on 80 columns, column 78 with
  // length 10 gives three characters.
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    text += static_cast<char>(ScreenChar(c, row));
  }
  return text;
}

std::string ScreenRowText(int row) { return ScreenText(1, row, kScreenColumns); }

std::string ScreenFrame() {
  std::string frame;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row > 1) frame += '\n';
    frame += ScreenRowText(row);
  }
  return frame;
}

// Gives the code of the ProgramExit that body throws, or -1 when body returns normally; other
// exceptions pass through. The report is copied only if a place for it is given.
int ExitCodeOf(const std::function<void()>& body, ProgramExit* report) {
  try {
    body();
  } catch (const ProgramExit& e) {
    if (report) *report = e;
    return e.code;
  }
  return -1;
}

}  // namespace taltu
