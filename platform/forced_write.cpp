/*
 * Stores bytes in a record file and confirms them against the system rather than the file layer.
 * ReadFresh supplies the old bytes, which the later steps take as replaced; WriteAndReadBack
 * writes and compares; ForceToDisk flushes, and if that fails PutBackIfStillWritten can undo the
 * write. The first two end the program through RunError on failure, while the last two hand the
 * failure back to the caller.
 */
#include "platform/forced_write.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/positioned_io.h"
#include "platform/process.h"
#include "platform/read_window.h"

namespace taltu {

namespace {

std::string Where(const RecordFile& file, std::int64_t position, std::size_t count) {
  return std::to_string(count) + " bytes of \"" + file.Path() + "\" at byte " + std::to_string(position);
}

// A full disk, an exhausted quota and the file size limit get the number of a write that stored
// too little; other errors take the usual mapping.
int SyncNumber(int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return kErrShortWrite;
  return DosErrorFromErrno(err);
}

// The bytes back in place, forced to disk, without the file layer's bookkeeping: the
// undo of a write that cannot be confirmed.
bool PutBackBytes(RecordFile& file, std::int64_t position, std::span<const std::uint8_t> bytes) {
  int err = 0;
  const int fd = file.Descriptor();
  const bool done = WriteAt(fd, bytes.data(), bytes.size(), position, &err) == bytes.size() && ::fdatasync(fd) == 0;
  // Dropped on failure too: part of the bytes may have changed, and data read ahead could still
  // show what was there before.
  DropReadWindows();
  return done;
}

}  // namespace

std::size_t ReadFresh(RecordFile& file, std::int64_t position, std::span<std::uint8_t> into,
                      const Site& site) {
  const std::string what = "read of " + Where(file, position, into.size());
  const int injected = BeforeFileOperation(FileOp::Read, file.Path());
  if (injected > 0) RunError(DosErrorFromErrno(injected), what + ": " + std::strerror(injected), site);
  if (!file.IsOpen()) RunError(kErrInvalidHandle, what + ": " + std::strerror(EBADF), site);
  // An injected short transfer asks for one byte less, 127 instead of 128, so the caller meets the
  // same result as at the end of file.
  const std::size_t wanted =
      injected == kInjectShortTransfer && !into.empty() ? into.size() - 1 : into.size();
  int err = 0;
  const std::size_t done = ReadAt(file.Descriptor(), into.data(), wanted, position, &err);
  if (err != 0) RunError(DosErrorFromErrno(err), what + ": " + std::strerror(err), site);
  return done;
}

PutBackResult PutBackIfStillWritten(RecordFile& file, std::int64_t position, std::span<const std::uint8_t> written,
                                    std::span<const std::uint8_t> replaced) {
  std::vector<std::uint8_t> now(written.size());
  int err = 0;
  // A short read counts as a failure, not as another writer's bytes, and nothing is written then.
  if (ReadAt(file.Descriptor(), now.data(), now.size(), position, &err) != now.size()) return PutBackResult::Failed;
  if (!std::equal(written.begin(), written.end(), now.begin())) return PutBackResult::NotOurs;
  return PutBackBytes(file, position, replaced) ? PutBackResult::PutBack : PutBackResult::Failed;
}

ReadBack WriteAndReadBack(RecordFile& file, std::int64_t position, std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> replaced, const Site& site) {
  if (position < 0 || position > INT32_MAX) {
    RunError(kErrGeneralFailure, "write of " + Where(file, position, bytes.size()) + ": " +
                                     std::strerror(EINVAL), site);
  }
  // The seek takes a record number, so position must be a multiple of the record size: with
  // 400-byte records, 800 gives record 2 and lands on 800, but 850 would land there too. The floor
  // of 1 avoids a division by zero.
  SeekRecord(file, static_cast<std::int32_t>(position / std::max<std::uint16_t>(file.RecordSize(), 1)), site);
  WriteBlock(file, bytes, static_cast<std::uint16_t>(bytes.size()), site);

  // From here on the write is in the file but not confirmed: a read-back that cannot
  // tell what is there undoes it (the caller's locks keep every writer that locks out).
  const std::string what = "read-back of the write of " + Where(file, position, bytes.size());
  // RunError does not come back, so the undo has to run first, and its outcome goes into the
  // report.
  auto fail = [&](int number, const std::string& detail) {
    const bool putBack = PutBackBytes(file, position, replaced);
    RunError(number, detail + (putBack ? "; the bytes it replaced were put back"
                                       : "; the bytes it replaced could not be put back"),
             site);
  };

  const int injected = BeforeFileOperation(FileOp::ReadBack, file.Path());
  ReadBack result;
  result.found.assign(bytes.size(), 0);
  int err = injected > 0 ? injected : 0;
  std::size_t got = 0;
  if (err == 0) {
    const std::size_t wanted =
        injected == kInjectShortTransfer && !bytes.empty() ? bytes.size() - 1 : bytes.size();
    got = ReadAt(file.Descriptor(), result.found.data(), wanted, position, &err);
  }
  if (err != 0) fail(DosErrorFromErrno(err), what + ": " + std::strerror(err));
  if (got != bytes.size()) fail(kErrShortWrite, what + ": only " + std::to_string(got) + " bytes came back");
  // Tested before the comparison with replaced: when a save rewrites identical bytes both would
  // match, and that is a success.
  if (std::equal(bytes.begin(), bytes.end(), result.found.begin())) return result;
  if (std::equal(replaced.begin(), replaced.end(), result.found.begin(), result.found.end())) {
    RunError(kErrShortWrite, what + ": the bytes it replaced came back", site);
  }
  // Another writer's bytes: theirs stay.
  result.asWritten = false;
  return result;
}

std::optional<SyncFailure> ForceToDisk(RecordFile& file, const std::string& what) {
  const int injected = BeforeFileOperation(FileOp::Sync, file.Path());
  // A positive injected value skips the flush and is used in place of errno, which no flush has
  // set then.
  if (injected <= 0 && ::fdatasync(file.Descriptor()) == 0) return std::nullopt;
  const int err = injected > 0 ? injected : errno;
  return SyncFailure{SyncNumber(err), "forcing to disk " + what + ": " + std::strerror(err)};
}

}  // namespace taltu
