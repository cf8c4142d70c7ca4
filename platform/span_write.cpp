#include "platform/span_write.h"

#include <sys/stat.h>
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

std::string WriteWhat(const RecordFile& file, const PlacedWrite& w) {
  return "write of " + Where(file, w.position, w.bytes.size());
}

int WriteErrorNumber(int err) {
  if (err == ENOSPC || err == EFBIG || err == EDQUOT) return kErrShortWrite;
  return DosErrorFromErrno(err);
}

// The replaced bytes of writes [0, count) back and forced to disk: the undo of writes
// that cannot be confirmed (the caller's locks keep every writer that locks out).
// Through the mapping when there is one, which never makes a file cut short meanwhile
// longer again.
bool PutBack(RecordFile& file, std::span<const PlacedWrite> writes, std::size_t count, MappedStretch* map) {
  const int fd = file.Descriptor();
  bool done = true;
  if (map != nullptr) {
    std::vector<MappedStore> undo;
    undo.reserve(count);
    for (std::size_t i = 0; i < count; ++i) undo.push_back({writes[i].position, writes[i].replaced});
    done = map->StoreEach(undo) == undo.size();
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const PlacedWrite& w = writes[i];
      int err = 0;
      done = WriteAt(fd, w.replaced.data(), w.replaced.size(), w.position, &err) == w.replaced.size() && done;
    }
  }
  done = ::fdatasync(fd) == 0 && done;
  DropReadWindows();
  return done;
}

std::string PutBackWords(bool putBack) {
  return putBack ? "; the bytes they replaced were put back" : "; the bytes they replaced could not all be put back";
}

// What every write checks of the file first: open, a regular file, and here, long
// enough for the writes (a store past its end would not land).
void CheckFile(const RecordFile& file, std::span<const PlacedWrite> writes, std::int64_t end, const Site& site) {
  const int fd = file.Descriptor();
  if (fd < 0) RunError(kErrInvalidHandle, WriteWhat(file, writes.front()) + ": " + std::strerror(EBADF), site);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    RunError(DosErrorFromErrno(err), WriteWhat(file, writes.front()) + ": " + std::strerror(err), site);
  }
  if (!S_ISREG(st.st_mode)) RunError(kErrAccessDenied, WriteWhat(file, writes.front()) + ": not a regular file", site);
  if (st.st_size < end) {
    RunError(kErrShortWrite, WriteWhat(file, writes.back()) + ": the file was cut short to " +
                                 std::to_string(st.st_size) + " bytes meanwhile; nothing was written",
             site);
  }
}

// The writes one system call each, as a single save writes: for a file that cannot be
// mapped.
void WriteOneByOne(RecordFile& file, std::span<const PlacedWrite> writes, const Site& site) {
  for (const PlacedWrite& w : writes) {
    SeekRecord(file, static_cast<std::int32_t>(w.position / std::max<std::uint16_t>(file.RecordSize(), 1)), site);
    // The bytes replaced were read under the same locks just before: no second read.
    WriteBlock(file, w.bytes, static_cast<std::uint16_t>(w.bytes.size()), w.replaced, site);
  }
}

// The writes stored through the mapping, the fault hooks asked once per write, in
// order, as for the writes one by one: a write they fail, or one that meets the end of
// a file cut short under it, ends the program once the writes before it are put back.
void StoreThroughMapping(RecordFile& file, std::span<const PlacedWrite> writes, MappedStretch& map,
                         const Site& site) {
  std::size_t failedAt = writes.size();
  int injected = 0;
  for (std::size_t i = 0; i < writes.size() && failedAt == writes.size(); ++i) {
    injected = BeforeFileOperation(FileOp::Write, file.Path());
    if (injected != 0) failedAt = i;
  }
  std::vector<MappedStore> stores;
  stores.reserve(failedAt);
  for (std::size_t i = 0; i < failedAt; ++i) stores.push_back({writes[i].position, writes[i].bytes});
  const std::size_t stored = map.StoreEach(stores);
  if (stored < stores.size()) {
    // Another process cut the file short under the stores.
    const bool putBack = PutBack(file, writes, stored + 1, &map);
    struct stat st {};
    const bool sized = ::fstat(file.Descriptor(), &st) == 0;
    RunError(kErrShortWrite, WriteWhat(file, writes[stored]) + ": the file was cut short" +
                                 (sized ? " to " + std::to_string(st.st_size) + " bytes" : std::string()) +
                                 " while it was written" + PutBackWords(putBack),
             site);
  }
  if (failedAt == writes.size()) return;
  const PlacedWrite& w = writes[failedAt];
  if (injected == kInjectShortTransfer) {
    // One byte fewer stored, as a write the system cuts short stores.
    const MappedStore part{w.position, w.bytes.first(w.bytes.size() - 1)};
    map.StoreEach(std::span<const MappedStore>(&part, 1));
    const bool putBack = PutBack(file, writes, failedAt + 1, &map);
    RunError(kErrShortWrite,
             WriteWhat(file, w) + ": stored only " + std::to_string(part.bytes.size()) + " bytes" + PutBackWords(putBack),
             site);
  }
  const bool putBack = PutBack(file, writes, failedAt, &map);
  RunError(WriteErrorNumber(injected), WriteWhat(file, w) + ": " + std::strerror(injected) + PutBackWords(putBack),
           site);
}

}  // namespace

std::vector<ReadBack> WriteEachAndReadBack(RecordFile& file, std::span<const PlacedWrite> writes, SpanMapping& mapping,
                                           const Site& site) {
  std::vector<ReadBack> results(writes.size());
  if (writes.empty()) return results;
  for (const PlacedWrite& w : writes) {
    if (w.position < 0 || w.position > INT32_MAX) {
      RunError(kErrGeneralFailure, "write of " + Where(file, w.position, w.bytes.size()) + ": " + std::strerror(EINVAL),
               site);
    }
  }
  const std::int64_t start = writes.front().position;
  const std::int64_t end = writes.back().position + static_cast<std::int64_t>(writes.back().bytes.size());

  // Whatever was read ahead may be what these writes replace.
  DropReadWindows();
  CheckFile(file, writes, end, site);
  const bool expected = start >= mapping.from_ && end <= mapping.to_;
  if (expected && !mapping.tried_) {
    int err = 0;
    mapping.tried_ = true;
    mapping.map_.Map(file.Descriptor(), mapping.from_, mapping.to_, &err);
  }
  MappedStretch own;
  MappedStretch* map = expected && mapping.map_.IsMapped() ? &mapping.map_ : &own;
  if (map == &own) {
    int err = 0;
    if (!own.Map(file.Descriptor(), start, end, &err)) map = nullptr;
  }
  if (map != nullptr) {
    StoreThroughMapping(file, writes, *map, site);
  } else {
    WriteOneByOne(file, writes, site);
  }
  DropReadWindows();

  const std::string what = "read-back of the writes of " + std::to_string(writes.size()) + " records in " +
                           Where(file, start, static_cast<std::size_t>(end - start));
  auto fail = [&](int number, const std::string& detail) {
    const bool putBack = PutBack(file, writes, writes.size(), map);
    RunError(number, detail + PutBackWords(putBack), site);
  };

  std::vector<std::uint8_t>& span = mapping.readBack_;
  span.resize(static_cast<std::size_t>(end - start));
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

std::vector<ReadBack> WriteEachAndReadBack(RecordFile& file, std::span<const PlacedWrite> writes, const Site& site) {
  SpanMapping mapping;
  return WriteEachAndReadBack(file, writes, mapping, site);
}

}  // namespace taltu
