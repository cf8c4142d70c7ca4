/*
 * Changes the file layer's shared g_state for the length of a scope, and counts operations by
 * difference. Each guard keeps the value it found and its destructor puts that back, so nested
 * guards have to end in reverse order.
 */
#include "tests/support/file_test_hooks.h"

#include <utility>

#include "platform/read_window.h"

namespace taltu {

using file_hooks::g_state;

ScopedFileFaultInjector::ScopedFileFaultInjector(FileFaultInjector injector)
    : kept_(std::exchange(g_state.injector, std::move(injector))) {}

ScopedFileFaultInjector::~ScopedFileFaultInjector() { g_state.injector = std::move(kept_); }

ScopedReadAhead::ScopedReadAhead(bool enabled) : kept_(g_state.windowsOn) {
  DropReadWindows();
  g_state.windowsOn = enabled;
}

ScopedReadAhead::~ScopedReadAhead() {
  DropReadWindows();
  g_state.windowsOn = kept_;
}

// The shared counters are left running and only their present values are noted, so several counts
// can overlap. A kind noted at 7 and now at 9 gives 2.
void FileOperationCounts::Restart() {
  operationsAtStart_ = g_state.operations;
  systemCallsAtStart_ = g_state.systemCalls;
}

std::uint64_t FileOperationCounts::Of(FileOp op) const {
  const auto kind = static_cast<std::size_t>(op);
  return g_state.operations[kind] - operationsAtStart_[kind];
}

std::uint64_t FileOperationCounts::SystemCalls() const {
  return g_state.systemCalls - systemCallsAtStart_;
}

std::string_view FileOpName(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Seek: return "seek";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Size: return "size";
    case FileOp::Close: return "close";
    case FileOp::Lock: return "lock";
    case FileOp::Stat: return "stat";
    case FileOp::Sync: return "sync";
    case FileOp::ReadBack: return "read-back";
    case FileOp::JournalOpen: return "journal open";
    case FileOp::JournalWrite: return "journal write";
    case FileOp::JournalSync: return "journal sync";
    case FileOp::JournalLock: return "journal lock";
    // Not an operation, so it shares the \"?\" below. With no default label, a compiler can warn
    // about a kind that has no case.
    case FileOp::Count: break;
  }
  return "?";
}

}  // namespace taltu
