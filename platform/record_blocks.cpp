/*
 * Reads blocks straight from the descriptor, past the read window; an errno is dropped here, so a
 * refusal looks like a short read.
 */
#include "platform/record_blocks.h"

#include "platform/positioned_io.h"
#include "platform/read_window.h"

namespace taltu {

bool RecordBlocksAllowed() { return ReadWindowsOn() && !file_hooks::g_state.injector; }

std::size_t ReadRecordBlock(const RecordFile& file, std::int64_t position, std::span<std::uint8_t> into) {
  if (!file.IsOpen() || position < 0) return 0;
  int err = 0;
  return ReadAt(file.Descriptor(), into.data(), into.size(), position, &err);
}

}  // namespace taltu
