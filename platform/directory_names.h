// The names in one directory, read in one pass, so that many DOS-style names in it are
// found as the file functions find them (an exact name first, else the smallest name
// equal to it but for ASCII case) without a lookup of the whole path for each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace taltu {

class DirectoryNames {
 public:
  // dosDir: a DOS-style path of a directory, ending in its separator, or "" for the
  // current directory. A directory that cannot be listed is asked name by name.
  explicit DirectoryNames(std::string_view dosDir);

  // The host path of name in the directory, as ResolveHostPath(dosDir + name) gives it,
  // when an entry of that name is there; nothing when there is none.
  std::optional<std::string> HostPathOf(std::string_view name) const;

 private:
  std::string dosDir_;
  std::string hostDir_;  // resolved, ending in "/" unless it is the current directory ""
  bool listed_ = false;
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> folded_;  // lower-cased name -> the smallest such name
};

// Something is at the host path, links followed, and it is no directory.
bool IsFileAtHostPath(const std::string& hostPath);

}  // namespace taltu
