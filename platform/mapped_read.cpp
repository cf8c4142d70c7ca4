#include "platform/mapped_read.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace taltu {

namespace {

// The mapping, for the SIGBUS handler (on whichever thread read it): lock-free atomics,
// which a handler may read.
std::atomic<bool> g_inUse{false};
std::atomic<std::uintptr_t> g_from{0}, g_to{0};
std::atomic<std::uintptr_t> g_pageMask{0};
std::atomic<bool> g_cut{false};
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0 && at >= g_from.load() && at < g_to.load()) {
    // Zeros where the page was: the read that faulted goes on, and so does every read
    // of the page after it. mmap is a bare system call here.
    void* page = reinterpret_cast<void*>(at & g_pageMask.load());
    const std::size_t size = ~g_pageMask.load() + 1;
    if (::mmap(page, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      g_cut.store(true);
      return;
    }
  }
  // Not a read of ours: the action before takes it, as if this one had never been.
  ::sigaction(SIGBUS, &g_previous, nullptr);
  if (info->si_code <= 0) ::raise(signal);  // sent, not a fault: the fault would not come again
}

}  // namespace

bool MappedRead::Map(int fd, std::size_t length, int* err) {
  Unmap();
  *err = 0;
  if (length == 0) {
    *err = EINVAL;
    return false;
  }
  if (g_inUse.exchange(true)) {
    *err = EBUSY;
    return false;
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (base == MAP_FAILED) {
    *err = errno;
    g_inUse.store(false);
    return false;
  }
  base_ = static_cast<const char*>(base);
  length_ = length;
  g_pageMask.store(~(static_cast<std::uintptr_t>(page > 0 ? page : 4096) - 1));
  g_cut.store(false);
  g_from.store(reinterpret_cast<std::uintptr_t>(base_));
  g_to.store(reinterpret_cast<std::uintptr_t>(base_) + length_);
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previous);
  return true;
}

bool MappedRead::CutShort() const { return base_ != nullptr && g_cut.load(); }

void MappedRead::Unmap() {
  if (base_ == nullptr) return;
  Forget();
  ::munmap(const_cast<char*>(base_), length_);
  base_ = nullptr;
  length_ = 0;
}

void MappedRead::LeaveToTheEnd() {
  if (base_ == nullptr) return;
  Forget();
  // The one left before, if any, is given back now: however often a process does this,
  // it keeps one.
  static std::string_view left;
  if (!left.empty()) ::munmap(const_cast<char*>(left.data()), left.size());
  left = Bytes();
  base_ = nullptr;
  length_ = 0;
}

void MappedRead::Forget() {
  ::sigaction(SIGBUS, &g_previous, nullptr);
  g_from.store(0);
  g_to.store(0);
  g_inUse.store(false);
}

}  // namespace taltu
