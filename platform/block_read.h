// A read of many records at once, for a run that goes through a file in order and would
// otherwise ask for its records one by one: asked of the system (not the read-ahead),
// counted and offered to the fault hooks as a read. It never ends the program: when the
// system refuses, the caller reads as it would have without it, and meets the refusal
// (and its report) there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/files.h"

namespace taltu {

// The bytes read into into from position: fewer at the end of the file; nothing when
// the read was refused.
std::optional<std::size_t> TryReadBlockAt(RecordFile& file, std::int64_t position, std::span<std::uint8_t> into);

}  // namespace taltu
