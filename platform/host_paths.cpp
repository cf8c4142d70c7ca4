/*
 * Turns a DOS-style path into a host path one component at a time, asking the file system about
 * each. An exact name is kept; otherwise the directory is listed for a name equal but for ASCII
 * case. Nothing is remembered between calls, so an answer reflects the directories as they were
 * when it was made.
 */
#include "platform/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/dos_errors.h"

namespace taltu {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// lstat does not follow links, so a dangling link under the exact name still wins over a case
// variant.
bool NameExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The smallest name in directory dir that equals name but for ASCII case, or "".
std::string FindCaseInsensitive(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* entry = ::readdir(d)) {
    std::string_view candidate = entry->d_name;
    // Directory order is arbitrary; taking the smallest name in byte order makes the choice
    // repeatable: for "users", "USERS" wins over "Users".
    if (EqualsIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  ::closedir(d);
  return best;
}

// The directory part of a host path, "" for the current directory.
std::string HostParent(const std::string& hostPath) {
  std::string p = hostPath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : p.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string CutPath(std::string_view path) {
  return std::string(path.substr(0, std::min(path.size(), kMaxPathLength)));
}

std::string ResolveHostPath(std::string_view dosPath) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');

  std::string resolved;
  std::size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  bool matching = true;  // once a component matches nothing, nothing below it can
  // Equality is let in for a path ending in a slash: "a/" takes a last pass with an empty
  // component, which adds nothing and leaves by the break.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    // Empty or ending in "/", with earlier components already in their real case: "PCB\USERS"
    // looks for USERS in "pcb/" when only "pcb" exists.
    const std::string dir = resolved;
    if (matching && !component.empty() && component != "." && component != "..") {
      if (!NameExists(dir + component)) {
        std::string found = FindCaseInsensitive(dir, component);
        if (found.empty()) {
          matching = false;
        } else {
          component = std::move(found);
        }
      }
    }
    resolved += component;
    if (end == path.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return resolved;
}

int DosErrorForPath(int err, const std::string& hostPath) {
  // ENOENT comes both for a missing file and for a missing directory above it, so the parent is
  // probed to tell them apart.
  if (err == ENOENT && !IsDirectory(HostParent(hostPath))) return kErrPathNotFound;
  return DosErrorFromErrno(err);
}

}  // namespace taltu
