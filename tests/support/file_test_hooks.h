// Test hooks of the file operations, each a guard that puts back what it found when it
// goes out of scope. They make the test_hooks library, which only tests, fuzz targets
// and benchmarks link; no product library holds them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/file_faults.h"

namespace taltu {

// Calls injector before each file operation while in scope (file_faults.h).
class ScopedFileFaultInjector {
 public:
  explicit ScopedFileFaultInjector(FileFaultInjector injector);
  ScopedFileFaultInjector(const ScopedFileFaultInjector&) = delete;
  ScopedFileFaultInjector& operator=(const ScopedFileFaultInjector&) = delete;
  ~ScopedFileFaultInjector();

 private:
  FileFaultInjector kept_;
};

// Read-ahead on or off while in scope (off: every request goes to the system as it
// comes, for comparisons). Both ways drop what was read ahead.
class ScopedReadAhead {
 public:
  explicit ScopedReadAhead(bool enabled);
  ScopedReadAhead(const ScopedReadAhead&) = delete;
  ScopedReadAhead& operator=(const ScopedReadAhead&) = delete;
  ~ScopedReadAhead();

 private:
  bool kept_;
};

// Counts from its construction (or the last Restart): file operations attempted per
// kind, injected failures included, so that a test can fail each one of a run in turn;
// and system calls made by reads, writes, size queries and window fills.
class FileOperationCounts {
 public:
  FileOperationCounts() { Restart(); }
  void Restart();
  std::uint64_t Of(FileOp op) const;
  std::uint64_t SystemCalls() const;

 private:
  std::array<std::uint64_t, kFileOpKinds> operationsAtStart_{};
  std::uint64_t systemCallsAtStart_ = 0;
};

// "open", "seek", ... for messages.
std::string_view FileOpName(FileOp op);

}  // namespace taltu
