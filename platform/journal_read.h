// Reading the journal's file back whole, for the commands that show or revert its
// entries. Never opens it for writing; the same checks as an append keep a FIFO from
// holding the read and a board file from being read as the journal.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "platform/journal_file.h"

namespace taltu {

struct JournalFileText {
  std::string path;      // the name read (the default's case variant when it differs)
  bool missing = false;  // no file at the path: no change was ever recorded there
  std::string text;
  std::optional<std::string> failure;  // it is there but cannot be read: the reason
};

JournalFileText ReadJournalFile(const JournalPlace& place);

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
  // Closed now, its lock given back: once it is read, a writer need not wait for the rest.
  void Close();

 private:
  std::string path_;
  bool missing_ = false;
  std::optional<std::string> failure_;
  int fd_ = -1;
  std::size_t size_ = 0;
  std::mutex failing_;
};

}  // namespace taltu
