// Reads and writes at a byte position of an open descriptor, going on after partial
// transfers and interruptions. Each system call is counted (file_faults.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace taltu {

// Up to wanted bytes from position, until the end of file or the first refusal of the
// system (its errno in *err, 0 otherwise). Gives the bytes read.
std::size_t ReadAt(int fd, std::uint8_t* into, std::size_t wanted, std::int64_t position, int* err);

// Up to wanted bytes at position, until the first refusal of the system (its errno in
// *err, 0 otherwise) or a write that stores nothing. Gives the bytes stored.
std::size_t WriteAt(int fd, const std::uint8_t* from, std::size_t wanted, std::int64_t position,
                    int* err);

}  // namespace taltu
