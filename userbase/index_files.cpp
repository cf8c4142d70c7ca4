/*
 * Turns an index file's suffix into a host path, remembering each directory's names and each
 * answer so that repeated lookups reuse them.
 */
#include "userbase/index_files.h"

#include "platform/host_paths.h"

namespace taltu {

IndexFiles::IndexFiles(std::string_view indexPrefix) : prefix_(indexPrefix) {}

std::string IndexFiles::DosPathOf(std::string_view suffix) const { return CutPath(prefix_ + std::string(suffix)); }

std::optional<std::string> IndexFiles::HostPathOf(std::string_view suffix) {
  const std::string path = DosPathOf(suffix);
  const std::size_t split = path.find_last_of("\\/") + 1;  // 0 without a separator
  const std::string dir = path.substr(0, split);
  auto listed = directories_.find(dir);
  if (listed == directories_.end()) {
    listed = directories_.emplace(dir, std::make_unique<DirectoryNames>(dir)).first;
  }
  return listed->second->HostPathOf(std::string_view(path).substr(split));
}

// Keyed by the path after CutPath, so suffixes that come to the same path share one answer. A path
// with no file is remembered too: a file created later stays unseen by this object.
std::optional<std::string> IndexFiles::FileOf(std::string_view suffix) {
  const std::string path = DosPathOf(suffix);
  auto known = files_.find(path);
  if (known == files_.end()) {
    std::optional<std::string> host = HostPathOf(suffix);
    if (host && !IsFileAtHostPath(*host)) host.reset();
    known = files_.emplace(path, std::move(host)).first;
  }
  return known->second;
}

}  // namespace taltu
