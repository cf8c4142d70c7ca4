// Several small writes into one stretch of a file, confirmed by one read of the whole
// stretch: how a run of many changes writes the slices of a group of users it holds
// locked together. Each write is its own (the bytes between them belong to others and
// are never written, not even with the bytes they hold); only the read-back is shared.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/forced_write.h"
#include "platform/mapped_write.h"

namespace taltu {

struct PlacedWrite {
  std::int64_t position = 0;
  std::span<const std::uint8_t> bytes;
  std::span<const std::uint8_t> replaced;  // what the bytes replace, for an undo
};

// Where the writes of a run of calls lie, mapped once for all of them (a mapping costs
// more than the stores of a group): the stretch given to Expect is mapped at the first
// call whose writes lie inside it, and kept until the mapping is destroyed. Writes
// outside it are mapped for their call alone.
class SpanMapping {
 public:
  void Expect(std::int64_t from, std::int64_t to) {
    from_ = from;
    to_ = to;
  }

 private:
  friend std::vector<ReadBack> WriteEachAndReadBack(RecordFile&, std::span<const PlacedWrite>, SpanMapping&,
                                                    const Site&);
  MappedStretch map_;
  std::int64_t from_ = 0;
  std::int64_t to_ = 0;
  bool tried_ = false;  // the stretch's mapping was asked for (it may have been refused)
  // The read-back's buffer, kept from call to call: a fresh one would cost each group
  // its pages and their clearing again.
  std::vector<std::uint8_t> readBack_;
};

// Writes each in place, in order (positions ascending, not overlapping), then reads from
// the first position to the end of the last write back with one read, and tells for
// each write what came back, as WriteAndReadBack does: another writer's bytes are given
// back and left in place. The file is checked as every write checks it (open, a regular
// file, as long as the writes need), then the writes are stored through a shared mapping
// of the file (platform/mapped_write), or, when it cannot be mapped, written by one
// WriteBlock each. The fault hooks are asked once per write, in order. A write that
// fails, or meets the end of a file cut short meanwhile, and a read-back that fails or
// comes back short, put the replaced bytes of the writes before back (through the
// mapping: a file cut short is never made longer) and end the program with the run-time
// error report; a write whose replaced bytes came back ends it with 101.
std::vector<ReadBack> WriteEachAndReadBack(RecordFile& file, std::span<const PlacedWrite> writes,
                                           SpanMapping& mapping, const Site& site = Site::current());
std::vector<ReadBack> WriteEachAndReadBack(RecordFile& file, std::span<const PlacedWrite> writes,
                                           const Site& site = Site::current());

}  // namespace taltu
