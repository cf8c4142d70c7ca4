// Work spread over threads, for the commands that read a long journal. The threads
// take no signal: a Ctrl-C or a hang-up reaches the program's own thread and ends the
// program there as before. A thread that cannot be started costs nothing but speed: it
// is left out, so the tasks share their work out among themselves (each takes the next
// piece left) with the calling thread among them, and none waits for a task that may
// never run.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace taltu {

// task(0) ... task(count - 1), each on a thread of its own (those that can be started),
// while the calling thread goes on. Join waits for them all and rethrows the first
// exception a task let out (the program's end, memory run out); the destructor waits too.
class WorkerThreads {
 public:
  WorkerThreads(std::size_t count, std::function<void(std::size_t)> task);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads();

  void Join();
  // Whether any thread was started: task(0) runs on the first, which starts the others,
  // so that the calling thread goes on at once.
  bool AnyStarted() const { return first_.joinable(); }

 private:
  void Run(std::size_t index) noexcept;

  std::function<void(std::size_t)> task_;
  std::vector<std::exception_ptr> failures_;
  std::thread first_;
  std::vector<std::thread> others_;  // made by the first thread; read only once it is joined
};

// task(0) ... task(count - 1) at once, task(0) on the calling thread, the others where
// their threads can be started; returns when all are done, rethrowing the first
// exception a task let out.
void RunOnThreads(std::size_t count, const std::function<void(std::size_t)>& task);

// How many threads a job over this many bytes is worth: one for every bytesEach, at
// least one, at most the machine's cores and at most 8.
std::size_t ThreadsFor(std::size_t bytes, std::size_t bytesEach);

}  // namespace taltu
