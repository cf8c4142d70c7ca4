#include "platform/mapped_write.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace taltu {

namespace {

// The stores in progress, for the SIGBUS handler: where the mapping lies and where to
// go back to. One run of stores at a time (the program stores from one thread).
sigjmp_buf g_back;
volatile sig_atomic_t g_armed = 0;
const std::uint8_t* g_from = nullptr;
const std::uint8_t* g_to = nullptr;
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void*) {
  const auto* at = static_cast<const std::uint8_t*>(info->si_addr);
  if (g_armed != 0 && info->si_code > 0 && at >= g_from && at < g_to) {
    g_armed = 0;
    siglongjmp(g_back, 1);
  }
  // Not a store of ours: the action before takes it, as if this one had never been.
  ::sigaction(SIGBUS, &g_previous, nullptr);
  if (info->si_code <= 0) ::raise(signal);  // sent, not a fault: the fault would not come again
}

std::size_t PageSize() {
  static const std::size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

}  // namespace

bool MappedStretch::Map(int fd, std::int64_t from, std::int64_t to, int* err) {
  Unmap();
  *err = 0;
  if (from < 0 || to <= from) {
    *err = EINVAL;
    return false;
  }
  const auto page = static_cast<std::int64_t>(PageSize());
  const std::int64_t offset = from / page * page;
  const auto length = static_cast<std::size_t>(to - offset);
  void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    *err = errno;
    return false;
  }
  base_ = static_cast<std::uint8_t*>(base);
  length_ = length;
  offset_ = offset;
  return true;
}

std::size_t MappedStretch::StoreEach(std::span<const MappedStore> stores) {
  if (stores.empty() || base_ == nullptr) return 0;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previous);

  Prefault(stores);
  volatile std::size_t done = 0;
  g_from = base_;
  g_to = base_ + length_;
  if (sigsetjmp(g_back, 1) == 0) {
    g_armed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (std::size_t i = 0; i < stores.size(); ++i) {
      // Byte by byte through a volatile pointer: exactly these bytes, in order, none
      // of the bytes beside them read or written.
      volatile std::uint8_t* to = base_ + (stores[i].position - offset_);
      for (std::uint8_t b : stores[i].bytes) *to++ = b;
      done = i + 1;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_armed = 0;
  }
  ::sigaction(SIGBUS, &g_previous, nullptr);
  return done;
}

void MappedStretch::Prefault(std::span<const MappedStore> stores) {
#ifdef MADV_POPULATE_WRITE
  // The pages the stores reach made writable in one call, not one fault each (which
  // costs several times more). Pages without a store are left alone. Should it fail
  // (a file cut short, an older system), each store faults its page in as it goes.
  const std::size_t page = PageSize();
  std::size_t from = 0, to = 0;  // the pages being gathered, in bytes from base_
  auto populate = [&] {
    if (to > from) ::madvise(base_ + from, to - from, MADV_POPULATE_WRITE);
  };
  for (const MappedStore& s : stores) {
    if (s.bytes.empty()) continue;
    const auto first = static_cast<std::size_t>(s.position - offset_) / page * page;
    const std::size_t last = std::min(length_, (static_cast<std::size_t>(s.position - offset_) + s.bytes.size() + page - 1) / page * page);
    if (first > to) {
      populate();
      from = first;
    }
    to = std::max(to, last);
  }
  populate();
#else
  (void)stores;
#endif
}

void MappedStretch::Unmap() {
  if (base_ != nullptr) ::munmap(base_, length_);
  base_ = nullptr;
  length_ = 0;
  offset_ = 0;
}

}  // namespace taltu
