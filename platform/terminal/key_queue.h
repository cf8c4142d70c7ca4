// The keys that have arrived from the terminal and are not yet given out: everything
// readable is taken in and decoded ahead, so that Ctrl-C can act before the keys queued
// in front of it and a refusal can drop what was typed ahead of it.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "platform/console_backend.h"
#include "platform/terminal/key_decoder.h"

namespace taltu {

class KeyQueue {
 public:
  KeyQueue(int inFd, bool utf8, std::vector<KeySequence> terminalKeys);

  // Reads what is there now, without waiting, and decodes it. Ctrl-C drops the keys
  // ahead of it and is kept for TakeBreak. Ctrl-Z, when suspendKey is set, drops them
  // too and is kept for TakeSuspend.
  void TakeInAvailable(bool suspendKey);
  // Drops every key taken in so far, a held-back lone Esc included (a Ctrl-C stays).
  void DropAll();
  // Drops everything, held-back bytes too: what follows is new.
  void Reset();

  bool TakeBreak();
  bool TakeSuspend();
  std::optional<KeyInput> Pop();
  bool Empty() const { return keys_.empty(); }
  // End of input or a failed read.
  bool Ended() const { return ended_; }
  // The poll timeout (ms) until held-back bytes settle; -1 when none are held back.
  int SettleTimeout() const;

 private:
  using Clock = std::chrono::steady_clock;
  void ReadOnce();

  int inFd_;
  bool utf8_;
  std::vector<KeySequence> terminalKeys_;
  KeyDecoder decoder_;
  std::deque<KeyInput> keys_;
  bool break_ = false;
  bool suspend_ = false;
  bool ended_ = false;
  Clock::time_point lastByte_ = Clock::now();
};

}  // namespace taltu
