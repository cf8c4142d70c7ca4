// The two halves of a save that must not be taken on trust: the bytes read just before
// it come from the system, never from the read-ahead; and the write is forced to disk
// and read back before it counts as done.
#pragma once

#include <cstdint>
#include <span>

#include "platform/files.h"

namespace taltu {

// Reads into.size() bytes at position from the system. Gives the bytes read: fewer only
// at the end of file. A refusal ends the program with the run-time error report.
std::size_t ReadFresh(RecordFile& file, std::int64_t position, std::span<std::uint8_t> into,
                      const Site& site = Site::current());

// Writes bytes at position in place (one WriteBlock), forces them to disk (fdatasync)
// and reads them back. When the sync or the read-back fails, or other bytes come back,
// the replaced bytes are put back and the program ends with the run-time error report:
// the system's number, or 101 when the bytes read back differ.
void WriteForcedAndVerified(RecordFile& file, std::int64_t position,
                            std::span<const std::uint8_t> bytes,
                            std::span<const std::uint8_t> replaced,
                            const Site& site = Site::current());

}  // namespace taltu
