/*
 * Makes one positioned read on the file's own descriptor, reporting failure as an empty result.
 */
#include "platform/block_read.h"

#include "platform/file_faults.h"
#include "platform/positioned_io.h"

namespace taltu {

std::optional<std::size_t> TryReadBlockAt(RecordFile& file, std::int64_t position, std::span<std::uint8_t> into) {
  // The hook comes first, so even a closed file's attempt reaches it.
  if (BeforeFileOperation(FileOp::Read, file.Path()) != 0 || !file.IsOpen() || position < 0) return std::nullopt;
  int err = 0;
  const std::size_t got = ReadAt(file.Descriptor(), into.data(), into.size(), position, &err);
  if (err != 0) return std::nullopt;
  return got;
}

}  // namespace taltu
