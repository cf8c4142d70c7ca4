// Threads of a job: each task index run once on a thread that takes no asynchronous
// signal (faults still reach it), threads started ahead of a task that never comes end
// with their value, and a wait that outlasts its looking goes on asleep.
#include "platform/worker_threads.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace taltu {
namespace {

TEST(WorkerThreads, StartedAheadEachTaskRunsOnceOnAThreadWithoutSignals) {
  constexpr std::size_t kCount = 6;
  std::vector<std::atomic<int>> runs(kCount);
  std::atomic<int> quiet{0};
  WorkerThreads threads(kCount);
  EXPECT_EQ(threads.Count(), kCount);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // past their first look
  threads.Give([&](std::size_t i) {
    runs[i].fetch_add(1);
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGBUS) == 0) {
      quiet.fetch_add(1);
    }
  });
  threads.Join();
  for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  EXPECT_EQ(quiet.load(), static_cast<int>(kCount));
}

TEST(WorkerThreads, ATaskThatThrowsIsRethrownByJoin) {
  WorkerThreads threads(3, [](std::size_t i) {
    if (i == 2) throw std::runtime_error("task 2");
  });
  EXPECT_THROW(threads.Join(), std::runtime_error);
}

// Ended without a task (the journal could not be opened): neither the destructor nor
// Join waits for a task that will not come.
TEST(WorkerThreads, StartedAheadWithoutATaskTheyEndWithTheValue) {
  { WorkerThreads threads(4); }
  WorkerThreads waited(4);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // asleep by now
  waited.Join();
}

TEST(AwaitChange, AWaitLongerThanItsLookingGoesOnAsleep) {
  std::atomic<int> value{0};
  std::thread setter([&value] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    value.store(1);
    value.notify_all();
  });
  const auto started = std::chrono::steady_clock::now();
  AwaitChange(value, 0, std::memory_order_seq_cst, std::chrono::microseconds(100));
  EXPECT_EQ(value.load(), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(15));
  setter.join();
}

}  // namespace
}  // namespace taltu
