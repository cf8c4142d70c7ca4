// The halves of a save that must not be taken on trust: the bytes read just before it
// come from the system, never from the read-ahead; the write is read back before it
// counts as done, and forced to disk before it is reported. The write and its read-back
// are one step, done while the caller holds its locks; the forcing to disk is another,
// done after they are let go, so that no lock is held for the length of a disk flush.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace taltu {

// Reads into.size() bytes at position from the system. Gives the bytes read: fewer only
// at the end of file. A refusal ends the program with the run-time error report.
std::size_t ReadFresh(RecordFile& file, std::int64_t position, std::span<std::uint8_t> into,
                      const Site& site = Site::current());

// What the read-back of a write found.
struct ReadBack {
  bool asWritten = true;
  std::vector<std::uint8_t> found;  // not as written: the bytes in the file now
};

// Writes bytes at position in place (one WriteBlock) and reads them back. The bytes
// written, or bytes that are neither those nor the replaced ones (another writer's,
// written right after: left in place), are given back to the caller. When the read-back
// fails or comes back short, the replaced bytes are put back and the program ends with
// the run-time error report; when it shows the replaced bytes (the write did not land),
// the program ends with 101.
ReadBack WriteAndReadBack(RecordFile& file, std::int64_t position, std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> replaced, const Site& site = Site::current());

// Why forcing a file to disk failed: the run-time error number and the words.
struct SyncFailure {
  int number = 0;
  std::string detail;
};

// Forces the file's data to disk (fdatasync). `what` names what is forced, for the words.
std::optional<SyncFailure> ForceToDisk(RecordFile& file, const std::string& what);

// The undo of a write that could not be forced to disk, done only while the bytes at
// position are still the ones written: never over another writer's.
enum class PutBackResult {
  PutBack,     // the replaced bytes are back, forced to disk
  NotOurs,     // other bytes are there now: left as they are
  Failed,      // the bytes could not be read, written or forced to disk
};
PutBackResult PutBackIfStillWritten(RecordFile& file, std::int64_t position, std::span<const std::uint8_t> written,
                                    std::span<const std::uint8_t> replaced);

}  // namespace taltu
