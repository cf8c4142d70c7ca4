// The progress of a long run of changes, on standard error while it is a terminal: one
// line redrawn in place ("[#####.....] 1234/65535 users, 5678/s"), shown only once the
// run has taken more than 2 s and cleared at the end. Nothing at all when standard
// error is not a terminal, so that logs and pipes never see it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace taltu {

class ProgressLine {
 public:
  // total: the users the run goes through. fd: where the line goes (standard error);
  // quietFor: how long a run goes without it.
  explicit ProgressLine(std::size_t total, int fd = 2, std::chrono::milliseconds quietFor = std::chrono::seconds(2));
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { Finish(); }

  // done users of the total are through; cheap enough to call for every user.
  void Update(std::size_t done);
  // The line taken off the terminal, if it was ever shown.
  void Finish();

 private:
  void Draw(std::size_t done, std::chrono::steady_clock::time_point now);

  std::size_t total_;
  int fd_;
  bool terminal_;
  std::chrono::milliseconds quietFor_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

// The line itself, for done of total users after elapsed: a bar of width cells, the
// count and the rate per second.
std::string ProgressText(std::size_t done, std::size_t total, std::chrono::nanoseconds elapsed, std::size_t width);

}  // namespace taltu
