// Record-oriented file access in the DOS manner, on POSIX. Every operation checks its
// outcome and ends the program with the run-time error report on failure (process.h);
// the site of the check is the caller's line.
//
// Paths are DOS-style texts (host_paths.h).
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/host_paths.h"

namespace taltu {

// How a file is opened. Nothing is ever created or truncated, and others may read and
// write the file in both modes (no locks are taken by the open).
enum class Access { ReadOnly, ReadWrite };

class RecordFile;
using Site = std::source_location;

void OpenRecordFile(RecordFile& file, std::string_view path, std::uint16_t recordSize, Access access,
                    const Site& site = Site::current());
// Byte position := number x record size; beyond the end is no failure by itself.
void SeekRecord(RecordFile& file, std::int32_t number, const Site& site = Site::current());
// One whole record into buffer (buffer.size() >= record size).
void ReadRecord(RecordFile& file, std::span<std::uint8_t> buffer,
                const Site& site = Site::current());
// Exactly count bytes, or run-time error 100.
void ReadBlock(RecordFile& file, std::span<std::uint8_t> buffer, std::uint16_t count,
               const Site& site = Site::current());
// Exactly count bytes stored, or run-time error 101. A write that stops part-way puts
// back the bytes it replaced: read just before, or, where the caller has just read them,
// given as replaced (count bytes).
void WriteBlock(RecordFile& file, std::span<const std::uint8_t> buffer, std::uint16_t count,
                std::span<const std::uint8_t> replaced, const Site& site = Site::current());
void WriteBlock(RecordFile& file, std::span<const std::uint8_t> buffer, std::uint16_t count,
                const Site& site = Site::current());
// File size / record size; a trailing partial record is not counted.
std::int32_t RecordCount(RecordFile& file, const Site& site = Site::current());
bool AtEnd(RecordFile& file, const Site& site = Site::current());
void CloseFile(RecordFile& file, const Site& site = Site::current());

// An open file of records, changed only by the operations above.
class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  // The open file passes on; what was read ahead for it is dropped, not moved.
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();  // closes a file still open, unchecked (only on unwinding)

  bool IsOpen() const { return fd_ >= 0; }
  std::uint16_t RecordSize() const { return recordSize_; }
  std::int64_t Position() const { return position_; }
  const std::string& Path() const { return path_; }
  const std::string& HostPath() const { return hostPath_; }
  int Descriptor() const { return fd_; }  // for the platform's own services only

 private:
  friend void OpenRecordFile(RecordFile&, std::string_view, std::uint16_t, Access, const Site&);
  friend void SeekRecord(RecordFile&, std::int32_t, const Site&);
  friend void ReadBlock(RecordFile&, std::span<std::uint8_t>, std::uint16_t, const Site&);
  friend void WriteBlock(RecordFile&, std::span<const std::uint8_t>, std::uint16_t, std::span<const std::uint8_t>,
                         const Site&);
  friend void CloseFile(RecordFile&, const Site&);

  int fd_ = -1;
  std::uint16_t recordSize_ = 1;
  std::int64_t position_ = 0;
  std::string path_;      // as given (cut at kMaxPathLength), for reports
  std::string hostPath_;  // as resolved on this system
  bool writable_ = false;
};

}  // namespace taltu
