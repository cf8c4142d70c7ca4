/*
 * Stands in for the real console in tests: queued keys are handed out one by one, and output calls
 * are recorded in public fields that the test reads. The feeding methods append to the queue that
 * ReadKey drains. Sounds go into one ordered list, in which CountTones looks for finished tones.
 */
#include "tests/support/scripted_backend.h"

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
  // The cast keeps bytes from 0x80 up positive where char is signed.
  for (char c : text) keys_.push_back({KeyInput::Kind::Key, static_cast<std::uint8_t>(c)});
}

void ScriptedBackend::FeedBreak() { keys_.push_back({KeyInput::Kind::Break, 0}); }

int ScriptedBackend::CountTones(std::uint16_t hertz, std::uint16_t milliseconds) const {
  int count = 0;
  // Written as i + 2 because size() - 2 would wrap around for fewer than two events.
  for (std::size_t i = 0; i + 2 < sounds.size(); ++i) {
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
    // Thrown before screenMode is set, so it stays false after a refusal.
    throw ProgramExit{1, "", "taltuchk: needs a terminal of at least 80 x 25 (scripted refusal)\n"};
  }
  screenMode = true;
}

void ScriptedBackend::Present(const ScreenMemory&, int column, int row, CursorStyle cursor) {
  ++presents;
  presentedColumn = column;
  presentedRow = row;
  presentedCursor = cursor;
}

KeyInput ScriptedBackend::ReadKey() {
  // Runs before the empty check, so keys fed by the callback are delivered by this same call.
  if (onKeyWait) onKeyWait();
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

}  // namespace taltu
