/*
 * Reads a directory once, in the constructor, and answers lookups from its exact and lower-cased
 * names. When the listing fails or is cut short, or the name is not a plain one, HostPathOf
 * resolves and checks the full path instead. The listing is not refreshed, so lookups answered
 * from it do not see later changes.
 */
#include "platform/directory_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_paths.h"

namespace taltu {

namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

DirectoryNames::DirectoryNames(std::string_view dosDir) : dosDir_(dosDir), hostDir_(ResolveHostPath(dosDir)) {
  DIR* dir = ::opendir(hostDir_.empty() ? "." : hostDir_.c_str());
  if (dir == nullptr) return;
  bool whole = true;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      whole = errno == 0;  // the end, or a listing cut short: then asked name by name
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    exact_.emplace(name);
    auto [found, fresh] = folded_.emplace(Folded(name), name);
    // Keeps the result independent of the listing order: of Readme and README, README stays.
    if (!fresh && name < found->second) found->second = std::string(name);
  }
  if (::closedir(dir) != 0) whole = false;
  listed_ = whole;
  // A partial listing would report names that are there as missing.
  if (!listed_) {
    exact_.clear();
    folded_.clear();
  }
}

std::optional<std::string> DirectoryNames::HostPathOf(std::string_view name) const {
  if (!listed_ || !IsPlainName(name)) {
    // Asked as the file functions ask: the whole path resolved, then looked up.
    const std::string host = ResolveHostPath(dosDir_ + std::string(name));
    // lstat, so that a dangling link counts as an entry, as it does in a listing.
    struct stat status {};
    if (::lstat(host.c_str(), &status) != 0) return std::nullopt;
    return host;
  }
  if (exact_.contains(std::string(name))) return hostDir_ + std::string(name);
  const auto found = folded_.find(Folded(name));
  if (found == folded_.end()) return std::nullopt;
  return hostDir_ + found->second;
}

bool IsFileAtHostPath(const std::string& hostPath) {
  struct stat status {};
  return ::stat(hostPath.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace taltu
