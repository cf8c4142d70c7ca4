#include "platform/progress_line.h"

#include <unistd.h>

#include <cerrno>

namespace taltu {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRedrawEvery{100};
constexpr std::size_t kBarWidth = 30;

// Best effort: the progress line is no result, and a terminal that refuses it (gone,
// full) must not end a run of changes half-way.
void WriteQuietly(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string ProgressText(std::size_t done, std::size_t total, std::chrono::nanoseconds elapsed, std::size_t width) {
  const std::size_t filled = total == 0 ? width : done * width / total;
  std::string text = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
  text += std::to_string(done) + "/" + std::to_string(total) + " users";
  const double seconds = std::chrono::duration<double>(elapsed).count();
  if (seconds > 0) text += ", " + std::to_string(static_cast<long long>(static_cast<double>(done) / seconds)) + "/s";
  return text;
}

ProgressLine::ProgressLine(std::size_t total, int fd, std::chrono::milliseconds quietFor)
    : total_(total), fd_(fd), terminal_(::isatty(fd) == 1), quietFor_(quietFor), start_(Clock::now()) {}

void ProgressLine::Update(std::size_t done) {
  if (!terminal_) return;
  const auto now = Clock::now();
  if (now - start_ < quietFor_ || now - lastDrawn_ < kRedrawEvery) return;
  Draw(done, now);
}

void ProgressLine::Draw(std::size_t done, Clock::time_point now) {
  lastDrawn_ = now;
  shown_ = true;
  // Carriage return, the line, and the rest of the old one erased.
  WriteQuietly(fd_, "\r" + ProgressText(done, total_, now - start_, kBarWidth) + "\033[K");
}

void ProgressLine::Finish() {
  if (!shown_) return;
  shown_ = false;
  WriteQuietly(fd_, "\r\033[K");
}

}  // namespace taltu
