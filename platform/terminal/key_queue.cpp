/*
 * Takes in terminal bytes without blocking, decodes them and queues the resulting keys, while
 * Break and the suspend key are pulled out as flags. TakeInAvailable does the reading and
 * decoding; Pop, TakeBreak and TakeSuspend hand out what it left. lastByte_ records when bytes
 * last arrived and drives both the settling of held-back bytes and the timeout that SettleTimeout
 * gives for poll.
 */
#include "platform/terminal/key_queue.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/keys.h"

namespace taltu {
namespace {

// A bound on one intake, so that a flood of input cannot keep the program from acting.
constexpr int kReadsAtOnce = 64;

}  // namespace

KeyQueue::KeyQueue(int inFd, bool utf8, std::vector<KeySequence> terminalKeys)
    : inFd_(inFd), utf8_(utf8), terminalKeys_(std::move(terminalKeys)), decoder_(utf8_, terminalKeys_) {}

void KeyQueue::ReadOnce() {
  char buffer[256];
  const ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    lastByte_ = Clock::now();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // End of input, or EIO from a terminal that has gone away.
    ended_ = true;
  }
}

void KeyQueue::TakeInAvailable(bool suspendKey) {
  for (int reads = 0; reads < kReadsAtOnce && !ended_; ++reads) {
    pollfd ahead{inFd_, POLLIN, 0};
    if (poll(&ahead, 1, 0) <= 0) break;
    if (ahead.revents & POLLNVAL) {
      ended_ = true;
      break;
    }
    if ((ahead.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
    ReadOnce();
  }
  // Measured after the reads, so an ESC that has just arrived shows about 0 ms and stays held back
  // until a later call.
  const auto sinceLastByte = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte_);
  while (auto key = decoder_.Next(sinceLastByte)) {
    if (key->kind == KeyInput::Kind::Break) {
      keys_.clear();
      break_ = true;
    } else if (suspendKey && key->kind == KeyInput::Kind::Key && key->key == KeyCtrlZ) {
      keys_.clear();
      suspend_ = true;
    } else {
      keys_.push_back(*key);
    }
  }
}

void KeyQueue::DropAll() {
  // Passing the full delay settles a held-back ESC now instead of after 40 ms.
  while (auto key = decoder_.Next(KeyDecoder::kEscDelay)) {
    if (key->kind == KeyInput::Kind::Break) break_ = true;
  }
  keys_.clear();
}

void KeyQueue::Reset() {
  keys_.clear();
  suspend_ = false;
  decoder_ = KeyDecoder(utf8_, terminalKeys_);
}

bool KeyQueue::TakeBreak() { return std::exchange(break_, false); }

bool KeyQueue::TakeSuspend() { return std::exchange(suspend_, false); }

std::optional<KeyInput> KeyQueue::Pop() {
  if (keys_.empty()) return std::nullopt;
  const KeyInput key = keys_.front();
  keys_.pop_front();
  return key;
}

int KeyQueue::SettleTimeout() const {
  if (!decoder_.Waiting()) return -1;
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte_);
  // 10 ms after the last byte this gives 31; after 50 ms it gives -9, raised to 1 because poll
  // takes a negative timeout as no limit.
  const int timeout = static_cast<int>((KeyDecoder::kEscDelay - since).count()) + 1;
  return timeout < 1 ? 1 : timeout;
}

}  // namespace taltu
