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

WorkerThreads::WorkerThreads(std::size_t count, std::function<void(std::size_t)> task)
    : task_(std::move(task)), failures_(count), starts_(count) {
  if (count == 0) return;
  for (std::size_t i = 0; i < count; ++i) starts_[i] = {this, i};
  others_.reserve(count - 1);
  // A new thread starts with its maker's signal mask: blocked here, they stay blocked there.
  const sigset_t blocked = AsynchronousSignals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  // None at all: the calling thread does the work alone.
  firstStarted_ = StartThread(first_, 0);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WorkerThreads::~WorkerThreads() { JoinAll(); }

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
  if (s.index == 0) {
    // The first starts the others, so that the calling thread goes on at once.
    for (std::size_t i = 1; i < s.threads->starts_.size(); ++i) {
      pthread_t thread;
      if (!s.threads->StartThread(thread, i)) break;  // no more threads now: the others do without it
      s.threads->others_.push_back(thread);
    }
  }
  s.threads->Run(s.index);
  return nullptr;
}

void WorkerThreads::Run(std::size_t index) noexcept {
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
  for (pthread_t thread : others_) ::pthread_join(thread, nullptr);
  others_.clear();
}

void WorkerThreads::Join() {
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

std::size_t ThreadsFor(std::size_t bytes, std::size_t bytesEach) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / std::max<std::size_t>(1, bytesEach), 1, std::min<std::size_t>(8, cores));
}

}  // namespace taltu
