// Read-ahead. A read is served from a window of the file that one system call brought
// in, while the position stays inside it; a run of forward reads doubles the window up
// to 64 KiB, any other read brings in only a little. The file size is remembered beside
// the window for RecordCount and AtEnd. Nothing is kept across a wait for a key (the
// console calls DropReadWindows before it waits), across a write, or across an open or
// a close, so what is served is never older than the operator's last key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/file_faults.h"

namespace taltu {

class RecordFile;

// Forgets what was read ahead, of every file or of one.
void DropReadWindows();
void DropReadWindowsOf(const RecordFile* file);

// On unless a test turned it off; off, every request goes to the system as it comes.
inline bool ReadWindowsOn() { return file_hooks::g_state.windowsOn; }

// The size of the file remembered beside its window, if any; and remembering it.
std::optional<std::int64_t> RememberedSize(const RecordFile* file);
void RememberSize(const RecordFile* file, std::int64_t size);

// Serves count bytes at position from the file's window, filling it through fd when
// they are not all in it. Gives the bytes delivered: fewer than count at the end of
// file, or when the system refused (its errno in *err, 0 otherwise).
std::size_t ReadThroughWindow(const RecordFile* file, int fd, std::uint8_t* into, std::size_t count,
                              std::int64_t position, int* err);

}  // namespace taltu
