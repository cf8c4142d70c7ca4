#include "platform/worker_threads.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <system_error>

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

WorkerThreads::WorkerThreads(std::size_t count, std::function<void(std::size_t)> task)
    : task_(std::move(task)), failures_(count) {
  if (count == 0) return;
  others_.reserve(count - 1);
  // A new thread starts with its maker's signal mask: blocked here, they stay blocked there.
  const sigset_t blocked = AsynchronousSignals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    first_ = std::thread([this, count] {
      for (std::size_t i = 1; i < count; ++i) {
        try {
          others_.emplace_back([this, i] { Run(i); });
        } catch (const std::system_error&) {
          break;  // no more threads now: the others and the calling thread do without it
        }
      }
      Run(0);
    });
  } catch (const std::system_error&) {
    // None at all: the calling thread does the work alone.
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WorkerThreads::~WorkerThreads() {
  if (first_.joinable()) first_.join();
  for (std::thread& thread : others_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerThreads::Run(std::size_t index) noexcept {
  try {
    task_(index);
  } catch (...) {
    failures_[index] = std::current_exception();
  }
}

void WorkerThreads::Join() {
  if (first_.joinable()) first_.join();
  for (std::thread& thread : others_) {
    if (thread.joinable()) thread.join();
  }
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

std::size_t ThreadsFor(std::size_t bytes, std::size_t bytesEach) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / std::max<std::size_t>(1, bytesEach), 1, std::min<std::size_t>(8, cores));
}

}  // namespace taltu
