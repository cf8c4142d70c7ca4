// Several small writes into one stretch of a file, confirmed by one read of the whole
// stretch: how a run of many changes writes the slices of a group of users it holds
// locked together. Each write is its own (the bytes between them belong to others and
// are never written); only the read-back is shared.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/forced_write.h"

namespace taltu {

struct PlacedWrite {
  std::int64_t position = 0;
  std::span<const std::uint8_t> bytes;
  std::span<const std::uint8_t> replaced;  // what the bytes replace, for an undo
};

// Writes each in place (one WriteBlock each, in order; positions ascending, not
// overlapping), then reads from the first position to the end of the last write back
// with one read, and tells for each write what came back, as WriteAndReadBack does:
// another writer's bytes are given back and left in place. A read-back that fails or
// comes back short puts every write's replaced bytes back and ends the program with the
// run-time error report; a write whose replaced bytes came back ends it with 101.
std::vector<ReadBack> WriteEachAndReadBack(RecordFile& file, std::span<const PlacedWrite> writes,
                                           const Site& site = Site::current());

}  // namespace taltu
