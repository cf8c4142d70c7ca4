// Opening the journal for an append or for reading it back, with every check that keeps
// it a file of its own: never blocking (a FIFO cannot hold the open), never through a
// link at the default name, never a board file or a file with a second name.
#pragma once

#include <optional>
#include <string>

#include "platform/journal_file.h"

namespace taltu {

enum class JournalUse { Append, Read };

struct OpenedJournal {
  int fd = -1;         // blocking again, or -1
  std::string path;    // the name opened: the default's case variant when it differs
  bool created = false;  // Append: the file was made now
  bool missing = false;  // Read: there is no journal
  std::optional<std::string> failure;
};

OpenedJournal OpenJournal(const JournalPlace& place, JournalUse use);

// Takes an OFD lock on the whole journal (exclusive for an append, shared for reading),
// trying again until place.lockPatience has run out; a termination signal meanwhile ends
// the program as a hang-up does. The reason when it cannot be had.
std::optional<std::string> LockWholeJournal(int fd, const OpenedJournal& opened, const JournalPlace& place,
                                            JournalUse use);

// strerror(err) and the step: "Permission denied (opening /x/TALTUCHK.LOG)".
std::string JournalReason(std::string_view what, const std::string& path, int err);

// The directory part of a host path ("." for a bare name), for the journal's own
// directory.
std::string ParentOf(const std::string& path);

}  // namespace taltu
