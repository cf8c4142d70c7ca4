// Work on a thread of its own beside the caller that takes none of the process's
// signals: a termination signal or a hang-up keeps going to the threads that wait for
// it (the journal's waits ask after them), so the work cannot hold up the program's end.
#pragma once

#include <functional>
#include <thread>

namespace taltu {

class QuietThread {
 public:
  // Starts work at once.
  explicit QuietThread(std::function<void()> work);
  QuietThread(const QuietThread&) = delete;
  QuietThread& operator=(const QuietThread&) = delete;
  ~QuietThread() { Join(); }

  // Waits for the work to end (the work must be told to end first, if it waits).
  void Join();

 private:
  std::thread thread_;
};

}  // namespace taltu
