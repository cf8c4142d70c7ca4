// The board's name index files as they are in their directory, found by one listing of
// it: the files PCBNDX.<c> that are there, matched as the file functions match names
// (regardless of case), without a lookup of every possible name one by one.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory_names.h"

namespace taltu {

class IndexFiles {
 public:
  // indexPrefix: the USERS directory and "PCBNDX." as a DOS-style path.
  explicit IndexFiles(std::string_view indexPrefix);

  // The DOS path of the index file with this suffix: the prefix and the suffix, cut at
  // kMaxPathLength as every path is.
  std::string DosPathOf(std::string_view suffix) const;

  // Its host path when an entry is there (of any kind: a directory too); nothing when
  // none is.
  std::optional<std::string> HostPathOf(std::string_view suffix);

  // The host path when a file is there (a link is followed; a directory is none).
  std::optional<std::string> FileOf(std::string_view suffix);

 private:
  std::string prefix_;
  // Each directory listed once (a cut path may fall into another one).
  std::map<std::string, std::unique_ptr<DirectoryNames>, std::less<>> directories_;
  std::map<std::string, std::optional<std::string>, std::less<>> files_;  // by DOS path
};

}  // namespace taltu
