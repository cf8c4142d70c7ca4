// Record-oriented file access in the DOS manner, on POSIX. Every operation checks its
// outcome and ends the program with the run-time error report on failure (process.h);
// the site of the check is the caller's line.
//
// Paths are DOS-style texts: a backslash counts as "/", and a component that does not
// exist under its exact name is matched case-insensitively in its directory.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace taltu {

// DOS error numbers reported for refused operations.
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyOpenFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrInvalidHandle = 6;
inline constexpr int kErrGeneralFailure = 31;  // every other refusal of the system
inline constexpr int kErrShortRead = 100;
inline constexpr int kErrShortWrite = 101;
inline constexpr int kErrOutOfMemory = 203;

// The DOS number for an errno value.
int DosErrorFromErrno(int err);

// Open mode for the next OpenRecordFile: 0x40 read-only, 0x42 read/write; others may
// read and write in both (no locks are taken). Nothing is ever created or truncated.
extern std::uint8_t ShareMode;
inline constexpr std::uint8_t kShareReadOnly = 0x40;
inline constexpr std::uint8_t kShareReadWrite = 0x42;

// Paths are cut at this many characters before use.
inline constexpr std::size_t kMaxPathLength = 79;

// The host path for a DOS-style path: backslashes as "/", each missing component
// matched case-insensitively (an exact match always wins). Components that match
// nothing are kept as given.
std::string ResolveHostPath(std::string_view dosPath);

// Directory search, attribute masks as DOS: 63 every kind of entry, 47 all but
// directories. DosLastError is 0 when an entry was found.
inline constexpr std::uint8_t kAttrReadOnly = 1;  // not writable by us
inline constexpr std::uint8_t kAttrDirectory = 16;
inline constexpr std::uint8_t kAttrArchive = 32;  // every other file
inline constexpr std::uint8_t kMaskAnyEntry = 63;
inline constexpr std::uint8_t kMaskNoDirectories = 47;
struct FoundEntry {
  std::uint8_t attributes = 0;
};
extern int DosLastError;
FoundEntry FindFirstEntry(std::string_view path, std::uint8_t mask);

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();  // closes a file still open, unchecked (only on unwinding)

  bool IsOpen() const { return fd_ >= 0; }
  std::uint16_t RecordSize() const { return recordSize_; }
  std::int64_t Position() const { return position_; }
  const std::string& Path() const { return path_; }
  const std::string& HostPath() const { return hostPath_; }
  int Descriptor() const { return fd_; }  // for the platform's own services only

 private:
  friend struct RecordFileAccess;
  int fd_ = -1;
  std::uint16_t recordSize_ = 1;
  std::int64_t position_ = 0;
  std::string path_;      // as given (cut at kMaxPathLength), for reports
  std::string hostPath_;  // as resolved on this system
  bool readable_ = false;
  bool writable_ = false;
};

using Site = std::source_location;

void OpenRecordFile(RecordFile& file, std::string_view path, std::uint16_t recordSize,
                    const Site& site = Site::current());
// Byte position := number x record size; beyond the end is no failure by itself.
void SeekRecord(RecordFile& file, std::int32_t number, const Site& site = Site::current());
// One whole record into buffer (buffer.size() >= record size).
void ReadRecord(RecordFile& file, std::span<std::uint8_t> buffer,
                const Site& site = Site::current());
// Exactly count bytes, or run-time error 100.
void ReadBlock(RecordFile& file, std::span<std::uint8_t> buffer, std::uint16_t count,
               const Site& site = Site::current());
// Exactly count bytes stored, or run-time error 101.
void WriteBlock(RecordFile& file, std::span<const std::uint8_t> buffer, std::uint16_t count,
                const Site& site = Site::current());
// File size / record size; a trailing partial record is not counted.
std::int32_t RecordCount(RecordFile& file, const Site& site = Site::current());
bool AtEnd(RecordFile& file, const Site& site = Site::current());
void CloseFile(RecordFile& file, const Site& site = Site::current());

// Read-ahead. A read is served from a window of the file that one system call brought
// in, while the position stays inside it; a run of forward reads doubles the window up
// to 64 KiB, any other read brings in only a little. The file size is remembered beside
// the window for RecordCount and AtEnd. Nothing is kept across a wait for a key (the
// console calls DropReadAhead before it waits), across a write, or across an open or a
// close, so what is served is never older than the operator's last key.
void DropReadAhead();
// On by default; off, every request goes to the system as it comes (for comparisons).
void SetReadAhead(bool enabled);
// System calls made by reads, writes, size queries and window fills since the last
// ResetFileOperationCounts.
std::uint64_t FileSystemCallCount();

// Fault injection for tests: called before each operation; a non-zero result makes the
// operation fail as the system would have refused it with that errno, and
// kInjectShortTransfer makes a read or write deliver one byte fewer than asked.
enum class FileOp { Open, Seek, Read, Write, Size, Close };
inline constexpr int kInjectShortTransfer = -1;
using FileFaultInjector = std::function<int(FileOp op, const std::string& path)>;
void SetFileFaultInjector(FileFaultInjector injector);  // empty function: none

// Operations attempted per kind since the last reset (injected failures included), so
// that a test can fail each one of a run in turn.
inline constexpr std::size_t kFileOpKinds = 6;
std::uint64_t FileOperationCount(FileOp op);
void ResetFileOperationCounts();

}  // namespace taltu
