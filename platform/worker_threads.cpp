#include "platform/worker_threads.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace taltu {

namespace {

// Every signal but those a fault raises in the thread that made it.
sigset_t AsynchronousSignals() {
  sigset_t set;
  ::sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) ::sigdelset(&set, fault);
  return set;
}

}  // namespace

// A worker's stack: its work goes no deeper than a few calls.
constexpr std::size_t kStackBytes = 1024 * 1024;

// The workers' stacks, made once for every set of threads and left to the process's end,
// each with a page at its foot that faults as the system's stacks have. Stacks made by
// the system for each thread would be mapped as it starts and given back as it ends:
// each a change of the process's memory map, which holds up the page faults of the
// threads at work (and a thread held up on a virtual machine may wait a long while to
// be woken). One set of threads at a time uses them; another gets the system's.
class ThreadStacks {
 public:
  static constexpr std::size_t kMost = 16;
  static ThreadStacks& Of() {
    static ThreadStacks stacks;
    return stacks;
  }
  bool Hold() { return base_ != nullptr && !held_.exchange(true); }
  void LetGo() { held_.store(false); }
  // The stack of the thread at index, or null (the system's then).
  void* At(std::size_t index) const {
    return base_ == nullptr || index >= kMost ? nullptr : base_ + index * kStackBytes + guard_;
  }
  std::size_t Size() const { return kStackBytes - guard_; }

 private:
  ThreadStacks() {
    const long page = ::sysconf(_SC_PAGESIZE);
    guard_ = page > 0 ? static_cast<std::size_t>(page) : 4096;
    void* base = ::mmap(nullptr, kMost * kStackBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return;
    for (std::size_t i = 0; i < kMost; ++i) {
      if (::mprotect(static_cast<std::byte*>(base) + i * kStackBytes, guard_, PROT_NONE) != 0) {
        ::munmap(base, kMost * kStackBytes);
        return;
      }
    }
    base_ = static_cast<std::byte*>(base);
  }

  std::byte* base_ = nullptr;
  std::size_t guard_ = 4096;
  std::atomic<bool> held_{false};
};

WorkerThreads::WorkerThreads(std::size_t count, std::function<void(std::size_t)> task) : WorkerThreads(count) {
  Give(std::move(task));
}

WorkerThreads::WorkerThreads(std::size_t count) : failures_(count), starts_(count) {
  if (count == 0) return;
  for (std::size_t i = 0; i < count; ++i) starts_[i] = {this, i};
  others_.reserve(count - 1);
  // A new thread starts with its maker's signal mask: blocked here, they stay blocked there.
  const sigset_t blocked = AsynchronousSignals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  ownStacks_ = ThreadStacks::Of().Hold();
  // None at all: the calling thread does the work alone.
  firstStarted_ = StartThread(first_, 0);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WorkerThreads::~WorkerThreads() { End(); }

void WorkerThreads::Give(std::function<void(std::size_t)> task) {
  task_ = std::move(task);
  given_.store(kGiven);
  given_.notify_all();
}

bool WorkerThreads::StartThread(pthread_t& thread, std::size_t index) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  if (void* stack = ownStacks_ ? ThreadStacks::Of().At(index) : nullptr) {
    ::pthread_attr_setstack(&attributes, stack, ThreadStacks::Of().Size());
  } else {
    ::pthread_attr_setstacksize(&attributes, kStackBytes);
  }
  const bool started = ::pthread_create(&thread, &attributes, &WorkerThreads::Begin, &starts_[index]) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

void* WorkerThreads::Begin(void* start) noexcept {
  const Start& s = *static_cast<const Start*>(start);
  WorkerThreads& threads = *s.threads;
  if (s.index == 0) {
    // The first starts the others, so that the calling thread goes on at once (starts
    // made side by side, each thread starting two more, came out slower).
    for (std::size_t i = 1; i < threads.starts_.size(); ++i) {
      pthread_t thread;
      if (!threads.StartThread(thread, i)) break;  // no more now: the others do without them
      threads.others_.push_back(thread);
    }
  }
  threads.Run(s.index);
  return nullptr;
}

void WorkerThreads::Run(std::size_t index) noexcept {
  // The thread's own heap made now, while it waits, not at its first use in the task:
  // making it changes the process's memory map, which holds up the page faults of the
  // threads at work (and a thread held up on a virtual machine may wait a long while to
  // be woken).
  void* volatile first = std::malloc(1);  // volatile: not left out as unused
  std::free(first);
  // Started ahead of its task, which comes within a few milliseconds.
  AwaitChange(given_, static_cast<int>(kWaiting), std::memory_order_seq_cst, std::chrono::microseconds(3000));
  if (given_.load() != kGiven) return;
  try {
    task_(index);
  } catch (...) {
    failures_[index] = std::current_exception();
  }
}

void WorkerThreads::JoinAll() {
  if (firstStarted_) {
    ::pthread_join(first_, nullptr);
    firstStarted_ = false;
    // After the first, which started them.
    for (pthread_t thread : others_) ::pthread_join(thread, nullptr);
    others_.clear();
  }
  // Every thread on them has ended: the next set may take them.
  if (ownStacks_) ThreadStacks::Of().LetGo();
  ownStacks_ = false;
}

void WorkerThreads::End() noexcept {
  if (given_.load() == kWaiting) {
    given_.store(kNone);
    given_.notify_all();
  }
  JoinAll();
}

void WorkerThreads::Join() {
  End();
  for (const std::exception_ptr& failure : failures_) {
    if (failure) std::rethrow_exception(failure);
  }
}

void KeepFreedMemoryToTheEnd() {
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
}

std::size_t ThreadsFor(std::size_t bytes, std::size_t bytesEach, std::size_t most) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / std::max<std::size_t>(1, bytesEach), 1,
                                 std::max<std::size_t>(1, std::min(most, cores)));
}

}  // namespace taltu
