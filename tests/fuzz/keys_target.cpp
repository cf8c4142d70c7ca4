// The key decoder on arbitrary byte streams. Input: one options byte (bit 0 UTF-8,
// bit 1 with an xterm-like terminal's own key sequences), then chunks of
// [header: low 4 bits length, high 4 bits the time since the previous chunk in steps
// of 5 ms, 15 meaning the Esc delay or more][bytes].
// Every key it gives is a PC key the program can receive, every call makes progress,
// nothing stays held back once the Esc delay has passed, and without pauses the keys do
// not depend on how the bytes were split into reads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using std::chrono::milliseconds;
using taltu::KeyDecoder;
using taltu::KeyInput;
using taltu::fuzz::Require;

bool IsDeliverable(const KeyInput& k) {
  if (k.kind == KeyInput::Kind::Break) return k.key == 0;
  if (k.kind != KeyInput::Kind::Key) return false;
  // Ordinary keys are 1-255 (0 would read as the start of an extended key).
  if (k.key >= 1 && k.key <= 255) return true;
  if (k.key < 256) return false;
  const int scan = k.key - 256;
  if (scan >= taltu::ScanF1 && scan < taltu::ScanF1 + 10) return true;
  if (scan == taltu::ScanF11 || scan == taltu::ScanF12) return true;
  for (std::uint8_t s : taltu::kAltLetterScan) {
    if (scan == s) return true;
  }
  switch (k.key) {
    case taltu::KeyShiftTab: case taltu::KeyHome: case taltu::KeyUp: case taltu::KeyPgUp:
    case taltu::KeyLeft: case taltu::KeyRight: case taltu::KeyEnd: case taltu::KeyDown:
    case taltu::KeyPgDn: case taltu::KeyIns: case taltu::KeyDel:
      return true;
    default:
      return false;
  }
}

std::vector<taltu::KeySequence> XtermLikeKeys() {
  return {{"\x1bOA", taltu::KeyUp},      {"\x1bOB", taltu::KeyDown}, {"\x1bOH", taltu::KeyHome},
          {"\x1b[3~", taltu::KeyDel},    {"\x1b[5~", taltu::KeyPgUp}, {"\x1b[6~", taltu::KeyPgDn},
          {"\x1b[1;2P", taltu::ExtendedKey(taltu::ScanF1)}};
}

struct Chunk {
  std::string bytes;
  milliseconds before{0};
};

// Drains every key the decoder gives now; each one must take at least one byte.
void Drain(KeyDecoder& decoder, milliseconds since, std::size_t& budget, std::vector<KeyInput>& keys) {
  while (auto key = decoder.Next(since)) {
    Require(budget > 0, "more keys than bytes fed");
    --budget;
    Require(IsDeliverable(*key), "undeliverable key " + std::to_string(key->key));
    keys.push_back(*key);
  }
}

std::vector<KeyInput> Decode(bool utf8, bool terminalKeys, const std::vector<Chunk>& chunks, bool withPauses) {
  KeyDecoder decoder(utf8, terminalKeys ? XtermLikeKeys() : std::vector<taltu::KeySequence>{});
  std::vector<KeyInput> keys;
  std::size_t budget = 0;
  for (const Chunk& chunk : chunks) {
    if (withPauses && chunk.before.count() > 0) Drain(decoder, chunk.before, budget, keys);
    decoder.Feed(chunk.bytes);
    budget += chunk.bytes.size();
    Drain(decoder, milliseconds(0), budget, keys);
  }
  Drain(decoder, KeyDecoder::kEscDelay, budget, keys);
  Require(!decoder.Waiting(), "bytes still held back after the Esc delay");
  return keys;
}

bool SameKeys(const std::vector<KeyInput>& a, const std::vector<KeyInput>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].key != b[i].key) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const bool terminalKeys = (data[0] & 2) != 0;
  std::vector<Chunk> chunks;
  std::string all;
  bool paused = false;
  for (std::size_t pos = 1; pos < size;) {
    const std::uint8_t header = data[pos++];
    Chunk chunk;
    const int step = header >> 4;
    chunk.before = step == 15 ? KeyDecoder::kEscDelay : milliseconds(5 * step);
    paused = paused || (step != 0 && !chunks.empty());
    for (std::size_t n = header & 0x0F; n > 0 && pos < size; --n) chunk.bytes += static_cast<char>(data[pos++]);
    all += chunk.bytes;
    chunks.push_back(std::move(chunk));
  }

  const std::vector<KeyInput> timed = Decode(utf8, terminalKeys, chunks, true);
  const std::vector<KeyInput> whole = Decode(utf8, terminalKeys, {{all, milliseconds(0)}}, false);
  if (!paused) Require(SameKeys(timed, whole), "the keys depend on how the bytes were split");
  std::vector<Chunk> single;
  for (char c : all) single.push_back({std::string(1, c), milliseconds(0)});
  Require(SameKeys(Decode(utf8, terminalKeys, single, false), whole), "byte-by-byte reads give other keys");
  return 0;
}
