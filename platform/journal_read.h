// Reading the journal's file back whole, for the commands that show or revert its
// entries. Never opens it for writing.
#pragma once

#include <optional>
#include <string>

namespace taltu {

struct JournalFileText {
  bool missing = false;  // no file at the path: no change was ever recorded there
  std::string text;
  std::optional<std::string> failure;  // it is there but cannot be read: the reason
};

JournalFileText ReadJournalFile(const std::string& hostPath);

}  // namespace taltu
