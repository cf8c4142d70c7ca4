// The point where tests reach into the file operations: each operation is counted and
// offered to a fault injector before it is tried, and each system call is counted.
// The program itself only keeps this plain state; what sets and reads it lives in
// tests/support/file_test_hooks.h, in the test_hooks library that only tests link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace taltu {

// The kinds of file operation. A new kind goes before Count, with its name in
// FileOpName (file_test_hooks.cpp; the compiler points there when it is missing).
// The safe save adds its own: the record lock and the lock test (Lock), the identity and
// size queries (Stat), the forcing of a write to disk (Sync), the read-back of a write
// (ReadBack), and the journal's open, lock, write and sync; its fresh reads count as Read.
enum class FileOp { Open, Seek, Read, Write, Size, Close, Lock, Stat, Sync, ReadBack,
                    JournalOpen, JournalWrite, JournalSync, JournalLock, Count };
inline constexpr std::size_t kFileOpKinds = static_cast<std::size_t>(FileOp::Count);

// An injector's result: 0 go ahead; an errno value, the operation fails as the system
// would have refused it with that; kInjectShortTransfer, a read or write delivers one
// byte fewer than asked.
inline constexpr int kInjectShortTransfer = -1;
using FileFaultInjector = std::function<int(FileOp op, const std::string& path)>;

namespace file_hooks {

struct State {
  FileFaultInjector injector;  // empty: none
  std::array<std::uint64_t, kFileOpKinds> operations{};  // attempted, injected failures included
  std::uint64_t systemCalls = 0;  // reads, writes, size queries and window fills
  bool windowsOn = true;          // reads served from read-ahead windows
};
extern State g_state;

}  // namespace file_hooks

// Counts the operation and asks the injector, if any: 0 means go ahead.
inline int BeforeFileOperation(FileOp op, const std::string& path) {
  ++file_hooks::g_state.operations[static_cast<std::size_t>(op)];
  return file_hooks::g_state.injector ? file_hooks::g_state.injector(op, path) : 0;
}

inline void CountSystemCall() { ++file_hooks::g_state.systemCalls; }

}  // namespace taltu
