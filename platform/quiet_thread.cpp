#include "platform/quiet_thread.h"

#include <signal.h>

#include <utility>

namespace taltu {

QuietThread::QuietThread(std::function<void()> work) {
  // A new thread starts with the signal mask of the one that makes it.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread(std::move(work));
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void QuietThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace taltu
