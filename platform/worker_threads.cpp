#include "platform/worker_threads.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>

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

// A worker's stack: its work goes no deeper than a few calls. Stacks this small are kept
// for the next threads when these end, not given back (which every processor that ran a
// thread of the process has to be told of).
constexpr std::size_t kStackBytes = 1024 * 1024;

WorkerThreads::WorkerThreads(std::size_t count, std::function<void(std::size_t)> task) : WorkerThreads(count) {
  Give(std::move(task));
}

WorkerThreads::WorkerThreads(std::size_t count) : failures_(count), starts_(count) {
  if (count == 0) return;
  for (std::size_t i = 0; i < count; ++i) starts_[i] = {this, i};
  others_.resize(count - 1);
  started_.resize(count - 1, 0);
  // A new thread starts with its maker's signal mask: blocked here, they stay blocked there.
  const sigset_t blocked = AsynchronousSignals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  // None at all: the calling thread does the work alone.
  firstStarted_ = StartThread(first_, 0);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WorkerThreads::~WorkerThreads() {
  if (given_.load() == kWaiting) {
    given_.store(kNone);
    given_.notify_all();
  }
  JoinAll();
}

void WorkerThreads::Give(std::function<void(std::size_t)> task) {
  task_ = std::move(task);
  given_.store(kGiven);
  given_.notify_all();
}

bool WorkerThreads::StartThread(pthread_t& thread, std::size_t index) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  ::pthread_attr_setstacksize(&attributes, kStackBytes);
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
      if (!threads.StartThread(threads.others_[i - 1], i)) break;  // no more now: the others do without them
      threads.started_[i - 1] = 1;
    }
  }
  threads.Run(s.index);
  return nullptr;
}

void WorkerThreads::Run(std::size_t index) noexcept {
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
  if (!firstStarted_) return;
  ::pthread_join(first_, nullptr);
  firstStarted_ = false;
  // After the first, which started them.
  for (std::size_t i = 0; i < others_.size(); ++i) {
    if (started_[i]) ::pthread_join(others_[i], nullptr);
  }
  others_.clear();
  started_.clear();
}

void WorkerThreads::Join() {
  if (given_.load() == kWaiting) {
    given_.store(kNone);
    given_.notify_all();
  }
  JoinAll();
  for (const std::exception_ptr& failure : failures_) {
    if (failure) std::rethrow_exception(failure);
  }
}

void RunOnThreads(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  WorkerThreads others(count - 1, [&task](std::size_t i) { task(i + 1); });
  task(0);  // an exception here leaves the destructor to wait for the others
  others.Join();
}

std::size_t ThreadsFor(std::size_t bytes, std::size_t bytesEach, std::size_t most) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / std::max<std::size_t>(1, bytesEach), 1,
                                 std::max<std::size_t>(1, std::min(most, cores)));
}

}  // namespace taltu
