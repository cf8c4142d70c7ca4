// Work spread over threads, for the commands that read a long journal. The threads
// take no signal: a Ctrl-C or a hang-up reaches the program's own thread and ends the
// program there as before. A thread that cannot be started costs nothing but speed: it
// is left out, so the tasks share their work out among themselves (each takes the next
// piece left) with the calling thread among them, and none waits for a task that may
// never run.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace taltu {

// A moment's pause of the processor in a loop that looks for another thread's store.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Returns once value no longer holds old: first by looking again and again for a short
// while, then asleep. The threads of one job hand work to one another within
// microseconds; a thread put to sleep and woken again costs both threads much more than
// that, and on a virtual machine it may cost a processor that has to be woken too.
template <typename T>
void AwaitChange(const std::atomic<T>& value, T old, std::memory_order order = std::memory_order_seq_cst,
                 std::chrono::microseconds looking = std::chrono::microseconds(500)) {
  const auto until = std::chrono::steady_clock::now() + looking;
  for (unsigned looks = 1;; ++looks) {
    if (value.load(order) != old) return;
    CpuRelax();
    if (looks % 64 == 0) {
      // The processor given up now and then to any other thread waiting for it (the one
      // this thread waits for, it may be).
      std::this_thread::yield();
      if (std::chrono::steady_clock::now() >= until) break;
    }
  }
  value.wait(old, order);
}

// task(0) ... task(count - 1), each on a thread of its own (those that can be started),
// while the calling thread goes on. Join waits for them all and rethrows the first
// exception a task let out (the program's end, memory run out); the destructor waits too.
class WorkerThreads {
 public:
  WorkerThreads(std::size_t count, std::function<void(std::size_t)> task);
  // count threads started now, ahead of their task (a thread takes a while to start),
  // each waiting for Give. Without a task, the destructor ends them.
  explicit WorkerThreads(std::size_t count);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads();

  std::size_t Count() const { return starts_.size(); }
  // The task of threads started ahead of it; once.
  void Give(std::function<void(std::size_t)> task);
  void Join();
  // Waits for every thread to end, as the destructor does: a task's failure is not
  // rethrown (for a way out that has its own reason).
  void End() noexcept;
  // Whether any thread was started: task(0) runs on the first, which starts the others,
  // so that the calling thread goes on at once.
  bool AnyStarted() const { return firstStarted_; }

 private:
  struct Start {
    WorkerThreads* threads = nullptr;
    std::size_t index = 0;
  };
  enum : int { kWaiting, kGiven, kNone };
  static void* Begin(void* start) noexcept;
  bool StartThread(pthread_t& thread, std::size_t index);
  void Run(std::size_t index) noexcept;
  void JoinAll();

  std::function<void(std::size_t)> task_;
  std::atomic<int> given_{kWaiting};
  std::vector<std::exception_ptr> failures_;
  std::vector<Start> starts_;
  pthread_t first_{};
  bool firstStarted_ = false;
  bool ownStacks_ = false;  // on the stacks kept for workers
  // The others, made by the first thread: read only once it is joined.
  std::vector<pthread_t> others_;
};

// From now on, memory the process frees is kept for its end to give back, large blocks
// too: for a short job on many threads, whose every give-back while it runs is a change
// of the memory map that each processor which ran one of its threads is told of.
void KeepFreedMemoryToTheEnd();

// How many threads a job over this many bytes is worth: one for every bytesEach, at
// least one, at most the machine's cores and at most most.
std::size_t ThreadsFor(std::size_t bytes, std::size_t bytesEach, std::size_t most);

}  // namespace taltu
