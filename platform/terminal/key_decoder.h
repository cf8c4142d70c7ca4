// Turns what a terminal sends into PC keys. A pure state machine: bytes and the time
// since the last byte go in, keys come out; it never reads or sleeps.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"
#include "platform/terminal/terminal_caps.h"

namespace taltu {

class KeyDecoder {
 public:
  // How long an ESC (or an unfinished character) waits for the bytes that would complete
  // it before it counts as a key by itself.
  static constexpr std::chrono::milliseconds kEscDelay{40};

  // utf8: input characters are UTF-8 (otherwise a byte with bit 7 set is Alt+key, and
  // 0x9B / 0x8F are CSI / SS3). terminalKeys: the terminal type's own sequences, which
  // take precedence over the common forms.
  explicit KeyDecoder(bool utf8, std::vector<KeySequence> terminalKeys = {});

  void Feed(std::string_view bytes);
  // The next key, if the bytes fed so far make one. sinceLastByte is the time since the
  // most recent Feed; once it reaches kEscDelay a held-back prefix is settled (a lone
  // ESC is the Esc key). Sequences without a PC key are dropped silently.
  std::optional<KeyInput> Next(std::chrono::milliseconds sinceLastByte);
  // Bytes are held back waiting for more: call Next again after kEscDelay at the latest.
  bool Waiting() const { return !pending_.empty(); }

 private:
  struct Step {
    std::size_t used = 0;  // 0: the bytes so far may be the start of something longer
    std::optional<KeyInput> key;
    bool runaway = false;  // a sequence cut at its length limit: its rest is dropped too
    bool string = false;   // a control string begins: dropped up to its terminator
  };
  Step ParseOne(std::string_view b, bool settle) const;
  Step ParseEscape(std::string_view b, bool settle) const;
  Step ParseCsi(std::string_view b, std::size_t start, bool settle) const;
  Step ParseSs3(std::string_view b, std::size_t start, bool settle) const;
  Step ParseHighByte(std::string_view b, bool settle) const;

  bool utf8_;
  std::vector<KeySequence> terminalKeys_;
  std::string pending_;
  // Dropping the rest of a runaway sequence, up to and including its final byte, so
  // that none of it is typed however the terminal's bytes were split into reads.
  bool runaway_ = false;
  // Inside an OSC, DCS, APC, PM or SOS string (terminal replies): dropped up to BEL or ST.
  bool inString_ = false;
  // Drops string bytes; false when it must wait for the byte after a trailing ESC.
  bool SkipString(bool settle);
};

}  // namespace taltu
