// Reading the journal's file back whole, for the commands that show or revert its
// entries. Never opens it for writing; the same checks as an append keep a FIFO from
// holding the read and a board file from being read as the journal.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/journal_file.h"
#include "platform/mapped_read.h"

namespace taltu {

struct JournalFileText {
  std::string path;      // the name read (the default's case variant when it differs)
  bool missing = false;  // no file at the path: no change was ever recorded there
  std::string text;
  std::optional<std::string> failure;  // it is there but cannot be read: the reason
};

JournalFileText ReadJournalFile(const JournalPlace& place);

// The size of the regular file at the journal's path (a host path) now, 0 when there is
// none: for work sized by the journal to begin before it is opened (nothing is opened;
// the open checks it).
std::size_t JournalSizeAhead(const std::string& path);

// The journal opened as for ReadJournalFile, its shared lock taken, for a reader that
// reads its stretches itself, several threads at once. Closed with the value.
class JournalForReading {
 public:
  explicit JournalForReading(const JournalPlace& place);
  JournalForReading(const JournalForReading&) = delete;
  JournalForReading& operator=(const JournalForReading&) = delete;
  ~JournalForReading();

  const std::string& Path() const { return path_; }
  bool Missing() const { return missing_; }
  const std::optional<std::string>& Failure() const { return failure_; }
  // Its size when the lock was taken; an append cannot come while it is held, but a
  // reader still reads to the end it finds.
  std::size_t Size() const { return size_; }

  // Up to length bytes at offset at (fewer only at the end of the file), or nothing
  // with the reason, which also becomes Failure(). Any thread; on the program's own
  // thread (mainThread) a termination signal meanwhile ends the program.
  std::optional<std::size_t> ReadAt(char* into, std::size_t length, std::size_t at, bool mainThread);
  // Its Size() bytes where they lie, through a mapping of the file, for a reader that
  // reads them in place instead of with ReadAt: empty when they cannot be mapped (or
  // there are none). The mapping lasts as long as this value, past Close().
  std::string_view Mapped();
  // Once it is read, before Close(): true when what was read is the file's. False, with
  // the reason as Failure(), when it was cut short meanwhile (another process truncating
  // it without the lock), which a reader of the mapping sees as zeros.
  bool ReadWhole();
  // Closed now, its lock given back: once it is read, a writer need not wait for the rest.
  void Close();
  // The mapping no longer read, left to the process's end to give back (see MappedRead).
  void LeaveMappingToTheEnd() { mapping_.LeaveToTheEnd(); }

 private:
  std::string path_;
  bool missing_ = false;
  std::optional<std::string> failure_;
  int fd_ = -1;
  std::size_t size_ = 0;
  std::mutex failing_;
  MappedRead mapping_;
};

}  // namespace taltu
