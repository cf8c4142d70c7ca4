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

// The bytes back in place (after a failed write), forced to disk.
bool PutBack(int fd, std::span<const std::uint8_t> bytes, std::int64_t position) {
  int err = 0;
  return WriteAt(fd, bytes.data(), bytes.size(), position, &err) == bytes.size() && ::fdatasync(fd) == 0;
}

int SyncNumber(int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return kErrShortWrite;
  return DosErrorFromErrno(err);
}

}  // namespace

std::size_t ReadFresh(RecordFile& file, std::int64_t position, std::span<std::uint8_t> into,
                      const Site& site) {
  const std::string what = "read of " + Where(file, position, into.size());
  const int injected = BeforeFileOperation(FileOp::Read, file.Path());
  if (injected > 0) RunError(DosErrorFromErrno(injected), what + ": " + std::strerror(injected), site);
  if (!file.IsOpen()) RunError(kErrInvalidHandle, what + ": " + std::strerror(EBADF), site);
  const std::size_t wanted =
      injected == kInjectShortTransfer && !into.empty() ? into.size() - 1 : into.size();
  int err = 0;
  const std::size_t done = ReadAt(file.Descriptor(), into.data(), wanted, position, &err);
  if (err != 0) RunError(DosErrorFromErrno(err), what + ": " + std::strerror(err), site);
  return done;
}

void WriteForcedAndVerified(RecordFile& file, std::int64_t position,
                            std::span<const std::uint8_t> bytes,
                            std::span<const std::uint8_t> replaced, const Site& site) {
  if (position < 0 || position > INT32_MAX) {
    RunError(kErrGeneralFailure, "write of " + Where(file, position, bytes.size()) + ": " +
                                     std::strerror(EINVAL), site);
  }
  SeekRecord(file, static_cast<std::int32_t>(position / std::max<std::uint16_t>(file.RecordSize(), 1)), site);
  WriteBlock(file, bytes, static_cast<std::uint16_t>(bytes.size()), site);
  const int fd = file.Descriptor();

  // From here on the write is in the file but not confirmed: a failure undoes it.
  auto fail = [&](int number, const std::string& detail) {
    const bool putBack = PutBack(fd, replaced, position);
    DropReadWindows();
    RunError(number, detail + (putBack ? "; the bytes it replaced were put back"
                                       : "; the bytes it replaced could not be put back"),
             site);
  };

  int injected = BeforeFileOperation(FileOp::Sync, file.Path());
  int rc = injected > 0 ? -1 : ::fdatasync(fd);
  if (rc != 0) {
    const int err = injected > 0 ? injected : errno;
    fail(SyncNumber(err), "forcing to disk the write of " + Where(file, position, bytes.size()) +
                              ": " + std::strerror(err));
  }

  injected = BeforeFileOperation(FileOp::ReadBack, file.Path());
  std::vector<std::uint8_t> back(bytes.size());
  int err = injected > 0 ? injected : 0;
  std::size_t got = 0;
  if (err == 0) {
    const std::size_t wanted = injected == kInjectShortTransfer && !back.empty() ? back.size() - 1 : back.size();
    got = ReadAt(fd, back.data(), wanted, position, &err);
  }
  const std::string what = "read-back of the write of " + Where(file, position, bytes.size());
  if (err != 0) fail(DosErrorFromErrno(err), what + ": " + std::strerror(err));
  if (got != bytes.size() || !std::equal(bytes.begin(), bytes.end(), back.begin())) {
    fail(kErrShortWrite, what + ": other bytes came back");
  }
}

}  // namespace taltu
