#include "platform/span_write.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/dos_errors.h"
#include "platform/file_faults.h"
#include "platform/positioned_io.h"
#include "platform/process.h"
#include "platform/read_window.h"

namespace taltu {

namespace {

std::string Where(const RecordFile& file, std::int64_t position, std::size_t count) {
  return std::to_string(count) + " bytes of \"" + file.Path() + "\" at byte " + std::to_string(position);
}

// Every write's replaced bytes back and forced to disk: the undo of writes that cannot
// be confirmed (the caller's locks keep every writer that locks out).
bool PutAllBack(RecordFile& file, std::span<const PlacedWrite> writes) {
  const int fd = file.Descriptor();
  bool done = true;
  for (const PlacedWrite& w : writes) {
    int err = 0;
    done = WriteAt(fd, w.replaced.data(), w.replaced.size(), w.position, &err) == w.replaced.size() && done;
  }
  done = ::fdatasync(fd) == 0 && done;
  DropReadWindows();
  return done;
}

}  // namespace

std::vector<ReadBack> WriteEachAndReadBack(RecordFile& file, std::span<const PlacedWrite> writes, const Site& site) {
  std::vector<ReadBack> results(writes.size());
  if (writes.empty()) return results;
  for (const PlacedWrite& w : writes) {
    if (w.position < 0 || w.position > INT32_MAX) {
      RunError(kErrGeneralFailure, "write of " + Where(file, w.position, w.bytes.size()) + ": " + std::strerror(EINVAL),
               site);
    }
  }
  for (const PlacedWrite& w : writes) {
    SeekRecord(file, static_cast<std::int32_t>(w.position / std::max<std::uint16_t>(file.RecordSize(), 1)), site);
    // The bytes replaced were read under the same locks just before: no second read.
    WriteBlock(file, w.bytes, static_cast<std::uint16_t>(w.bytes.size()), w.replaced, site);
  }

  const std::int64_t start = writes.front().position;
  const std::int64_t end = writes.back().position + static_cast<std::int64_t>(writes.back().bytes.size());
  const std::string what = "read-back of the writes of " + std::to_string(writes.size()) + " records in " +
                           Where(file, start, static_cast<std::size_t>(end - start));
  auto fail = [&](int number, const std::string& detail) {
    const bool putBack = PutAllBack(file, writes);
    RunError(number, detail + (putBack ? "; the bytes they replaced were put back"
                                       : "; the bytes they replaced could not all be put back"),
             site);
  };

  std::vector<std::uint8_t> span(static_cast<std::size_t>(end - start));
  const int injected = BeforeFileOperation(FileOp::ReadBack, file.Path());
  int err = injected > 0 ? injected : 0;
  std::size_t got = 0;
  if (err == 0) {
    const std::size_t wanted = injected == kInjectShortTransfer ? span.size() - 1 : span.size();
    got = ReadAt(file.Descriptor(), span.data(), wanted, start, &err);
  }
  if (err != 0) fail(DosErrorFromErrno(err), what + ": " + std::strerror(err));
  if (got != span.size()) fail(kErrShortWrite, what + ": only " + std::to_string(got) + " bytes came back");

  for (std::size_t i = 0; i < writes.size(); ++i) {
    const PlacedWrite& w = writes[i];
    const auto at = span.begin() + (w.position - start);
    if (std::equal(w.bytes.begin(), w.bytes.end(), at)) continue;
    if (std::equal(w.replaced.begin(), w.replaced.end(), at)) {
      RunError(kErrShortWrite, what + ": the bytes replaced at byte " + std::to_string(w.position) + " came back", site);
    }
    // Another writer's bytes: theirs stay.
    results[i].asWritten = false;
    results[i].found.assign(at, at + static_cast<std::ptrdiff_t>(w.bytes.size()));
  }
  return results;
}

}  // namespace taltu
