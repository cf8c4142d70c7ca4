// Records read a block at a time by a scan that would otherwise ask for them one by one
// through the read-ahead, and serves them itself. Each record so served stands for the
// operations the one-by-one reads would have been, and is counted as them, so that a
// scan counts the same either way. A fault injector fails operations one at a time, as
// they are asked for; under one, and with read-ahead off, a scan asks for every record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file_faults.h"
#include "platform/files.h"

namespace taltu {

// Whether a scan may read blocks so: read-ahead on and no fault injector set.
bool RecordBlocksAllowed();

// Counts op on file as done, as the operation counts itself. Only while blocks are
// allowed: with no injector, the hook only counts.
inline void CountServedOperation(FileOp op, const RecordFile& file) {
  static_cast<void>(BeforeFileOperation(op, file.Path()));
}

// Up to into.size() bytes of the file from position: fewer at its end or where the
// system refused (the reads that follow meet the refusal). Not an operation of its own:
// only its system calls are counted.
std::size_t ReadRecordBlock(const RecordFile& file, std::int64_t position, std::span<std::uint8_t> into);

}  // namespace taltu
