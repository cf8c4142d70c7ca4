// Reading the journal's file back whole, for the commands that show or revert its
// entries. Never opens it for writing; the same checks as an append keep a FIFO from
// holding the read and a board file from being read as the journal.
#pragma once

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

}  // namespace taltu
