// A file's bytes read where they lie, through a read-only mapping of its pages: for a
// reader that goes once over a long file on several threads, without a copy of it.
//
// A file cut short while it is mapped (another process truncating it) would make a read
// of a page wholly past its new end fault with SIGBUS. The fault is caught: the page is
// given zeros in its place, so that the read goes on, and the mapping is marked cut
// short; its reader then throws away what it read. Bytes past the new end inside its
// last page read as zeros without a fault, so a reader also compares the file's size
// afterwards. One mapping at a time in the process.
#pragma once

#include <cstddef>
#include <string_view>

namespace taltu {

class MappedRead {
 public:
  MappedRead() = default;
  MappedRead(const MappedRead&) = delete;
  MappedRead& operator=(const MappedRead&) = delete;
  ~MappedRead() { Unmap(); }

  // The first length bytes (at least one) of fd, open for reading. False, with the
  // system's errno in *err, when they cannot be mapped or another MappedRead is
  // mapped: the caller reads them another way.
  bool Map(int fd, std::size_t length, int* err);
  bool IsMapped() const { return base_ != nullptr; }
  std::string_view Bytes() const { return {base_, length_}; }

  // Whether a page of it went missing under a read since it was mapped: what was read
  // of it is not the file's.
  bool CutShort() const;

  void Unmap();
  // No longer read, but left mapped for the process's end to give back: that costs far
  // less than unmapping it while the process runs, which every processor that ran one
  // of its threads has to be told of.
  void LeaveToTheEnd();

 private:
  void Forget();

  const char* base_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace taltu
