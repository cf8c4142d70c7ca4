// Small stores into one stretch of an open file through a shared mapping of it: the
// file's own pages, the ones every other process's read() and write() go through, so
// each store lands in place and is seen by them at once, without a system call per
// store. Only the bytes given are stored, never the bytes between them.
//
// A file cut short under the mapping (another process truncating it) makes a store to
// a page wholly past its new end fault with SIGBUS; the fault is caught and told as the
// store that did not land. A store past the new end but inside its last page does not
// fault and reaches no byte of the file: only a read of the file afterwards tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace taltu {

struct MappedStore {
  std::int64_t position = 0;  // in the file
  std::span<const std::uint8_t> bytes;
};

class MappedStretch {
 public:
  MappedStretch() = default;
  MappedStretch(const MappedStretch&) = delete;
  MappedStretch& operator=(const MappedStretch&) = delete;
  ~MappedStretch() { Unmap(); }

  // Maps the bytes from..to of fd (open for reading and writing) for reading and
  // writing, shared with the file. False, with the system's errno in *err, when it
  // cannot be mapped (the caller writes another way).
  bool Map(int fd, std::int64_t from, std::int64_t to, int* err);
  bool IsMapped() const { return base_ != nullptr; }

  // Stores each in order (every position inside the mapped stretch). Gives how many
  // were stored whole: all of them, or the index of the one that met the end of a
  // file cut short (of which a part may have landed, in the page before the end).
  std::size_t StoreEach(std::span<const MappedStore> stores);

  void Unmap();

 private:
  void Prefault(std::span<const MappedStore> stores);

  std::uint8_t* base_ = nullptr;
  std::size_t length_ = 0;
  std::int64_t offset_ = 0;  // of base_ in the file, a multiple of the page size
};

}  // namespace taltu
